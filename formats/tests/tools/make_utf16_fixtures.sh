#!/bin/sh
# Writes the UTF-16LE copies of the UTF-8 text fixtures, as RTS tools save them: the byte-order
# mark FF FE followed by iconv's UTF-16LE conversion.
set -eu
cd "$(dirname "$0")/../data"
utf16() { { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$1"; } > "$2"; }
utf16 sample.act sample_utf16.act
utf16 sources/TV12.eng content/TRAINS/TRAINSET/TV12/TV12.eng
