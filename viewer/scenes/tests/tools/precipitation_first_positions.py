#!/usr/bin/env python3
"""Where the first rain or snow particles appear, written from their description alone.

usage: precipitation_first_positions.py SEED COUNT EYE_X EYE_Y EYE_Z

Prints COUNT positions "x y z", one a line, as single-precision values: each particle is drawn
uniformly in the box 50 m either side of the eye across and 30 m above and below it, x then y
then z, every step of the arithmetic rounded to single precision.
"""
import struct
import sys

MODULUS = 2147483647


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def main():
    state, count = int(sys.argv[1]), int(sys.argv[2])
    eye = [single(float(v)) for v in sys.argv[3:6]]
    half = [50.0, 30.0, 50.0]
    low = [single(e - h) for e, h in zip(eye, half)]
    high = [single(e + h) for e, h in zip(eye, half)]

    def unit():
        nonlocal state
        while True:
            state = state * 48271 % MODULUS
            if state - 1 < 127 * 2 ** 24:
                break
        return ((state - 1) // 127) * 2.0 ** -24

    for _ in range(count):
        position = []
        for axis in range(3):
            span = single(high[axis] - low[axis])
            position.append(single(low[axis] + single(unit() * span)))
        print(" ".join("%.9g" % v for v in position))


main()
