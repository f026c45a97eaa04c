# Sourced after e2e_common.sh by the scripts that drive a program under Wine: the prefix's
# session and what only Wine's programs need. WINEPREFIX and HOME name the run's private prefix
# (tests/windows/wine_prefix.sh); the Wine first in PATH runs the programs.
: "${WINEPREFIX:?the private prefix}"
export WINEDEBUG=-all

# The program starts a Wine session of its own. The Wine commands before it leave theirs behind
# for a few seconds; a program that joins it just as it ends is ended with it, without a word
# (tests/windows/fresh_wine_session.sh). Bounded: a session that never ends is the next
# script's to end.
wait_for_idle_prefix() { timeout 60 wineserver -w || true; }
# Wine's desktop process ends while its display still exists.
settle_after_program=wait_for_idle_prefix

# The texts of the window titled $1, its folded details among them, as window_texts.exe
# (QUASTOR_TEST_WINDOW_TEXTS) reads them; into $texts. False where the run has no reader.
wine_window_texts() {
  [ -n "${QUASTOR_TEST_WINDOW_TEXTS:-}" ] || return 1
  texts=$(wine "$QUASTOR_TEST_WINDOW_TEXTS" "$1" 2>/dev/null | tr -d '\r') ||
    fail "the box's text cannot be read"
}
