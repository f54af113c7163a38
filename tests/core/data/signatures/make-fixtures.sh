#!/usr/bin/env bash
# Makes the signature fixtures of this folder with the openssl command line:
#   public-key.bin  the 65-byte raw public point (0x04 || X || Y) of a fresh P-256 key
#   message.txt     the signed text
#   r31.der         a DER signature of message.txt whose r has 31 significant bytes
#   s31.der         the same for s
#   r33.der         one whose r is 33 bytes with a leading 0x00 (r >= 2^255)
# The private key lives only in a temporary folder and is destroyed at the end.
# Run from anywhere: ./make-fixtures.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl ecparam -name prime256v1 -genkey -noout -out "$work/key.pem"
openssl ec -in "$work/key.pem" -pubout -outform DER -out "$work/pub.der" 2>/dev/null
tail -c 65 "$work/pub.der" > "$here/public-key.bin"
printf '%s' 'Signature with a short integer' > "$here/message.txt"

byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }

need_r31=1 need_s31=1 need_r33=1
for i in $(seq 1 20000); do
  openssl dgst -sha256 -sign "$work/key.pem" -out "$work/sig.der" "$here/message.txt"
  rlen=$(byte_at "$work/sig.der" 3)
  slen=$(byte_at "$work/sig.der" $((5 + rlen)))
  if [ "$need_r31" = 1 ] && [ "$rlen" = 31 ]; then cp "$work/sig.der" "$here/r31.der"; need_r31=0; fi
  if [ "$need_s31" = 1 ] && [ "$slen" = 31 ]; then cp "$work/sig.der" "$here/s31.der"; need_s31=0; fi
  if [ "$need_r33" = 1 ] && [ "$rlen" = 33 ]; then cp "$work/sig.der" "$here/r33.der"; need_r33=0; fi
  [ $((need_r31 + need_s31 + need_r33)) = 0 ] && { echo "made the fixtures after $i signatures"; exit 0; }
done
echo "no short integer after $i signatures" >&2
exit 1
