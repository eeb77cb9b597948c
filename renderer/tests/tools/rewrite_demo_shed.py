#!/usr/bin/env python3
"""Rewrites the demo shed of a demo root copy for the hot-reload tests, from the formats'
descriptions in demo/demo_gen:

  rewrite_demo_shed.py <root> texture <r> <g> <b> [size]   one colour, size x size texels
  rewrite_demo_shed.py <root> corrupt                      an ACE whose body does not inflate
  rewrite_demo_shed.py <root> shape <height>               the shed's box at another height
  rewrite_demo_shed.py <root> copy <name>                  another shape showing the shed's texture
  rewrite_demo_shed.py <root> night <r> <g> <b>            a night texture, and the shed asking for it
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "demo"))

from demo_gen import sd, shape  # noqa: E402
from demo_gen.shape import Part  # noqa: E402


def plain_ace(size, colour):
    """The structured RGB layout of demo_gen.ace, built row by row so that 2048 squared stays quick."""
    head = struct.pack("<6I", 1, 0, size, size, 0x0E, 3) + bytes(128)
    for kind in (3, 4, 5):
        head += struct.pack("<QQ", 8, kind)
    row = b"".join(bytes([c]) * size for c in colour)
    start = len(head) + 4 * size
    offsets = struct.pack("<%dI" % size, *[start + y * len(row) for y in range(size)])
    body = head + offsets + row * size
    return b"SIMISA@F" + struct.pack("<I", len(body)) + b"@@@@" + zlib.compress(body, 1)


def replace(path, data):
    """Written beside and renamed over, so that a watcher never sees half a file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".part"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def main():
    root, what = sys.argv[1], sys.argv[2]
    route = os.path.join(root, "ROUTES", "Demo")
    ace_path = os.path.join(route, "TEXTURES", "DemoShed.ace")
    if what == "texture":
        size = int(sys.argv[6]) if len(sys.argv) > 6 else 16
        replace(ace_path, plain_ace(size, tuple(int(v) for v in sys.argv[3:6])))
    elif what == "corrupt":
        replace(ace_path, b"SIMISA@F" + struct.pack("<I", 1000) + b"@@@@" + b"not a zlib stream")
    elif what in ("shape", "copy"):
        height = float(sys.argv[3]) if what == "shape" else 5.0
        name = "DemoShed.s" if what == "shape" else sys.argv[3]
        parts = [Part("MAIN", (-4.0, 0.0, -10.0), (4.0, height, 10.0))]
        folder = os.path.join(route, "SHAPES")
        replace(os.path.join(folder, name), shape.compressed_shape(parts, "DemoShed.ace"))
        if what == "copy":
            text = sd.shape_description(name, [-4.0, 0.0, -10.0], [4.0, height, 10.0], [])
            replace(os.path.join(folder, name[:-2] + ".sd"), text.replace("\n", "\r\n").encode("utf-8"))
    elif what == "night":
        replace(os.path.join(route, "TEXTURES", "NIGHT", "DemoShed.ace"),
                plain_ace(16, tuple(int(v) for v in sys.argv[3:6])))
        text = sd.shape_description("DemoShed.s", [-4.0, 0.0, -10.0], [4.0, 5.0, 10.0], [])
        text = text.replace("ESD_Alternative_Texture ( 0 )", "ESD_Alternative_Texture ( 256 )")
        replace(os.path.join(route, "SHAPES", "DemoShed.sd"), text.replace("\n", "\r\n").encode("utf-8"))
    else:
        sys.exit("unknown request " + what)


if __name__ == "__main__":
    main()
