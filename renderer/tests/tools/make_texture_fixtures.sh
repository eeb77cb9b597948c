#!/bin/sh
# Writes the ACE textures of the renderer tests with ImageMagick and our own ACE tool.
# Usage: make_texture_fixtures.sh <tarvelo-ace> <output folder>
set -eu
ace_tool=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 32 x 32 opaque gradient with a diagonal: DXT1 with its mip levels in the file.
convert -size 32x32 gradient:'#d02010-#1040f0' -fill '#20e040' -draw 'line 0,0 31,31' \
    -alpha off "$work/gradient32.png"
# 20 x 12 with varying alpha: raw RGBA, rows of 80 bytes, no power of two (no file mips).
convert -size 20x12 gradient:'#ff000080-#00ffffff' -fill '#ffffff40' -draw 'rectangle 3,2 9,7' \
    "PNG32:$work/alpha20x12.png"

"$ace_tool" to-ace "$work/gradient32.png" --out "$work" --format dxt1 --no-wait > /dev/null
"$ace_tool" to-ace "$work/alpha20x12.png" --out "$work" --format rgba --no-wait > /dev/null
cp "$work/gradient32.ace" "$out/gradient32_dxt1.ace"
cp "$work/alpha20x12.ace" "$out/alpha20x12_rgba.ace"
