#!/usr/bin/env python3
"""Cloud noise written independently from its description, in double precision.

Prints the 128 x 128 cover map as one line "cover <hex bytes>", then 300 voxels of each volume as
"shape x y z byte" and "detail x y z byte" lines; the voxels are picked by a fixed sequence.
"""

import math
import sys

M = 0xFFFFFFFF


def mix(x):
    x ^= x >> 16
    x = (x * 0x7FEB352D) & M
    x ^= x >> 15
    x = (x * 0x846CA68B) & M
    x ^= x >> 16
    return x


def unit(h):
    return (mix(h) & 0xFFFFFF) / float(1 << 24)


def lattice(i, j, k, p, s):
    i, j, k = i % p, j % p, k % p  # Python's modulo is already in [0, p)
    return ((k * 0xCB1AB31F) & M) ^ ((j * 0xD8163841) & M) ^ ((i * 0x8DA6B343) & M) ^ s


def fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


_gradients = {}
_features = {}


def corner_gradient(i, j, k, p, s):
    key = (i % p, j % p, k % p, p, s)
    g = _gradients.get(key)
    if g is None:
        h = lattice(i, j, k, p, s)
        gz = 2 * unit(h) - 1
        r = math.sqrt(max(1 - gz * gz, 0))
        ang = 2 * math.pi * unit(h ^ 0x9E3779B9)
        g = _gradients[key] = (r * math.cos(ang), r * math.sin(ang), gz)
    return g


def feature_offset(i, j, k, p, s):
    key = (i % p, j % p, k % p, p, s)
    f = _features.get(key)
    if f is None:
        h = lattice(i, j, k, p, s)
        f = _features[key] = (unit(h), unit(h ^ 0x68E31DA4), unit(h ^ 0xB5297A4D))
    return f


def gradient(x, y, z, p, s):
    ix, iy, iz = math.floor(x), math.floor(y), math.floor(z)
    fx, fy, fz = x - ix, y - iy, z - iz
    v = {}
    for c in (0, 1):
        for b in (0, 1):
            for a in (0, 1):
                gx, gy, gz = corner_gradient(ix + a, iy + b, iz + c, p, s)
                v[a, b, c] = gx * (fx - a) + gy * (fy - b) + gz * (fz - c)
    u, w, t = fade(fx), fade(fy), fade(fz)

    def lerp(p0, p1, q):
        return p0 + (p1 - p0) * q

    out = []
    for c in (0, 1):
        out.append(lerp(lerp(v[0, 0, c], v[1, 0, c], u), lerp(v[0, 1, c], v[1, 1, c], u), w))
    return lerp(out[0], out[1], t) * 1.6


def cellular(x, y, z, p, s):
    ix, iy, iz = math.floor(x), math.floor(y), math.floor(z)
    d = 4.0
    for dz in (-1, 0, 1):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                cx, cy, cz = ix + dx, iy + dy, iz + dz
                ux, uy, uz = feature_offset(cx, cy, cz, p, s)
                ex = cx + ux - x
                ey = cy + uy - y
                ez = cz + uz - z
                d = min(d, ex * ex + ey * ey + ez * ez)
    return 1 - min(1.0, math.sqrt(d))


def shape(x, y, z):
    g = sum(gradient(f * x, f * y, f * z, f, 4660 + i) * w
            for i, (f, w) in enumerate(((4, 0.5), (8, 0.25), (16, 0.125), (32, 0.0625))))
    c = (0.625 * cellular(4 * x, 4 * y, 4 * z, 4, 2577) + 0.25 * cellular(8 * x, 8 * y, 8 * z, 8, 2850) +
         0.125 * cellular(16 * x, 16 * y, 16 * z, 16, 3123))
    return ((c * 0.45 + (g * 0.5 + 0.5) * 0.55) - 0.5) * 1.8 + 0.5


def detail(x, y, z):
    return (0.625 * cellular(4 * x, 4 * y, 4 * z, 4, 3396) + 0.25 * cellular(8 * x, 8 * y, 8 * z, 8, 3669) +
            0.125 * cellular(16 * x, 16 * y, 16 * z, 16, 3942))


def byte(v):
    v = min(max(v, 0.0), 1.0) * 255
    return int(math.floor(v + 0.5))  # halves away from zero, v being non-negative


def main():
    cover = bytearray()
    for r in range(128):
        for i in range(128):
            x, y = (i + 0.5) / 128, (r + 0.5) / 128
            v = sum(gradient(x * f, y * f, 0.5, f, 24231 + j) * w
                    for j, (f, w) in enumerate(((4, 0.5), (8, 0.25), (16, 0.125))))
            cover.append(byte(v * 0.7 + 0.5))
    lines = ["cover " + cover.hex()]
    state = 12345
    for name, n, fn in (("shape", 64, shape), ("detail", 32, detail)):
        for _ in range(300):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            x, y, z = state % n, (state >> 8) % n, (state >> 16) % n
            lines.append("%s %d %d %d %d" % (name, x, y, z, byte(fn((x + 0.5) / n, (y + 0.5) / n, (z + 0.5) / n))))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
