#!/usr/bin/env python3
"""The speed-recorder tape format written again from its description: a writer and a reader in
plain Python against the sim probe's --tape-write and --tape-read.

usage: tape_format.py PROBE WORKDIR

Checks that the probe writes byte for byte what this writer makes of random records (game times
outside the day included, names with characters files cannot carry), that the probe reads lines
of this writer and hand-made odd lines to the records this reader makes of them, and how a tape
is taken in while it grows: half lines wait for their end, a shrunk file is read again.
"""
import math
import os
import random
import struct
import subprocess
import sys

PSI = 14.69
# (member, kind): f float, d double, i int32, u16, u8, b bool.
MEMBERS = [
    ("speed", "f"), ("time", "i"), ("signal_code", "i"), ("signal_distance", "f"), ("brake_pipe", "f"),
    ("independent_cylinder", "f"), ("brake_cylinder", "f"), ("tile_x", "i"), ("tile_z", "i"), ("x", "f"),
    ("y", "f"), ("z", "f"), ("throttle", "i"), ("pantographs", "u8"), ("limit", "f"), ("sand", "f"),
    ("consumption", "f"), ("clock_hour", "u16"), ("clock_minute", "u16"), ("clock_second", "u16"),
    ("mass", "d"), ("cars", "i"), ("locomotives", "i"), ("length", "d"), ("engine_code", "u8"),
    ("season", "u8"), ("weather", "u8"), ("ep_brake", "b"), ("equalising_reservoir", "f"), ("kilometre", "f"),
]
LIMITS = {"i": (-2**31, 2**31 - 1), "u16": (0, 65535), "u8": (0, 255)}


def f32(v):
    if v > 3.4028234663852886e38:
        v = 3.4028234663852886e38
    if v < -3.4028234663852886e38:
        v = -3.4028234663852886e38
    return struct.unpack("<f", struct.pack("<f", v))[0]


def format_line(r):
    t = r["time"]
    if t < 0:
        t = -((-t) % 86400) + 86400  # C's remainder keeps the sign of the dividend
    elif t > 86400:
        t %= 86400
    fields = [
        "%0.3f" % r["speed"], "%i" % (t // 3600), "%i" % (t % 3600 // 60), "%i" % (t % 60),
        "%i" % r["signal_code"], "0", "%0.2f" % (r["brake_pipe"] * PSI),
        "%0.2f" % (r["independent_cylinder"] * PSI), " %0.2f" % (r["brake_cylinder"] * PSI),
        "  %0.3f" % r["signal_distance"], "%i" % r["signal_code"], "%0.2f" % r["x"], "  %0.2f" % r["y"],
        "%0.2f" % r["z"], "%i" % r["tile_x"], "%i" % r["tile_z"], "0", "0", "8", "%i" % r["throttle"], "1.00",
        "%i" % (r["pantographs"] & 1), "%i" % (r["pantographs"] >> 1 & 1), "5", "2", "0.00",
        "%0.3f" % r["limit"], "0", "   %0.2f" % r["sand"], "  %0.2f" % r["consumption"],
        "%i" % r["clock_hour"], "%i" % r["clock_minute"], "%i" % r["clock_second"], " %E" % r["mass"],
        "%i" % r["cars"], "%i" % r["locomotives"], "1", "  %E" % r["length"], "%i" % r["engine_code"],
        "%i" % r["season"], "%i" % r["weather"], "%i" % int(r["ep_brake"]), " 0.00", "-4663",
        "%0.3f" % r["limit"], "%0.3f" % (r["equalising_reservoir"] * PSI), "%0.3f" % r["kilometre"],
    ]
    assert len(fields) == 47
    return ("#".join(fields) + "\r\n").encode()


def number(text):
    text = text.strip(" \t")
    if text.startswith("+"):
        text = text[1:]
    if not text or text[0] in "+ \t" or text.lower().startswith(("0x", "-0x")):
        return None
    try:
        v = float(text)
    except ValueError:
        return None
    if not math.isfinite(v) or "_" in text or text.lower().lstrip("-") in ("inf", "nan", "infinity"):
        return None
    return v


def half_away(v):
    return math.floor(abs(v) + 0.5) * (1 if v >= 0 else -1)


def held(v, kind):
    lo, hi = LIMITS[kind]
    return max(lo, min(hi, int(v)))


def parse_line(line):
    line = line.rstrip("\r\n")
    parts = line.split("#")
    if len(parts) > 64 or len(parts) < 45:
        return None
    f = []
    for text in parts[:47]:
        v = number(text)
        if v is None:
            return None
        f.append(v)
    f += [0.0] * (47 - len(f))
    rnd = lambda v, kind="i": held(half_away(v), kind)
    pos = lambda v, kind="i": max(0, rnd(v, kind))
    return {
        "speed": f32(f[0]),
        "time": held(half_away(f[3]) + half_away(f[1]) * 3600 + half_away(f[2]) * 60, "i"),
        "signal_code": rnd(f[4]) if f[4] > 0 else 0, "signal_distance": f32(f[9]),
        "brake_pipe": f32(f[6] / PSI), "independent_cylinder": f32(f[7] / PSI), "brake_cylinder": f32(f[8] / PSI),
        "tile_x": rnd(f[14]), "tile_z": rnd(f[15]), "x": f32(f[11]), "y": f32(f[12]), "z": f32(f[13]),
        "throttle": pos(f[19]), "pantographs": (1 if f[21] != 0 else 0) + (2 if f[22] != 0 else 0),
        "limit": f32(f[26]), "sand": f32(f[28]), "consumption": f32(f[29]),
        "clock_hour": pos(f[30], "u16"), "clock_minute": pos(f[31], "u16"), "clock_second": pos(f[32], "u16"),
        "mass": f[33], "cars": pos(f[34]), "locomotives": pos(f[35]), "length": f[37],
        "engine_code": pos(f[38], "u8"), "season": pos(f[39], "u8"), "weather": pos(f[40], "u8"),
        "ep_brake": 1 if f[41] != 0 else 0,
        "equalising_reservoir": f32(f[45] / PSI) if len(parts) > 45 else 0.0,
        "kilometre": f32(f[46]) if len(parts) >= 47 else -1.0,
    }


def member_text(value, kind):
    if kind == "f":
        return "%.9g" % value
    if kind == "d":
        return "%.17g" % value
    return "%d" % value


def random_record(rng):
    r = {}
    for name, kind in MEMBERS:
        if kind == "f":
            r[name] = f32(rng.uniform(-50, 50) if rng.random() < 0.8 else rng.uniform(-1e6, 1e6))
        elif kind == "d":
            r[name] = rng.choice([rng.uniform(0, 5e6), rng.uniform(0, 1e-3), 0.0])
        elif kind == "b":
            r[name] = rng.randint(0, 1)
        else:
            lo, hi = LIMITS[kind]
            r[name] = rng.randint(lo, hi) if rng.random() < 0.3 else rng.randint(max(lo, -100), min(hi, 100))
    r["time"] = rng.choice([-1, 0, 86399, 86400, 90000, -86401, rng.randint(-10**6, 10**6)])
    return r


def fail(text):
    print(text)
    sys.exit(1)


def probe(exe, args, text):
    p = subprocess.run([exe] + args, input=text.encode(), capture_output=True, timeout=30)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def check_writer(exe, work, rng):
    records = [random_record(rng) for _ in range(300)]
    text = "".join(" ".join(repr(float(r[n])) if k in "fd" else str(r[n]) for n, k in MEMBERS) + "\n"
                   for r in records)
    code, out, err = probe(exe, ["--tape-write", work, "A/B:C*\"x\x01", "2026", "3", "9", "7", "5", "4"], text)
    if code != 0:
        fail("tape-write failed: %d %s" % (code, err))
    path = out.strip()
    want = os.path.join(work, "2026.03.09_07_05_04_A_B_C__x__trainlog_rts.txt")
    if path != want:
        fail("tape path %r, expected %r" % (path, want))
    got = open(path, "rb").read()
    expected = b"".join(format_line(r) for r in records)
    if got != expected:
        for a, b in zip(got.split(b"\n"), expected.split(b"\n")):
            if a != b:
                fail("written line differs:\n  probe  %r\n  python %r" % (a, b))
        fail("tape lengths differ")
    code, _, _ = probe(exe, ["--tape-write", os.path.join(work, "missing", "folder"), "x", "2026", "1", "1",
                             "0", "0", "0"], "")
    if code != 1:
        fail("a tape that cannot be opened gave exit %d" % code)
    code, _, _ = probe(exe, ["--tape-write", work, "x", "2026", "13", "1", "0", "0", "0"], "")
    if code == 0:
        fail("month 13 was taken")


ODD_LINES = [
    "#".join(["1"] * 45), "#".join(["2"] * 46), "#".join(["3"] * 64), "#".join(["4"] * 65), "#".join(["5"] * 44),
    "+12.5#" + "#".join(["0"] * 46), "12abc#" + "#".join(["0"] * 46), "inf#" + "#".join(["0"] * 46),
    " #" + "#".join(["0"] * 46), "#".join(["0"] * 14) + "#1e12#-1e12#" + "#".join(["0"] * 31),
    "#".join(["0"] * 30) + "#70000#-3#2.5#" + "#".join(["0"] * 14),
    "#".join(["0"] * 38) + "#300#-2.5#1.5#0.4#" + "#".join(["0"] * 5),
    "0#2.5#-0.5#0.5#" + "#".join(["7.5"] * 43), "1e400#" + "#".join(["0"] * 46),
    "0x10#" + "#".join(["0"] * 46), "\t-0.5 #" + "#".join(["0"] * 46) + "#junk#",
]


def check_reader(exe, work, rng):
    lines = [format_line(random_record(rng)).decode() for _ in range(200)]
    lines += [l + "\r\n" for l in ODD_LINES] + ["\r\n", "\n"]
    rng.shuffle(lines)
    path = os.path.join(work, "mixed.txt")
    with open(path, "wb") as f:
        f.write("".join(lines).encode())
    code, out, err = probe(exe, ["--tape-read", path], "\n")
    if code != 0:
        fail("tape-read failed: %s" % err)
    rows = out.splitlines()
    expected = [parse_line(l) for l in lines if l not in ("\r\n", "\n")]
    readable = [r for r in expected if r is not None]
    c, n, u, b = map(int, rows[0].split())
    if (c, n, u, b) != (1, len(readable), len(expected) - len(readable), os.path.getsize(path)):
        fail("read answer %r: %d readable, %d not" % (rows[0], len(readable), len(expected) - len(readable)))
    recs = [r for r in rows if r.startswith("rec ")]
    for got, want in zip(recs, readable):
        text = "rec " + " ".join(member_text(want[n], k) for n, k in MEMBERS)
        if got != text:
            fail("record differs:\n  probe  %s\n  python %s" % (got, text))


def check_growing(exe, work):
    path = os.path.join(work, "growing.txt")
    moving = dict((n, 0) for n, _ in MEMBERS)
    moving["speed"], moving["limit"], moving["kilometre"] = 5.0, 10.0, -1.0
    standing = dict(moving, speed=0.05)
    line_a, line_b = format_line(moving), format_line(standing)
    p = subprocess.Popen([exe, "--tape-read", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def read(expected):
        p.stdin.write(b"\n")
        p.stdin.flush()
        got = p.stdout.readline().decode().strip()
        if got != expected:
            fail("growing tape: %r, expected %r" % (got, expected))

    open(path, "wb").write(line_a + line_a[:20])
    read("1 1 0 %d" % len(line_a))
    read("0 1 0 %d" % len(line_a))
    open(path, "ab").write(line_a[20:] + line_b * 12)
    read("1 14 0 %d" % (len(line_a) * 2 + len(line_b) * 12))
    open(path, "wb").write(line_a)
    read("1 1 0 %d" % len(line_a))
    open(path, "ab").write(line_b * 12)
    read("1 13 0 %d" % (len(line_a) + len(line_b) * 12))
    p.stdin.close()
    rest = p.stdout.read().decode().splitlines()
    p.wait(timeout=10)
    summary = rest[-1]
    distance = 5.0
    for _ in range(12):
        distance += f32(0.05)
    want = "summary %.6f 13 %.6f %.6f stops 1:12 overspeeds" % (distance, 5, 0)
    if summary != want:
        fail("summary %r, expected %r" % (summary, want))


def main():
    exe, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    rng = random.Random(2405)
    check_writer(exe, work, rng)
    check_reader(exe, work, rng)
    check_growing(exe, work)
    print("tapes ok")


if __name__ == "__main__":
    main()
