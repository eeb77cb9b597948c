#!/usr/bin/env python3
"""Writes the seeds that no fixture provides: packs, PNG images and small settings files.

usage: make_seeds.py SOURCE_ROOT OUT_FOLDER

  packs/          stored, deflate, ZIP64 and Zstandard packs of a few small fixtures and a
                  pack description (core/tests/tools/make_zip_fixtures.py writes them)
  png/            PNG images of every colour type and depth, with a palette, transparency and
                  interlacing, written from the format's description with zlib
  net/net-frames/ network frames of every message kind (net/tests/tools/net_codec.py writes them)
  tarvelo.ini, tarvelo-pack.ini, cube.s.tarvelo
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

PACK_FILES = [
    "formats/tests/data/env/sample.env",
    "formats/tests/data/world_sound/w+000010-000020.ws",
    "formats/tests/data/content/ROUTES/Demo/PATHS/A1.pat",
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, palette=None, transparency=None, interlace=0):
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    if transparency:
        out += chunk(b"tRNS", transparency)
    out += chunk(b"IDAT", zlib.compress(rows, 9))
    return out + chunk(b"IEND", b"")


def scanlines(width, height, bits_per_pixel, filter_type=0):
    """Rows of a simple gradient, each with its filter byte."""
    row_bytes = (width * bits_per_pixel + 7) // 8
    data = b""
    for y in range(height):
        data += bytes([filter_type]) + bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes))
    return data


def adam7_rows(width, height, bits_per_pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    data = b""
    for x0, y0, dx, dy in passes:
        w = (width - x0 + dx - 1) // dx if width > x0 else 0
        h = (height - y0 + dy - 1) // dy if height > y0 else 0
        if w and h:
            data += scanlines(w, h, bits_per_pixel, filter_type=1)
    return data


def write_pngs(out):
    os.makedirs(out, exist_ok=True)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
    images = {}
    for colour_type, depths in {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}.items():
        for depth in depths:
            bpp = channels[colour_type] * depth
            palette = bytes((i * 7) & 0xFF for i in range(3 << depth)) if colour_type == 3 else None
            transparency = {0: b"\x00\x01", 2: b"\x00\x01\x00\x02\x00\x03", 3: b"\x80\x00"}.get(colour_type)
            images[f"type{colour_type}_{depth}bit.png"] = png(5, 3, colour_type, depth, scanlines(5, 3, bpp, 4),
                                                              palette, transparency)
    images["adam7_rgba.png"] = png(9, 9, 6, 8, adam7_rows(9, 9, 32), interlace=1)
    images["adam7_grey2.png"] = png(3, 5, 0, 2, adam7_rows(3, 5, 2), interlace=1)
    for name, data in images.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def write_packs(source_root, out):
    files = os.path.join(out, "pack-files")
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(os.path.join(files, "sub"))
    for rel in PACK_FILES:
        shutil.copy(os.path.join(source_root, rel), os.path.join(files, "sub"))
    with open(os.path.join(files, "tarvelo-pack.ini"), "w") as f:
        f.write("[pack]\nname = seed\npriority = 7\n")
    tool = os.path.join(source_root, "core/tests/tools/make_zip_fixtures.py")
    subprocess.run([sys.executable, tool, files, os.path.join(out, "packs")], check=True)
    shutil.rmtree(files)


def main():
    if len(sys.argv) != 3 or sys.argv[1].startswith("-") or sys.argv[2].startswith("-"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2)
    source_root, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_pngs(os.path.join(out, "png"))
    write_packs(source_root, out)
    # Network frames of every message kind, from the protocol's independent Python coder.
    tool = os.path.join(source_root, "net", "tests", "tools", "net_codec.py")
    subprocess.run([sys.executable, tool, os.path.join(out, "net")], check=True)
    texts = {
        "tarvelo.ini": "\ufeff[vfs]\r\nfolders = ROUTES, GLOBAL, TRAINS ; comment\r\nhotreload = yes\r\n"
        "reconcileseconds = 60\r\n[Mods]\r\nmoda\r\nmodb.zip\r\n../escape\r\n",
        "tarvelo-pack.ini": "[pack]\nname = seed\npriority = -3\n",
        "cube.s.tarvelo": "TarveloShapeOverride ( 1\n\tPrimState ( 0 Image ( \"a%22b.ace\" ) LightMaterial ( -5 ) )\n"
        "\tPrimState ( 2 LightMaterial ( 3 ) )\n)\n",
    }
    for name, text in texts.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
