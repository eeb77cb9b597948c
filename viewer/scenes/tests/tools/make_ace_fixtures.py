#!/usr/bin/env python3
"""Writes the ACE files of the texture upload check, from the ACE layout alone.

  make_ace_fixtures.py OUT_FOLDER

Good files: rgba64.ace (structured, 8-bit R G B A planes), rgba64_zlib.ace (the same body in a
compressed envelope), dxt64.ace (raw DXT1, one level) and wide16384.ace (16384 x 1, wider than a
device's default texture limit). Damaged files: envelope.ace (no SIMIS envelope), channels.ace
(two channels), rows.ace (scanlines cut off), zlib_size.ace (declared size 0).
"""
import os
import struct
import sys
import zlib

RED, GREEN, BLUE, ALPHA = 3, 4, 5, 6


def envelope(body, compressed=False, declared=None):
    if compressed:
        size = len(body) if declared is None else declared
        return b"SIMISA@F" + struct.pack("<I", size) + b"@@@@" + zlib.compress(body)
    return b"SIMISA@@@@@@@@@@" + body


def header(options, width, height, fmt, channels):
    # version, options, width, height, format code, channel count, 128 unused bytes, then
    # per channel a u64 bit size and a u64 type.
    head = struct.pack("<6I", 1, options, width, height, fmt, len(channels)) + bytes(128)
    for ctype in channels:
        head += struct.pack("<QQ", 8, ctype)
    return head


def structured(width, height, pixel, channels=(RED, GREEN, BLUE, ALPHA)):
    """A structured body: a table of row offsets, then each row as one 8-bit plane per channel."""
    head = header(0x00, width, height, 0x0E, channels)
    table_end = len(head) + 4 * height
    rows, offsets = b"", []
    for y in range(height):
        offsets.append(table_end + len(rows))
        for index, _ in enumerate(channels):
            rows += bytes(pixel(x, y)[index] for x in range(width))
    return head + struct.pack("<%dI" % height, *offsets) + rows


def dxt1(width, height):
    """A raw body: one level of DXT1 blocks (c0 red, c1 blue, indices striped)."""
    head = header(0x10, width, height, 18, (RED, GREEN, BLUE))
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    block = struct.pack("<HHI", 0xF800, 0x001F, 0x55AA55AA)
    level = struct.pack("<I", blocks * 8) + block * blocks
    return head + struct.pack("<I", len(head) + 4) + level


def gradient(x, y):
    return (x * 4 % 256, y * 4 % 256, (x + y) % 256, 255)


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {
        "rgba64.ace": envelope(structured(64, 64, gradient)),
        "rgba64_zlib.ace": envelope(structured(64, 64, gradient), compressed=True),
        "dxt64.ace": envelope(dxt1(64, 64)),
        "wide16384.ace": envelope(structured(16384, 1, lambda x, y: (x % 256, 0, 0), (RED, GREEN, BLUE))),
        "envelope.ace": b"PNG not an ACE at all",
        "channels.ace": envelope(header(0, 8, 8, 0x0E, (RED, GREEN)) + bytes(64)),
        "rows.ace": envelope(structured(64, 64, gradient)[: 152 + 4 * 16 + 4 * 64 + 1000]),
        "zlib_size.ace": envelope(structured(4, 4, gradient), compressed=True, declared=0),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
