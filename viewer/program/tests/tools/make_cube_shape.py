#!/usr/bin/env python3
"""Writes a cube shape file for the viewer's window tests, straight from the record layout.

  make_cube_shape.py OUT.s           the cube of the shape reader's fixtures (binary, uncompressed)
                                     and its texture, an orange and blue checker in Textures/Cube.ace
  make_cube_shape.py OUT.s --broken  the same file cut off inside its first record
  make_cube_shape.py OUT.s --no-triangles
                                     whole records, but sub-objects without any triangle list
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "formats", "tests", "tools"))
sys.path.insert(0, os.path.join(ROOT, "viewer", "scenes", "tests", "tools"))
import make_shape_fixtures as shapes  # noqa: E402
import make_ace_fixtures as ace  # noqa: E402


def checker(x, y):
    return (230, 120, 30, 255) if (x // 16 + y // 16) % 2 else (40, 90, 200, 255)


def main():
    option = sys.argv[2] if len(sys.argv) == 3 else None
    if len(sys.argv) not in (2, 3) or option not in (None, "--broken", "--no-triangles"):
        sys.exit("usage: make_cube_shape.py OUT.s [--broken | --no-triangles]")
    if option == "--no-triangles":
        shapes.LEVELS = [(selection, hierarchy, vertices, [])
                         for selection, hierarchy, vertices, _ in shapes.LEVELS]
    data = b"SIMISA@@@@@@@@@@" + shapes.cube_body()
    if option == "--broken":
        data = data[:60]
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    with open(sys.argv[1], "wb") as f:
        f.write(data)
    textures = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "Textures")
    os.makedirs(textures, exist_ok=True)
    with open(os.path.join(textures, "Cube.ace"), "wb") as f:
        f.write(ace.envelope(ace.structured(64, 64, checker)))


if __name__ == "__main__":
    main()
