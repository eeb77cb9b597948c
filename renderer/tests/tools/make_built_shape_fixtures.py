#!/usr/bin/env python3
"""Writes the terrain tiles of the forest and transfer tests into ../data/terrain.

Uses the block writer of the terrain reader's own fixture script. Every tile has 16 samples a
side, 128 m apart (2048 m across):
  (0, 0)  bumpy: the sample at (row, column) is 100 + 2 * ((7 * row + 13 * column) % 17) m;
  (1, 0)  flat at 50 m, the eastern neighbour;
  (0, 1)  flat at 20 m, but with 8 samples a side: a neighbour of another grid.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "formats", "tests", "tools"))
import make_terrain_fixtures as terrain  # noqa: E402

OUT = os.path.join(HERE, "..", "data", "terrain")


def tile(x, z, count, floor, scale, size, raw):
    name = terrain.tile_name(x, z)
    terrain.write(os.path.join(OUT, name + ".t"), terrain.terrain_file([terrain.samples(count, floor, scale, size)]))
    heights = [raw(r, c) for r in range(count) for c in range(count)]
    terrain.write(os.path.join(OUT, name + "_y.raw"), struct.pack("<%dH" % len(heights), *heights))


def main():
    tile(0, 0, 16, 100.0, 0.5, 128.0, lambda r, c: 4 * ((7 * r + 13 * c) % 17))
    tile(1, 0, 16, 50.0, 1.0, 128.0, lambda r, c: 0)
    tile(0, 1, 8, 20.0, 1.0, 256.0, lambda r, c: 0)


if __name__ == "__main__":
    main()
