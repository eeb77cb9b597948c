"""ACE textures: the structured RGB(A) layout in the zlib envelope, one mip level.

Header after the 16-byte SIMIS line: u32 version 1, options, width, height, format code (0x0E
for structured rows), channel count, 128 bytes of creator text, then per channel u64 bits and
u64 type (3 red, 4 green, 5 blue, 6 alpha). A row offset table (u32 per row) follows, and each
row stores the channels one after another, a byte per pixel.
"""
import struct
import zlib


def ace(width, height, pixel, alpha=False):
    """pixel(x, y) gives (r, g, b, a) for each texel."""
    channels = [(8, 3), (8, 4), (8, 5)] + ([(8, 6)] if alpha else [])
    head = struct.pack("<6I", 1, 0, width, height, 0x0E, len(channels)) + bytes(128)
    for bits, kind in channels:
        head += struct.pack("<QQ", bits, kind)
    start = len(head) + 4 * height
    rows, offsets = b"", []
    for y in range(height):
        offsets.append(start + len(rows))
        texels = [pixel(x, y) for x in range(width)]
        for c in range(len(channels)):
            rows += bytes(t[c] for t in texels)
    body = head + struct.pack("<%dI" % height, *offsets) + rows
    return b"SIMISA@F" + struct.pack("<I", len(body)) + b"@@@@" + zlib.compress(body, 9)


def checker(colour_a, colour_b, size=16, cell=4):
    return ace(size, size, lambda x, y: colour_a if (x // cell + y // cell) % 2 == 0 else colour_b)


def plain(colour, size=8):
    return ace(size, size, lambda x, y: colour)
