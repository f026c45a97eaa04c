#!/bin/bash
# Runs a report test program under a crypto policy that refuses MD5:
#   md5_policy_test.sh <openssl config> <probe> <program>
# The probe first proves that OpenSSL refuses MD5 under that configuration; the program must
# then still pass, its expected digests being those md5sum computes.
set -euo pipefail

export OPENSSL_CONF=$1
if ! "$2"; then
  echo "md5_policy_test.sh: OpenSSL still offers MD5 under $OPENSSL_CONF" >&2
  exit 1
fi
exec "$3"
