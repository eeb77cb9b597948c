#!/usr/bin/env python3
"""The rail-joint and track-irregularity models written again from their description, in plain
Python over SplitMix64 streams, against the answers of the sim probe (started without a route).

usage: rail_model.py PROBE

Checks the joints of nodes of many lengths (25 m rails below 1000 m, welded strings from 1000 m,
nothing for lengths that are no track), the joint found from an offset by both models, the depth
of joint dips and the irregularities along nodes (0 at both ends, full size 12 m in).
"""
import bisect
import math
import random
import subprocess
import sys

MASK = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15


def mix(s):
    s &= MASK
    s = ((s ^ (s >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    s = ((s ^ (s >> 27)) * 0x94D049BB133111EB) & MASK
    return s ^ (s >> 31)


def uniform(s):
    return (mix(s) >> 11) * 2.0 ** -53


def every_rail(length):
    joints = []
    k = 1
    while k * 25.0 < length:
        joints.append(k * 25.0)
        k += 1
    return [j for j in joints if 0.25 < j < length - 0.25]


def joint_positions(node, length):
    if not (length > 0) or not (length <= 100000.0):
        return []
    if length < 1000:
        return every_rail(length)
    strings = max(1, int(math.floor(length / 800.0 + 0.5)))
    state = [(node * 6947159 + 6947159) & MASK]

    def draw():
        state[0] = (state[0] + GOLDEN) & MASK
        return mix(state[0])

    groups = [2 + (draw() & 1) for _ in range(strings + 1)]
    grouped = sum(groups) * 12.5
    if strings * 200.0 > length - grouped:
        return every_rail(length)
    weights = [0.8 + 0.4 * (draw() >> 11) * 2.0 ** -53 for _ in range(strings)]
    total = sum(weights)
    joints, at = [], 0.0
    for g, size in enumerate(groups):
        joints += [at + k * 12.5 for k in range(size + 1)]
        at += size * 12.5
        if g < strings:
            at += (length - grouped) * weights[g] / total
    return [j for j in joints if 0.25 < j < length - 0.25]


def locate_list(joints, offset, backwards):
    i = bisect.bisect_right(joints, offset)
    if backwards:
        return i, (offset - joints[i - 1]) if i > 0 else math.inf
    k = bisect.bisect_left(joints, offset)
    return i, (joints[k] - offset) if k < len(joints) else math.inf


def locate_simple(length, offset):
    if length > 2000:
        k = math.floor(offset / 600.0)
        g = offset - 600.0 * k
        slot = 0 if g < 12.5 else 1 if g < 25 else 2 if g < 37.5 else 3
        return 4 * k + slot, g - slot * 12.5
    k = math.floor(offset / 50.0)
    return k, offset - 50.0 * k


def dip(node, key):
    whole = int(key) & MASK
    seed = (((whole * 2654435761) & MASK) ^ ((node << 24) & MASK) ^ 0x10147) + GOLDEN
    return 0.0012 + 0.0026 * uniform(seed)


def wave(state, offset, averaging, amplitude, shortest, longest):
    total, h = 0.0, 0.0
    for i in range(5):
        u1 = uniform(state[0] + GOLDEN)
        wavelength = shortest * math.pow(longest / shortest, (u1 + i) / 5.0)
        state[0] = (state[0] + 2 * GOLDEN) & MASK
        phase = 2 * math.pi * uniform(state[0])
        weight = math.pow(wavelength / longest, 0.6)
        x = math.pi * averaging / wavelength
        average = math.sin(x) / x if x > 1e-6 else 1.0
        total += weight * weight / 2
        h += weight * average * math.sin(2 * math.pi * offset / wavelength + phase)
    return h * amplitude / math.sqrt(total) if total > 0 else 0.0


def irregularity(node, length, offset, averaging, faded=True):
    edge = min(length - offset, offset)
    if not edge > 0:
        return 0.0, 0.0, 0.0
    s0 = (((node << 20) & MASK) ^ 0x7A11E5) + GOLDEN
    state = [s0 & MASK]
    values = [wave(state, offset, averaging, 0.0025, 6, 40), wave(state, offset, averaging, 0.0025, 8, 50),
              wave(state, offset, averaging, 0.0025, 6, 35) / 1.5]
    t = min(1.0, edge / 12.0)
    fade = t * t * (3 - 2 * t) if faded else 1.0
    scale = (1.3 if length < 1000 else 1.0) * (0.6 + uniform(s0))
    return tuple(v * fade * scale for v in values)


class Probe:
    def __init__(self, exe):
        self.exe = exe
        self.requests, self.checks = [], []

    def ask(self, request, check):
        self.requests.append(request)
        self.checks.append(check)

    def run(self):
        out = subprocess.run([self.exe], input="".join(r + "\n" for r in self.requests), capture_output=True,
                             text=True, check=True).stdout.split("\n")
        failures = 0
        for request, check, answer in zip(self.requests, self.checks, out):
            try:
                problem = check(answer)
            except ValueError:
                problem = "not an answer"
            if problem:
                failures += 1
                if failures <= 20:
                    print("%s -> %r: %s" % (request, answer, problem))
        if len(out) < len(self.requests):
            print("only %d answers to %d requests" % (len(out), len(self.requests)))
            failures += 1
        return failures


def near(a, b, tolerance):
    if math.isinf(a) or math.isinf(b):
        return a == b
    return abs(a - b) <= tolerance


def expect_joints(expected):
    def check(answer):
        fields = answer.split()
        if not fields or int(fields[0]) != len(expected) or len(fields) != len(expected) + 1:
            return "%d joints expected" % len(expected)
        for got, want in zip(fields[1:], expected):
            if not near(float(got), want, 2e-6):
                return "joint at %r, expected %r" % (got, want)
        return None
    return check


def expect_numbers(expected, tolerance):
    def check(answer):
        fields = answer.split()
        if len(fields) != len(expected):
            return "expected %r" % (expected,)
        for got, want in zip(fields, expected):
            if not near(float(got), want, tolerance):
                return "expected %r" % (expected,)
        return None
    return check


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    probe = Probe(argv[1])
    rnd = random.Random(20)

    # Fixed cases first: the ones the model is known by.
    assert every_rail(999) == [25.0 * k for k in range(1, 40)]
    assert joint_positions(999, 999) == [25.0 * k for k in range(1, 40)]
    welded = joint_positions(7, 1000)
    assert len(welded) < 10 and welded[:2] == [12.5, 25.0], welded
    assert locate_simple(2500, 620) == (5, 7.5)
    assert joint_positions(5, 2500) != joint_positions(6, 2500)
    assert joint_positions(5, 2500) == joint_positions(5, 2500)

    lengths = [-5, 0, 0.3, 24.9, 25.2, 25.3, 50.1, 999, 999.9, 1000, 1000.5, 1234.5, 1799.9, 2500, 4000,
               10000, 99999, 100000, 100001, 1e300, "nan", "inf"]
    lengths += [rnd.uniform(0, 3000) for _ in range(300)] + [rnd.uniform(1000, 20000) for _ in range(100)]
    for length in lengths:
        node = rnd.randrange(1, 1 << 32)
        for n in (node, 2, 9):
            value = float(length)
            probe.ask("joints %d %s" % (n, length) if isinstance(length, str) else "joints %d %r" % (n, value),
                      expect_joints(joint_positions(n, value)))

    for _ in range(1500):
        node = rnd.randrange(1, 1 << 20)
        length = rnd.choice([rnd.uniform(10, 999), rnd.uniform(1000, 8000)])
        offset = rnd.uniform(0, length)
        backwards = rnd.randrange(2)
        joints = joint_positions(node, length)
        index, distance = locate_list(joints, offset, backwards)
        probe.ask("locate %d %r %r %d 1" % (node, length, offset, backwards), expect_numbers([index, distance], 2e-6))
        index, distance = locate_simple(length, offset)
        probe.ask("locate %d %r %r %d 0" % (node, length, offset, backwards), expect_numbers([index, distance], 2e-6))
    probe.ask("locate 2 2500 620 0 0", expect_numbers([5, 7.5], 1e-9))
    probe.ask("locate 2 999 980 0 1", expect_numbers([39, math.inf], 0))
    probe.ask("locate 2 999 980 1 1", expect_numbers([39, 5.0], 1e-9))

    for _ in range(500):
        node = rnd.randrange(0, 1 << 32)
        key = rnd.choice([rnd.randrange(0, 5000), rnd.randrange(0, 65536) + 0.5, rnd.uniform(0, 1e6)])
        depth = dip(node, key)
        assert 0.0012 <= depth <= 0.0038
        probe.ask("dip %d %r" % (node, key), expect_numbers([depth], 2e-9))

    for _ in range(400):
        node = rnd.randrange(1, 1 << 24)
        length = rnd.choice([rnd.uniform(30, 999), rnd.uniform(1000, 5000)])
        offsets = [0, length, rnd.uniform(0, 12), rnd.uniform(12, length - 12), length - rnd.uniform(0, 12)]
        for offset in offsets:
            expected = irregularity(node, length, offset, 2.4)
            probe.ask("irregularity %d %r %r 2.4" % (node, length, offset), expect_numbers(list(expected), 2e-9))
        # Full size from 12 m in: the faded value equals the unfaded one there.
        inside = rnd.uniform(12, length - 12)
        assert irregularity(node, length, inside, 2.4) == irregularity(node, length, inside, 2.4, faded=False)
        assert irregularity(node, length, 0, 2.4) == (0.0, 0.0, 0.0)
        assert irregularity(node, length, length, 2.4) == (0.0, 0.0, 0.0)
        probe.ask("irregularity %d %r 0 2.4" % (node, length), expect_numbers([0, 0, 0], 0))
        probe.ask("irregularity %d %r %r 2.4" % (node, length, length), expect_numbers([0, 0, 0], 0))

    failures = probe.run()
    print("%d requests, %d failures" % (len(probe.requests), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
