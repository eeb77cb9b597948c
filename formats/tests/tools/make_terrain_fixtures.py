#!/usr/bin/env python3
"""Writes the terrain fixtures of formats/tests/data/terrain from the block layout.

A terrain file: a 32-byte header whose bytes 16..23 are JINX0t6b, then blocks of
u32 id, u32 length, and within that length a byte n, n UTF-16LE name units and the data.
Strings are a u16 count of UTF-16LE units. Everything little-endian.

Beside the files it writes expected.txt: one line per tile, "key value ...", so the
tests compare against what this script meant, not against our own writer.
"""
import os
import random
import struct
import sys
import zlib

# The block layout and the tile names are written once, beside the demo installation's terrain.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "demo"))
from demo_gen.terrain import HEADER, block, string, tile_name  # noqa: E402


def u32(v):
    return struct.pack("<I", v)


def f32(v):
    return struct.pack("<f", v)


def samples(count, floor, scale, size, buffer_name=None):
    kids = block(140, u32(count)) + block(142, f32(floor)) + block(143, f32(scale)) + block(144, f32(size))
    if buffer_name is not None:
        kids += block(146, string(buffer_name))
    return block(139, kids, "terrain_samples")


def shaders(items):
    data = u32(len(items))
    for name, textures in items:
        tex = u32(len(textures)) + b"".join(block(154, string(t)) for t in textures)
        data += block(152, string(name) + block(153, tex, "texslots"))
    return block(151, data, "terrain_shaders")


def patches(grid, words_list):
    plist = b"".join(block(164, b"".join(words)) for words in words_list)
    patch_set = block(159, block(161, u32(grid)) + block(163, plist))
    return block(157, block(158, u32(1) + patch_set))


def patch_words(rng, shader):
    flags = rng.randrange(1 << 32)
    values = [rng.uniform(-100, 100) for _ in range(5)]
    uv = [rng.uniform(-1, 1) for _ in range(7)]
    # Round through f32 so expected values are exactly what the file holds.
    values = [struct.unpack("<f", f32(v))[0] for v in values]
    uv = [struct.unpack("<f", f32(v))[0] for v in uv]
    words = [u32(flags)] + [f32(v) for v in values] + [u32(shader)] + [f32(v) for v in uv]
    return words, (flags, values, shader, uv)


def terrain_file(children):
    return HEADER + block(136, b"".join(children), "terrain")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def fmt(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


def main(out):
    rng = random.Random(20261216)
    expected = []

    # Tile (0, 0): full record, default height buffer with spare bytes after the grid.
    name = tile_name(0, 0)
    count = 17
    heights = [rng.randrange(65536) for _ in range(count * count)]
    pw = [patch_words(rng, i % 2) for i in range(4)]
    write(os.path.join(out, "full", name + ".t"), terrain_file([
        samples(count, -12.5, 0.125, 128.0),
        block(999, b"passed over"),
        shaders([("TerrainShader", ["grass.ace", "rock.ace"]), ("Alpha\u0416", ["sand.ace"])]),
        patches(2, [w for w, _ in pw]),
        block(251, f32(1.0) + f32(2.5) + f32(-3.0) + f32(4.25)),
    ]))
    write(os.path.join(out, "full", name + "_y.raw"), struct.pack("<%dH" % len(heights), *heights) + b"\x01\x02\x03")
    expected.append("full.name " + name)
    expected.append("full.grid %d -12.5 0.125 128.0" % count)
    expected.append("full.heights " + " ".join(map(str, heights)))
    for i, (_, (flags, values, shader, uv)) in enumerate(pw):
        expected.append("full.patch%d %d %s %d %s" % (i, flags, " ".join(map(fmt, values)), shader, " ".join(map(fmt, uv))))

    # Tile (1, 2): a named height buffer, a patch grid of 16 with 255 readable patches and one
    # that lacks its shader index, and water levels with only three floats.
    name = tile_name(1, 2)
    count = 4
    heights = [rng.randrange(65536) for _ in range(count * count)]
    words = [patch_words(rng, 0)[0] for _ in range(255)]
    words.insert(7, [u32(5)] + [f32(0.0)] * 5)
    write(os.path.join(out, "named", name + ".t"), terrain_file([
        samples(count, 0.0, 1.0, 8.0, "Heights\\Custom_Y.raw"),
        patches(16, words),
        block(251, f32(1.0) + f32(2.0) + f32(3.0)),
    ]))
    write(os.path.join(out, "named", "Heights", "Custom_Y.raw"), struct.pack("<%dH" % len(heights), *heights))
    expected.append("named.name " + name)
    expected.append("named.heights " + " ".join(map(str, heights)))

    # Tile (-1, -1): a height buffer named above the terrain folder.
    name = tile_name(-1, -1)
    write(os.path.join(out, "escape", name + ".t"), terrain_file([samples(2, 0.0, 1.0, 8.0, "../../escape_y.raw")]))
    write(os.path.join(out, "escape_y.raw"), b"\x00" * 8)
    expected.append("escape.name " + name)

    # Sample grids that are not valid, and a 256 grid for the truncation edge.
    for label, (c, size) in {"count0": (0, 8.0), "count4097": (4097, 8.0), "size0": (16, 0.0), "count256": (256, 8.0)}.items():
        write(os.path.join(out, "grids", label + ".t"), terrain_file([samples(c, 0.0, 1.0, size)]))

    # A compressed SIMIS file and a file whose first block is not the terrain block.
    body = block(136, samples(2, 0.0, 1.0, 8.0))
    write(os.path.join(out, "bad", "compressed.t"), b"SIMISA@F" + u32(len(body) + 16) + b"@@@@" + zlib.compress(b"JINX0t6b______\r\n" + body))
    write(os.path.join(out, "bad", "noterrain.t"), HEADER + block(139, b"x"))

    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "terrain"))
