#!/usr/bin/env python3
"""Writes the routes of the streaming, terrain and water tests into a folder.

Usage: make_route_fixtures.py KIND FOLDER, with KIND one of
  drive   ROUTES/DRIVE: world tiles x = 0..39, z = -1..1, each with a Static of the shared shape
          Shared.s, a Static of its own shape Own<x>_<z>.s, a car spawner, a transfer and a forest
          without trees; terrain tiles (64 samples of 32 m, 16 patches) for x = -3..42, z = -3..3,
          except tile (20, 0), whose file is missing.
  mesh    ROUTES/MESH: a 256-sample tile (0, 0) of 8 m samples, 16 patches, with its east (1, 0),
          south (0, -1) and south-east (1, -1) neighbours and tile (5, 5) whose east neighbour
          (6, 5) has 128 samples; heights are bumps on a slope, each tile its own.
  draw    ROUTES/DRAW: tile (0, 0) of 64 samples of 32 m, 16 patches, heights a slope with bumps;
          patch columns 0-7 name "Base.ace" only, 8-15 no texture at all; TERRTEX/Base.ace is a
          plain 16 x 16 texture of (200, 120, 40).
  ridge   ROUTES/RIDGE: tile (0, 0) of 64 samples of 32 m, 16 patches, flat at 0 m but for sample
          columns 31, 32, 34 and 35, 60 m high: two north-south ridges with a V-shaped valley at
          column 33 between them; every patch names "Base.ace", as in draw.
  water   ROUTES/WATER: tiles (0, 0) and (1, 0) of 16 samples of 128 m, 4 patches a side, flat at
          5 m; (0, 0) has water patches 0 and 5, (1, 0) patches 0 to 4; water levels 10 everywhere
          but patch 0 of (1, 0) lies at 20 m, dry above the water. TEXTURES/Water.ace is plain blue.
  waves   waves.txt: the 56 wave components (kx ky amplitude phase a line) and waves.rgba, the nine
          RGBA8 levels of the water normal map one after another, made here from the description
          with an MT19937 of this script's own (seed 24229).
  bench   ROUTES/BENCH: the mesh tiles as above, nine world tiles around (0, 0) of 2000 Statics
          each, and a forest of 10000 trees in tile (0, 0).

Blocks are written with the demo generator's writers.
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "demo"))
from demo_gen.ace import plain  # noqa: E402
from demo_gen.shape import box, compressed_shape  # noqa: E402
from demo_gen.simis import block as text_block, header, write  # noqa: E402
from demo_gen.terrain import HEADER, block, string, tile_name  # noqa: E402


def u32(*v):
    return b"".join(struct.pack("<I", x & 0xFFFFFFFF) for x in v)


def f32(*v):
    return b"".join(struct.pack("<f", x) for x in v)


# Terrain tiles ------------------------------------------------------------------------------


def terrain_tile(count, floor, scale, size, grid, shaders, shader_of, flags_of=lambda i, j: 0, water=None):
    """shader_of(i, j) and flags_of(i, j) give patch (row i, column j) its shader and flags."""
    samples = block(139, block(140, u32(count)) + block(142, f32(floor)) + block(143, f32(scale)) +
                    block(144, f32(size)), "terrain_samples")
    data = u32(len(shaders))
    for name, textures in shaders:
        slots = u32(len(textures)) + b"".join(block(154, string(t)) for t in textures)
        data += block(152, string(name) + block(153, slots, "texslots"))
    shader_block = block(151, data, "terrain_shaders")
    step = 1.0 / (count // grid)
    words = []
    for i in range(grid):
        for j in range(grid):
            words.append(block(164, u32(flags_of(i, j)) + f32(0, 0, 0, 0, 1) + u32(shader_of(i, j)) +
                               f32(0, 0, step, 0, 0, step, 0)))
    patches = block(157, block(158, u32(1) + block(159, block(161, u32(grid)) + block(163, b"".join(words)))))
    children = samples + shader_block + patches
    if water is not None:
        children += block(251, f32(*water))
    return HEADER + block(136, children, "terrain")


def write_tile(folder, x, z, count, floor, scale, size, grid, raw, **kwargs):
    """raw(row, column) gives the 16-bit sample."""
    name = tile_name(x, z)
    shaders = kwargs.pop("shaders", [("Terrain", ["Grass.ace"])])
    shader_of = kwargs.pop("shader_of", lambda i, j: 0)
    write(os.path.join(folder, name + ".t"), terrain_tile(count, floor, scale, size, grid, shaders, shader_of, **kwargs))
    heights = [raw(r, c) for r in range(count) for c in range(count)]
    write(os.path.join(folder, name + "_y.raw"), struct.pack("<%dH" % len(heights), *heights))


def bumps(seed, count):
    """A slope down to the south-east with bumps; samples of 1 cm."""
    def raw(r, c):
        h = 2000 + 30 * (c + r) * 64 // count + 400 * math.sin((r + seed) * 0.11) * math.cos((c - seed) * 0.07)
        return max(0, min(65535, int(h)))
    return raw


# World tiles --------------------------------------------------------------------------------


def placed(kind, uid, x, z, extra=()):
    kids = [text_block("UiD", uid, indent=2)] + list(extra)
    kids += [text_block("StaticFlags", "00000000", indent=2),
             text_block("Position", x, 10.0, z, indent=2),
             text_block("QDirection", 0, 0, 0, 1, indent=2),
             text_block("VDbId", 4294967295, indent=2)]
    return text_block(kind, children=kids, indent=1)


def world_file(objects):
    return header("w0t") + text_block("Tr_Worldfile", children=objects)


def world_name(x, z):
    return "w%+07d%+07d.w" % (x, z)


# Kinds --------------------------------------------------------------------------------------


def drive(out):
    route = os.path.join(out, "ROUTES", "DRIVE")
    write(os.path.join(route, "SHAPES", "Shared.s"), compressed_shape(box(4, 4, 4), "Shared.ace"))
    for x in range(40):
        for z in (-1, 0, 1):
            own = "Own%d_%d.s" % (x, z)
            write(os.path.join(route, "SHAPES", own), compressed_shape(box(2, 2, 2), "Own.ace"))
            objects = [
                placed("Static", 1, 10.0, 20.0, [text_block("FileName", "Shared.s", indent=2)]),
                placed("Static", 2, -30.5, 40.25, [text_block("FileName", own, indent=2)]),
                placed("CarSpawner", 3, 0.0, 0.0),
                placed("Transfer", 4, 5.0, 5.0, [text_block("FileName", "Mark.ace", indent=2),
                                                 text_block("Width", 10, indent=2),
                                                 text_block("Height", 10, indent=2)]),
                placed("Forest", 5, 0.0, 0.0, [text_block("TreeTexture", "Tree.ace", indent=2)]),
            ]
            write(os.path.join(route, "WORLD", world_name(x, z)), world_file(objects))
    tiles = os.path.join(route, "TILES")
    for x in range(-3, 43):
        for z in range(-3, 4):
            if (x, z) != (20, 0):
                write_tile(tiles, x, z, 64, 0.0, 0.01, 32.0, 16, lambda r, c: 1000)


def mesh(out):
    tiles = os.path.join(out, "ROUTES", "MESH", "TILES")
    for seed, (x, z) in enumerate([(0, 0), (1, 0), (0, -1), (1, -1), (5, 5)]):
        write_tile(tiles, x, z, 256, 10.0 * seed, 0.01, 8.0, 16, bumps(seed * 37, 256))
    write_tile(tiles, 6, 5, 128, 0.0, 0.01, 16.0, 16, bumps(99, 128))


def draw(out):
    route = os.path.join(out, "ROUTES", "DRAW")
    write_tile(os.path.join(route, "TILES"), 0, 0, 64, 50.0, 0.01, 32.0, 16, bumps(3, 64),
               shaders=[("Terrain", ["Base.ace"]), ("Bare", [])], shader_of=lambda i, j: 0 if j < 8 else 1)
    write(os.path.join(route, "TERRTEX", "Base.ace"), plain((200, 120, 40), 16))


def ridge(out):
    route = os.path.join(out, "ROUTES", "RIDGE")
    write_tile(os.path.join(route, "TILES"), 0, 0, 64, 0.0, 0.01, 32.0, 16, lambda r, c: 6000 if c in (31, 32, 34, 35) else 0,
               shaders=[("Terrain", ["Base.ace"])])
    write(os.path.join(route, "TERRTEX", "Base.ace"), plain((200, 120, 40), 16))


def water(out):
    route = os.path.join(out, "ROUTES", "WATER")
    tiles = os.path.join(route, "TILES")
    wet_a = {(0, 0), (1, 1)}
    write_tile(tiles, 0, 0, 16, 5.0, 1.0, 128.0, 4, lambda r, c: 0,
               flags_of=lambda i, j: 0xC0 if (i, j) in wet_a else 0, water=(10, 10, 10, 10))
    # Patch 0 of tile (1, 0) is a hill at 20 m: water quads, but no surface.
    write_tile(tiles, 1, 0, 16, 5.0, 1.0, 128.0, 4, lambda r, c: 15 if r <= 4 and c <= 4 else 0,
               flags_of=lambda i, j: 0x40 if i * 4 + j < 5 else 0, water=(10, 10, 10, 10))
    write(os.path.join(route, "TEXTURES", "Water.ace"), plain((20, 60, 220), 8))


class MT19937:
    """The 32-bit Mersenne Twister, seeded as its authors' init_genrand."""

    def __init__(self, seed):
        self.mt = [0] * 624
        self.mt[0] = seed & 0xFFFFFFFF
        for i in range(1, 624):
            self.mt[i] = (1812433253 * (self.mt[i - 1] ^ (self.mt[i - 1] >> 30)) + i) & 0xFFFFFFFF
        self.index = 624

    def next(self):
        if self.index >= 624:
            for i in range(624):
                y = (self.mt[i] & 0x80000000) | (self.mt[(i + 1) % 624] & 0x7FFFFFFF)
                self.mt[i] = self.mt[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.mt[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y


def waves(out):
    rng = MT19937(24229)

    def wave_number():
        while True:
            m = rng.next() * 41
            if m % (1 << 32) >= 37:
                return (m >> 32) - 20

    two_pi = struct.unpack("<f", struct.pack("<f", 6.2831855))[0]
    components = []
    while len(components) < 56:
        kx = wave_number()
        ky = wave_number()
        base = math.sqrt(kx * kx + ky * ky)
        if base < 2 or base > 20:
            continue
        phase = (rng.next() >> 8) * 2.0 ** -24 * two_pi
        components.append((kx, ky, base ** -1.6, phase))

    # The phase of every texel is 2 pi (i ky + j kx) / 256 + phase: a table of 256 entries per
    # component holds each one's slope terms.
    n = 256
    tables = []
    for kx, ky, amplitude, phase in components:
        g = [math.cos(m / n * two_pi + phase) * amplitude * two_pi for m in range(n)]
        tables.append(([v * kx for v in g], [v * ky for v in g], kx, ky))
    gx, gy = [], []
    columns = range(n)
    for i in range(n):
        row_x = [0.0] * n
        row_y = [0.0] * n
        for tx, ty, kx, ky in tables:
            at = [(i * ky + j * kx) % n for j in columns]
            row_x = [a + tx[m] for a, m in zip(row_x, at)]
            row_y = [a + ty[m] for a, m in zip(row_y, at)]
        gx += row_x
        gy += row_y
    rms = math.sqrt(sum(a * a + b * b for a, b in zip(gx, gy)) / (n * n))
    c = 0.35 / (rms + 1e-9)
    level = []
    for a, b in zip(gx, gy):
        v = (-c * a, -c * b, 1.0)
        length = math.sqrt(sum(t * t for t in v))
        level.append(tuple(t / length for t in v))

    def packed(normals):
        out_bytes = bytearray()
        for v in normals:
            out_bytes += bytes(max(0, min(255, int(math.floor((t * 0.5 + 0.5) * 255 + 0.5)))) for t in v) + b"\xff"
        return bytes(out_bytes)

    data = packed(level)
    side = n
    while side > 1:
        half = side // 2
        nxt = []
        for i in range(half):
            for j in range(half):
                quad = [level[(2 * i + di) * side + 2 * j + dj] for di in (0, 1) for dj in (0, 1)]
                nxt.append(tuple(sum(q[k] for q in quad) / 4 for k in range(3)))
        level, side = nxt, half
        data += packed(level)
    with open(os.path.join(out, "waves.txt"), "w") as f:
        f.write("".join("%d %d %r %r\n" % comp for comp in components))
    with open(os.path.join(out, "waves.rgba"), "wb") as f:
        f.write(data)


def bench(out):
    route = os.path.join(out, "ROUTES", "BENCH")
    tiles = os.path.join(route, "TILES")
    for seed, (x, z) in enumerate([(0, 0), (1, 0), (0, -1), (1, -1)]):
        write_tile(tiles, x, z, 256, 0.0, 0.01, 8.0, 16, bumps(seed * 37, 256))
    write(os.path.join(route, "SHAPES", "Hut.s"), compressed_shape(box(4, 4, 4), "Hut.ace"))
    for x in (-1, 0, 1):
        for z in (-1, 0, 1):
            objects = [placed("Static", uid, (uid % 50) * 40.0 - 1000, (uid // 50) * 40.0 - 1000,
                              [text_block("FileName", "Hut.s", indent=2)]) for uid in range(2000)]
            if (x, z) == (0, 0):
                objects.append(placed("Forest", 9999, 0.0, 0.0, [
                    text_block("TreeTexture", "Tree.ace", indent=2), text_block("ScaleRange", 1, 1, indent=2),
                    text_block("Area", 1500, 1500, indent=2), text_block("Population", 10000, indent=2),
                    text_block("TreeSize", 6, 10, indent=2)]))
            write(os.path.join(route, "WORLD", world_name(x, z)), world_file(objects))


KINDS = {"drive": drive, "mesh": mesh, "draw": draw, "ridge": ridge, "water": water, "waves": waves, "bench": bench}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit(__doc__)
    os.makedirs(sys.argv[2], exist_ok=True)
    KINDS[sys.argv[1]](sys.argv[2])
