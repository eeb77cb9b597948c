#!/bin/sh
# Writes the UTF-16LE copies of the UTF-8 text fixtures, as RTS tools save them: the byte-order
# mark FF FE followed by iconv's UTF-16LE conversion.
set -eu
cd "$(dirname "$0")/../data"
for f in sample.act; do
  out="${f%.*}_utf16.${f##*.}"
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$f"; } > "$out"
done
