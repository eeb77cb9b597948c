#!/bin/sh
# Writes the UTF-16LE copy of the sound definition fixture, as RTS tools save them: the
# byte-order mark FF FE followed by iconv's UTF-16LE conversion.
set -eu
cd "$(dirname "$0")/../data/sound/TRAINS/TRAINSET/X/SOUND"
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE engine.sms; } > engine_utf16.sms
