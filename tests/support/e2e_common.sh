# Sourced by the end-to-end scripts: what every one of them needs around the program it drives.
# The caller sets $work, $support and, as it goes, $quastor_pid, $xvfb_pid and $own_cluster.

# Polls a command until it succeeds; false after `seconds`.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Stops whatever the script started and removes its working folder.
e2e_cleanup() {
  [ -n "${quastor_pid:-}" ] && kill "$quastor_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${own_cluster:-}" ] && bash "$support/pg_cluster.sh" stop "$own_cluster" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
