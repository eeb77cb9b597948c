#!/usr/bin/env python3
"""Builds ACE textures for the reader tests, written from the ACE layout on its own.

  make_ace.py dds IN.dds OUT.ace [--zlib] [--mask] [--mips]
      Rewraps the DXT1 blocks of a DDS file as a raw ACE (format 18). With --mips and a square
      DDS that carries mip levels, the levels of 4x4 and above are written with options 0x11.
  make_ace.py rgba IN.rgba WIDTH HEIGHT OUT.ace [--zlib] [--channels 3:8,4:8,5:8,2:1,6:8] [--mips]
      Writes a structured ACE from raw RGBA8 bytes; each channel is type:bits. With --mips
      (square images only) the whole chain is stored with options 0x05.
"""
import struct
import sys
import zlib


def envelope(body, compressed):
    if compressed:
        return b"SIMISA@F" + struct.pack("<I", len(body)) + b"@@@@" + zlib.compress(body, 9)
    return b"SIMISA@@@@@@@@@@" + body


def header(options, width, height, fmt, channels):
    head = struct.pack("<6I", 1, options, width, height, fmt, len(channels)) + bytes(128)
    for ctype, bits in channels:
        head += struct.pack("<QQ", bits, ctype)
    return head


def from_dds(args):
    src, dst = args[0], args[1]
    data = open(src, "rb").read()
    assert data[:4] == b"DDS " and data[84:88] == b"DXT1", "a DXT1 DDS is needed"
    height, width = struct.unpack_from("<II", data, 12)
    mip_count = max(1, struct.unpack_from("<I", data, 28)[0])
    channels = [(3, 8), (4, 8), (5, 8)] + ([(2, 1)] if "--mask" in args else [])
    levels = []
    pos = 128
    w, h = width, height
    for _ in range(mip_count):
        size = ((w + 3) // 4) * ((h + 3) // 4) * 8
        levels.append(data[pos:pos + size])
        pos += size
        w, h = max(1, w // 2), max(1, h // 2)
    use_mips = "--mips" in args and width == height and mip_count > 1
    if use_mips:
        levels = [lv for i, lv in enumerate(levels) if (width >> i) >= 4]
    else:
        levels = levels[:1]
    head = header(0x11 if use_mips else 0x10, width, height, 18, channels)
    table_size = 4 * len(levels)
    offsets, blob = [], b""
    for lv in levels:
        offsets.append(len(head) + table_size + len(blob))
        blob += struct.pack("<I", len(lv)) + lv
    body = head + struct.pack("<%dI" % len(offsets), *offsets) + blob
    open(dst, "wb").write(envelope(body, "--zlib" in args))


def parse_channels(args):
    if "--channels" not in args:
        return [(3, 8), (4, 8), (5, 8)]
    text = args[args.index("--channels") + 1]
    return [tuple(int(v) for v in item.split(":")) for item in text.split(",")]


def mean_level(pixels, w, h):
    nw, nh = max(1, w // 2), max(1, h // 2)
    out = bytearray(nw * nh * 4)
    for y in range(nh):
        for x in range(nw):
            for c in range(4):
                if w >= 2 and h >= 2:
                    s = sum(pixels[((2 * y + dy) * w + 2 * x + dx) * 4 + c] for dy in (0, 1) for dx in (0, 1))
                    out[(y * nw + x) * 4 + c] = (s + 2) >> 2
                elif w == 1:
                    s = pixels[(2 * y) * 4 + c] + pixels[(2 * y + 1) * 4 + c]
                    out[(y * nw + x) * 4 + c] = (s + 1) >> 1
                else:
                    s = pixels[(2 * x) * 4 + c] + pixels[(2 * x + 1) * 4 + c]
                    out[(y * nw + x) * 4 + c] = (s + 1) >> 1
    return bytes(out), nw, nh


def plane(pixels, w, y, ctype, bits):
    comp = {3: 0, 4: 1, 5: 2, 2: 3, 6: 3}[ctype]
    values = [pixels[(y * w + x) * 4 + comp] for x in range(w)]
    if bits == 8:
        return bytes(values)
    out = bytearray((w + 7) // 8)
    for x, v in enumerate(values):
        if v >= 128:
            out[x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def from_rgba(args):
    src, width, height, dst = args[0], int(args[1]), int(args[2]), args[3]
    pixels = open(src, "rb").read()
    assert len(pixels) == width * height * 4
    channels = parse_channels(args)
    levels = [(pixels, width, height)]
    use_mips = "--mips" in args
    if use_mips:
        assert width == height
        while levels[-1][2] > 1:
            levels.append(mean_level(*levels[-1]))
    head = header(0x05 if use_mips else 0x00, width, height, 0x0E, channels)
    rows = sum(h for _, _, h in levels)
    start = len(head) + 4 * rows
    offsets, blob = [], b""
    for px, w, h in levels:
        for y in range(h):
            offsets.append(start + len(blob))
            for ctype, bits in channels:
                blob += plane(px, w, y, ctype, bits)
    body = head + struct.pack("<%dI" % rows, *offsets) + blob
    open(dst, "wb").write(envelope(body, "--zlib" in args))


if __name__ == "__main__":
    mode, rest = sys.argv[1], sys.argv[2:]
    {"dds": from_dds, "rgba": from_rgba}[mode](rest)
