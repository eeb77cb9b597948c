#!/usr/bin/env python3
"""Writes the shapes of the renderer's model-loading tests into ../data.

Uses the record writer of the shape reader's own fixture script:
  cube.s  the cube: one image (Textures\\Cube.ace), drawn by a full-bright and an ordinary state;
  lamp.s  the cube with two images: Textures\\Lamp.ace drawn only full-bright, Body.ace ordinary.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "formats", "tests", "tools"))
import make_shape_fixtures as shapes  # noqa: E402

DATA = os.path.join(HERE, "..", "data")


def write(name, body):
    with open(os.path.join(DATA, name), "wb") as f:
        f.write(b"SIMISA@@@@@@@@@@" + body)


def main():
    write("cube.s", shapes.cube_body())
    shapes.IMAGES = ["Textures\\Lamp.ace", "Body.ace"]
    shapes.TEXTURES = [(0, 0, -3.0, 0xFF000000), (1, 0, 0.0, 0xFF000000)]
    # state 0: ordinary vertex state, Body.ace; state 1: full-bright vertex state, Lamp.ace
    shapes.PRIM_STATES = [(0, 0, [1], 0.0, 0, 0, 0, 1), (0, 1, [0], 1.0, 1, 1, 0, 0)]
    write("lamp.s", shapes.cube_body())


if __name__ == "__main__":
    main()
