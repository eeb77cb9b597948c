#!/usr/bin/env python3
"""Arc lengths of curved track sections, measured from the curve's geometry.

Walks each curve (radius r, angle a degrees) as a polyline of many short chords through the
points (r sin t, r (1 - cos t)) and sums the chord lengths; the track-section tests embed the
lengths this prints and compare the reader's lengths with them.
"""
import math

CURVES = [(500.0, 10.0), (1000.0, -22.5), (250.0, 5.0), (3000.0, 1.5), (60.0, 90.0),
          (1200.0, -7.5), (35.0, 180.0)]


def polyline_length(radius, angle_degrees, steps=200000):
    turn = math.radians(abs(angle_degrees))
    total = 0.0
    px, pz = 0.0, 0.0
    for i in range(1, steps + 1):
        t = turn * i / steps
        x, z = radius * math.sin(t), radius * (1.0 - math.cos(t))
        total += math.hypot(x - px, z - pz)
        px, pz = x, z
    return total


if __name__ == "__main__":
    for radius, angle in CURVES:
        print(f"{{{radius!r}f, {angle!r}f, {polyline_length(radius, angle):.6f}}},")
