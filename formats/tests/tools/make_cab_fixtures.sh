#!/bin/sh
# Writes the cab fixtures from their UTF-8 sources the way RTS tools save them: the 8-bit copies
# in Windows-1251, the UTF-16LE copy with the byte-order mark FF FE.
set -eu
cd "$(dirname "$0")/../data"
dir=cab/TRAINS/TRAINSET/CAB
iconv -f UTF-8 -t WINDOWS-1251 sources/cab.sd > "$dir/cab.sd"
iconv -f UTF-8 -t WINDOWS-1251 sources/red.repaint > "$dir/red.REPAINT"
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE sources/cab.sd; } > cab/cab_utf16.sd
