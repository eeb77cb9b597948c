#!/usr/bin/env python3
"""The brake pipe of a train and the built-in distributors written again from their
description, in plain Python, against `tarvelo-sim-probe --air`.

usage: air_model.py PROBE WORKDIR

A 20-car train (a 292 locomotive with its engine part, then freight 483s, carriage 292s and
305s) is run through a service application, a release and an emergency from an opened hose.
Every pressure must agree within 0.02 atm, and each car's first braking step within 2 steps.
"""
import math
import os
import subprocess
import sys

TOL = 0.02


class Car:
    def __init__(self, length, mass, kind, ratio, leak):
        self.length = length if length > 1 else 14.0
        self.mass = mass
        self.kind = {483: 0, 292: 1, 305: 2}[kind]
        self.ratio = ratio
        self.leak = leak
        self.v = self.length * 0.0008
        self.pipe = self.zr = self.tc = 0.0
        self.ref = self.last = 0.0
        self.braking = self.emergency = False
        self.delay = -1.0
        self.vent = 0.0
        self.plug = 0
        self.front_open = self.rear_open = False
        self.engine = None  # main reservoir volume in m3
        self.mr = 0.0


def mr_volume(v):
    if v <= 0:
        return 1.0
    return v * 0.001 if v > 100 else v * 0.0283


def distributor(c, h):
    load = 3 if c.mass > 60000 else 2 if c.mass > 35000 else 1
    tc_max = 3.8 if c.kind != 0 else {1: 1.5, 2: 3.0}.get(load, 3.8)
    v_zr = 0.078 if c.kind == 0 else 0.055
    v_tc = 0.008
    p0 = c.pipe
    f, e = (0.5, 0.35) if c.plug == 0 else (0.25, 0.16)

    def draw(d):
        c.tc += d
        c.zr = max(0.0, c.zr - d * v_tc / v_zr)

    if c.emergency:
        c.braking = True
        d = min((0.45 if c.kind == 0 else f) * h, tc_max - c.tc)
        if d > 0 and c.zr > c.tc:
            draw(d)
        return
    if p0 > c.zr and not (c.braking and c.kind == 1):
        q = (p0 - c.zr) * h / (45.0 if c.kind == 0 else 35.0)
        c.zr += q
        c.pipe = max(0.0, c.pipe - q * v_zr / c.v)
    # The probe's 305s have EP wiring but get no EP demand: they act as 292s.
    if c.kind == 0:
        if not c.braking:
            if p0 > c.ref:
                c.ref += (p0 - c.ref) * h / 60
            else:
                c.ref = max(p0, c.ref - 0.005 * h)
            if not c.ref - p0 >= 0.15:
                if c.tc > 0:
                    c.tc = max(0.0, c.tc - tc_max / 35 * h)
                return
            c.pipe = max(0.0, c.pipe - 0.12)
            c.braking = True
        dep = c.ref - p0
        t = min(dep * tc_max / 1.5, tc_max)
        if t > c.tc and c.zr > c.tc:
            draw(min(tc_max * 0.9 / 18 * h, t - c.tc))
        if p0 >= c.ref - 0.06:
            c.braking = False
        return
    if not c.braking:
        if c.zr > p0:
            c.zr -= min(h / 120, c.zr - p0)
        if not (c.zr - p0 >= 0.1 and p0 < 4.9):
            if c.tc > 0:
                c.tc = max(0.0, c.tc - e * h)
            return
        c.ref = c.zr
        c.braking = True
        c.pipe = max(0.0, c.pipe - 0.06)
    k = c.ratio if c.ratio > 0.5 else 3.0
    t = min((c.ref - p0) * k, tc_max)
    if t > c.tc and c.zr > c.tc:
        draw(min(f * h, t - c.tc))
    if p0 >= c.zr + 0.12:
        c.braking = False


def step(cars, joined, eq, emergency, dt=0.05):
    n = 30
    h = dt / n
    for _ in range(n):
        acc = [0.0] * len(cars)
        for j in range(len(cars) - 1):
            if joined[j]:
                f = (cars[j].pipe - cars[j + 1].pipe) * min(cars[j].v, cars[j + 1].v) * 200 * h
                acc[j] -= f
                acc[j + 1] += f
        for j, c in enumerate(cars):
            vent = c.v * 60 * c.pipe * h
            acc[j] -= vent * (c.front_open + c.rear_open)
            acc[j] -= c.v * c.leak * h
            if c.vent > 0:
                if c.kind == 0 or c.plug != 2:
                    acc[j] -= vent
                c.vent -= h
            if c.engine is not None and eq >= 0:
                if emergency:
                    acc[j] -= c.pipe * 0.05 * h
                else:
                    o = min(max((eq - c.pipe) * 0.4, -0.08), 0.15)
                    if o > 0:
                        o = min(o, max(0.0, c.mr - c.pipe) * 0.4)
                    need = (eq - c.pipe) * c.v
                    q = min(max(need, 0.0), o * h) if o > 0 else max(min(need, 0.0), o * h)
                    acc[j] += q
                    if q > 0:
                        c.mr = max(0.0, c.mr - q / c.engine)
        for j, c in enumerate(cars):
            c.pipe = max(0.0, c.pipe + acc[j] / c.v)
        for k, c in enumerate(cars):
            r = (c.pipe - c.last) / h
            c.last = c.pipe
            p = c.pipe
            e0 = c.emergency
            if c.delay >= 0:
                c.delay -= h
                if c.delay <= 0:
                    c.delay = -1.0
                    c.emergency = True
            if not c.emergency:
                if ((c.front_open or c.rear_open) and r <= -2.5) or (c.engine is not None and emergency):
                    c.emergency = True
            if c.emergency and c.vent > 0:
                w = c.length / 280
                for o, ok in ((k - 1, k > 0 and joined[k - 1]), (k + 1, k + 1 < len(cars) and joined[k])):
                    if ok and not cars[o].emergency and cars[o].delay < 0:
                        cars[o].delay = w
            was = c.emergency
            distributor(c, h)
            c.emergency = c.emergency or was
            if c.emergency:
                if not e0:
                    c.vent = 3.0
                if p > 3.5 and r > 0:
                    c.emergency = False


def main():
    probe, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    kinds = [292] + [483, 292, 305, 483] * 4 + [483, 292, 483]
    lines = []
    cars = []
    for i, kind in enumerate(kinds):
        length = 20.0 if i == 0 else 14.0 + (i % 3) * 5
        mass = 80000.0 if i == 0 else 30000.0 + 7000 * (i % 6)
        leak = 0.001 * (i % 2)
        lines.append(f"car {length} {mass} {kind} 2.5 {leak}")
        cars.append(Car(length, mass, kind, 2.5, leak))
        if i == 0:
            lines.append("loco 800 9")
            cars[0].engine = mr_volume(800)
            cars[0].mr = 9.0
    lines.append("init 5 5 0")
    lines.append("plug 5 1")
    lines.append("plug 9 2")
    phases = [(100, 4.4, 0), (300, 5.0, 0)]
    for n, e, em in phases:
        lines.append(f"steps {n} {e} {em}")
    lines.append("hose 19 rear")
    lines.append("steps 60 5.0 0")
    path = os.path.join(work, "train.air")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = subprocess.run([probe, "--air", path], capture_output=True, text=True, check=True).stdout.splitlines()

    for c in cars:
        c.pipe, c.zr, c.tc = 5.0, 5.0, 0.0
        c.ref = c.last = 5.0
    cars[5].plug = 1
    cars[9].plug = 2
    joined = [True] * (len(cars) - 1)
    runs = [(n, e, em, False) for n, e, em in phases] + [(60, 5.0, 0, True)]
    row = 0
    worst = 0.0
    first_model = [None] * len(cars)
    first_probe = [None] * len(cars)
    failures = []
    for n, e, em, open_hose in runs:
        if open_hose:
            cars[-1].rear_open = True
        for _ in range(n):
            step(cars, joined, e, bool(em))
            fields = out[row].split()
            row += 1
            for j, c in enumerate(cars):
                pipe, zr, tc, flag = (float(x) for x in fields[1 + 4 * j:5 + 4 * j])
                d = max(abs(pipe - c.pipe), abs(zr - c.zr), abs(tc - c.tc))
                worst = max(worst, d)
                if d > TOL:
                    failures.append(f"step {row} car {j}: probe {pipe} {zr} {tc}, model {c.pipe:.4f} {c.zr:.4f} {c.tc:.4f}")
                if first_probe[j] is None and int(flag) & 1:
                    first_probe[j] = row
                if first_model[j] is None and c.braking:
                    first_model[j] = row
    for j in range(len(cars)):
        a, b = first_probe[j], first_model[j]
        if (a is None) != (b is None) or (a is not None and abs(a - b) > 2):
            failures.append(f"car {j}: first braking step probe {a}, model {b}")
    if row != len(out):
        failures.append(f"{len(out)} lines, {row} expected")
    for f in failures[:20]:
        print(f)
    print(f"worst difference {worst:.5f} atm over {row} steps")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
