#!/usr/bin/env bash
# Signs with a throwaway certificate as a release build does, and checks the signatures.
#   signing_test.sh <cmake> <source folder> <quastor.exe> <quastor.msi>
# A throwaway CA issues a code-signing certificate whose key is encrypted with a random
# password. A build configured with them (tests/windows/signing/, the project's own signing
# code) signs copies of the program and the package: osslsigncode verifies both with the
# throwaway CA as trusted root, the password appears neither in the build's output nor in any
# of its files, and the same build configured without a certificate signs nothing. A
# certificate without its key is refused at configure time.
set -euo pipefail
cmake=$1
source_dir=$(readlink -f "$2")
program=$(readlink -f "$3")
msi=$(readlink -f "$4")

work=$(mktemp -d /tmp/quastor-signing.XXXXXX)
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- the throwaway CA and the code-signing certificate with its encrypted key ---
pki=$work/pki
mkdir "$pki"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 2 \
  -subj "/CN=Quastor Throwaway CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
password="pw-$(openssl rand -hex 12)"
printf '%s\n' "$password" >"$pki/password"
openssl req -newkey rsa:2048 -keyout "$pki/signer.key" -passout "file:$pki/password" \
  -out "$pki/signer.csr" -subj "/CN=Quastor Throwaway Signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$pki/signer.ext"
openssl x509 -req -in "$pki/signer.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
  -days 2 -extfile "$pki/signer.ext" -out "$pki/signer.pem" 2>/dev/null
grep -q 'ENCRYPTED PRIVATE KEY' "$pki/signer.key" || fail "the throwaway key is not encrypted"

# Exit status of osslsigncode verify with the throwaway CA as the only trusted root; its
# output in $work/verify.log.
verify() {
  osslsigncode verify -CAfile "$pki/ca.pem" -in "$1" >"$work/verify.log" 2>&1
}
configure_and_build() {
  local build=$1
  shift
  "$cmake" -S "$source_dir/tests/windows/signing" -B "$build" -DQUASTOR_SOURCE_DIR="$source_dir" \
    -DQUASTOR_TEST_PROGRAM="$program" -DQUASTOR_TEST_MSI="$msi" "$@" >"$build.log" 2>&1 &&
    "$cmake" --build "$build" --verbose >>"$build.log" 2>&1
}

# --- signed ---
signed=$work/signed
configure_and_build "$signed" -DQUASTOR_SIGN_CERT="$pki/signer.pem" \
  -DQUASTOR_SIGN_KEY="$pki/signer.key" -DQUASTOR_SIGN_KEY_PASSWORD_FILE="$pki/password" ||
  fail "the signing build failed: $(cat "$signed.log")"
for file in "$signed/quastor.exe" "$signed/quastor.msi"; do
  verify "$file" || fail "$file does not verify: $(cat "$work/verify.log")"
  grep -q 'CN=Quastor Throwaway Signer' "$work/verify.log" ||
    fail "$file is not signed by the throwaway certificate: $(cat "$work/verify.log")"
done
# Only the signature was added: without it the program is the built one, but for its PE
# checksum (4 bytes at the PE header + 88) and the zeros that pad it to 8 bytes for the signature.
osslsigncode remove-signature -in "$signed/quastor.exe" -out "$work/unsigned.exe" >/dev/null
checksum=$(($(od -An -tu4 -j60 -N4 "$program") + 88))
changed=$(cmp -l "$program" "$work/unsigned.exe" 2>/dev/null |
  awk -v from=$((checksum + 1)) -v to=$((checksum + 4)) '$1 < from || $1 > to' || true)
padding=$(tail -c +$(($(stat -c %s "$program") + 1)) "$work/unsigned.exe" | tr -d '\0' | wc -c)
[ -z "$changed" ] && [ "$padding" -eq 0 ] || fail "the signed program is not the built one"
grep -rlF -- "$password" "$signed" "$signed.log" &&
  fail "the key's password is in the build's files or output"

# --- the same build without a certificate: plain copies ---
unsigned=$work/unsigned
configure_and_build "$unsigned" || fail "the unsigned build failed: $(cat "$unsigned.log")"
cmp -s "$unsigned/quastor.exe" "$program" || fail "the unsigned build changed the program"
cmp -s "$unsigned/quastor.msi" "$msi" || fail "the unsigned build changed the package"
verify "$unsigned/quastor.exe" && fail "the unsigned build's program has a signature"

# --- a certificate without its key ---
configure_and_build "$work/half" -DQUASTOR_SIGN_CERT="$pki/signer.pem" &&
  fail "a certificate without its key was accepted"
grep -q 'needs both QUASTOR_SIGN_CERT and QUASTOR_SIGN_KEY' "$work/half.log" ||
  fail "no clear refusal: $(cat "$work/half.log")"
echo PASS
