"""Terrain tiles (.t) with their height buffers (_y.raw).

A terrain file is a 32-byte header whose bytes 16..23 are "JINX0t6b", then blocks of u32 id,
u32 length and, within that length, a byte n, n UTF-16LE name units and the data.
"""
import struct

HEADER = b"SIMISA@@@@@@@@@@" + b"JINX0t6b" + b"______\r\n"
SAMPLES = 64        # samples per side
SAMPLE_SIZE = 32.0  # metres between samples: 64 x 32 = 2048
PATCHES = 16


def block(block_id, data=b"", name=""):
    units = name.encode("utf-16-le")
    body = bytes([len(units) // 2]) + units + data
    return struct.pack("<II", block_id, len(body)) + body


def string(text):
    units = text.encode("utf-16-le")
    return struct.pack("<H", len(units) // 2) + units


def tile_name(x, z):
    """The quadtree name of a tile: "-" and the quadrant digits, two levels to a hex digit."""
    digits = []
    half, x0, z0, acc = 16384, -16384, -16384, 0
    for level in range(15):
        mx, mz = x0 + half, z0 + half
        if z < mz:
            quadrant = 3 if x < mx else 2
        else:
            quadrant = 0 if x < mx else 1
        acc = acc * 4 + quadrant
        if level % 2 == 1:
            digits.append("%x" % acc)
            acc = 0
        if x >= mx:
            x0 = mx
        if z >= mz:
            z0 = mz
        half //= 2
    digits.append("%x" % (acc * 4))
    return "-" + "".join(digits)


def terrain_file(floor, texture):
    samples = block(139, block(140, struct.pack("<I", SAMPLES)) + block(142, struct.pack("<f", floor)) +
                    block(143, struct.pack("<f", SCALE)) + block(144, struct.pack("<f", SAMPLE_SIZE)),
                    "terrain_samples")
    slots = struct.pack("<I", 1) + block(154, string(texture))
    shaders = block(151, struct.pack("<I", 1) + block(152, string("DemoTerrain") + block(153, slots, "texslots")),
                    "terrain_shaders")
    patch_words = []
    for row in range(PATCHES):
        for col in range(PATCHES):
            centre_x = (col + 0.5) * 128.0 - 1024.0
            centre_z = (row + 0.5) * 128.0 - 1024.0
            words = struct.pack("<I", 0) + struct.pack("<5f", centre_x, 0.0, centre_z, 0.0, 1.0)
            words += struct.pack("<I", 0) + struct.pack("<7f", 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0)
            patch_words.append(block(164, words))
    patch_set = block(159, block(161, struct.pack("<I", PATCHES)) + block(163, b"".join(patch_words)))
    patches = block(157, block(158, struct.pack("<I", 1) + patch_set))
    return HEADER + block(136, samples + shaders + patches, "terrain")


SCALE = 0.01  # metres per height step


def flat_heights():
    return b"\x00\x00" * (SAMPLES * SAMPLES)


def heights(height_at):
    """The samples of a tile at floor 0 from height_at(x, z) in metres from the tile's centre; row r
    lies at z = 1024 - 32 r and column c at x = 32 c - 1024."""
    half = SAMPLES * SAMPLE_SIZE / 2
    values = []
    for row in range(SAMPLES):
        for col in range(SAMPLES):
            h = height_at(col * SAMPLE_SIZE - half, half - row * SAMPLE_SIZE)
            values.append(max(0, min(65535, round(h / SCALE))))
    return struct.pack("<%dH" % len(values), *values)
