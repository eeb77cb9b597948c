#!/usr/bin/env python3
"""Route search against a plain Dijkstra of its own: a random network of vector nodes joined by
three-way junctions is written as a route (tsection.dat and a track database), and the sim
probe's answers to `route` requests between random places are compared with this search's.

usage: route_model.py PROBE WORK_FOLDER [PAIRS]

Costs are metres plus 100 m for every facing junction taken off its main branch (branch 0);
the answer is the true length of the cheapest way and its legs.
"""
import heapq
import os
import random
import shutil
import subprocess
import sys

PENALTY = 100.0
AHEAD = 1e-6


def block(name, *values, children=()):
    head = name + " (" + "".join(" " + str(v) for v in values)
    if not children:
        return head + " )\n"
    return head + "\n" + "".join(children) + ")\n"


def header():
    return "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\n"


class Network:
    """Vector nodes 1..V with random lengths; their ends grouped by threes into junctions
    (trunk, branch 0, branch 1); ends left over get end nodes."""

    def __init__(self, rng, vectors):
        self.length = {v: round(rng.uniform(20.0, 800.0), 4) for v in range(1, vectors + 1)}
        ends = [(v, e) for v in self.length for e in (0, 1)]  # e 0: the node's start, 1: its end
        rng.shuffle(ends)
        self.pins = {v: [None, None] for v in self.length}  # vector pins: (node, end)
        self.junctions = {}  # index: [trunk, branch 0, branch 1], each (vector, its end)
        self.ends = {}
        index = vectors + 1
        while len(ends) >= 3:
            group = [ends.pop() for _ in range(3)]
            self.junctions[index] = group
            for k, (v, e) in enumerate(group):
                # A pin's second value is 1 when it enters the node at its start (the trunk).
                self.pins[v][e] = (index, 1 if k == 0 else 0)
            index += 1
        for v, e in ends:
            self.ends[index] = (v, e)
            self.pins[v][e] = (index, 1)
            index += 1

    def write(self, root):
        sections = [block("TrackSection", v, children=[block("SectionSize", 1.435, length)])
                    for v, length in self.length.items()]
        shapes = [block("TrackShape", 1, children=[block("FileName", "j.s"), block("NumPaths", 2),
                                                   block("MainRoute", 0)])]
        tsection = header() + block("TrackSections", len(sections), children=sections) + \
            block("TrackShapes", len(shapes), children=shapes)
        nodes = []
        uid = block("UiD", *([0] * 12))

        def pin_block(pins):
            return [block("TrPin", n, e) for n, e in pins]

        for v, length in self.length.items():
            row = " ".join(str(x) for x in (v, v, 0, 0, v, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0))
            vector = block("TrVectorNode", children=["TrVectorSections ( 1\n" + row + "\n)\n"])
            nodes.append(block("TrackNode", v, children=[vector, block("TrPins", 1, 1, children=pin_block(
                [self.vector_pin(v, 0), self.vector_pin(v, 1)]))]))
        for j, group in self.junctions.items():
            pins = [(v, 1 if e == 0 else 0) for v, e in group]  # enters the vector at that end
            nodes.append(block("TrackNode", j, children=[block("TrJunctionNode", 0, 1, 0), uid,
                                                         block("TrPins", 1, 2, children=pin_block(pins))]))
        for n, (v, e) in self.ends.items():
            nodes.append(block("TrackNode", n, children=[block("TrEndNode", 0), uid, block(
                "TrPins", 1, 0, children=pin_block([(v, 1 if e == 0 else 0)]))]))
        tdb = header() + block("TrackDB", children=[block("Serial", 1),
                                                     block("TrackNodes", len(nodes), children=nodes)])
        for path, text in ((os.path.join(root, "GLOBAL", "tsection.dat"), tsection),
                           (os.path.join(root, "ROUTES", "Rand", "rand.tdb"), tdb)):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(text.replace("\n", "\r\n").encode("ascii"))

    def vector_pin(self, v, e):
        return self.pins[v][e]

    def moves(self, v, forward):
        """(vector, forward, penalty) reachable from the end of v ahead."""
        node, mark = self.pins[v][1 if forward else 0]
        group = self.junctions.get(node)
        if group is None:
            return []
        if mark == 1:  # entered at the trunk: either branch
            return [(w, e == 0, PENALTY if k == 1 else 0.0) for k, (w, e) in enumerate(group[1:])]
        w, e = group[0]
        return [(w, e == 0, 0.0)]


def search(net, start, offset, forward, target, target_offset):
    best = None  # (cost, length, legs)
    if start == target and (target_offset >= offset - AHEAD if forward else target_offset <= offset + AHEAD):
        d = abs(target_offset - offset)
        best = (d, d, [(start, forward)])
    first = net.length[start] - offset if forward else offset
    queue = []
    for w, f, p in net.moves(start, forward):
        heapq.heappush(queue, (first + p, first, w, f, ((start, forward),)))
    settled = set()
    while queue:
        cost, length, v, f, legs = heapq.heappop(queue)
        if (v, f) in settled:
            continue
        settled.add((v, f))
        legs = legs + ((v, f),)
        if v == target:
            left = target_offset if f else net.length[v] - target_offset
            if left >= -AHEAD and (best is None or cost + left < best[0]):
                best = (cost + max(0.0, left), length + abs(left), list(legs))
        through = net.length[v]
        for w, g, p in net.moves(v, f):
            heapq.heappush(queue, (cost + through + p, length + through, w, g, legs))
    return best


def walk_cost(net, start, offset, forward, target, target_offset, legs):
    """(length, cost) of the way the legs name, or None when it is no way between the places."""
    if not legs or legs[0] != (start, forward) or legs[-1][0] != target:
        return None
    if len(legs) == 1:
        ahead = target_offset - offset if forward else offset - target_offset
        return (abs(ahead), abs(ahead)) if ahead >= -AHEAD else None
    length = net.length[start] - offset if forward else offset
    penalty = 0.0
    for k in range(1, len(legs)):
        options = [p for w, g, p in net.moves(*legs[k - 1]) if (w, g) == legs[k]]
        if not options:
            return None
        penalty += min(options)
        if 0 < k < len(legs) - 1:
            length += net.length[legs[k][0]]
    last, f = legs[-1]
    length += target_offset if f else net.length[last] - target_offset
    return length, length + penalty


def main(argv):
    probe, work = argv[1], argv[2]
    pairs = int(argv[3]) if len(argv) > 3 else 300
    rng = random.Random(23)
    net = Network(rng, 400)
    shutil.rmtree(work, ignore_errors=True)
    net.write(work)
    requests, expected = [], []
    for _ in range(pairs):
        a, b = rng.choice(list(net.length)), rng.choice(list(net.length))
        if rng.random() < 0.1:
            b = a
        oa = round(rng.uniform(0, net.length[a]), 3)
        ob = round(rng.uniform(0, net.length[b]), 3)
        forward = rng.random() < 0.5
        requests.append("route %d %.3f %s %d %.3f" % (a, oa, "F" if forward else "B", b, ob))
        expected.append(search(net, a, oa, forward, b, ob))
    # Malformed requests first: each still gets its one line.
    malformed = [("route 1 0 X 2 0", "error bad field in route"), ("route 1 0 F", "error route takes 5 fields"),
                 ("route 1 zero F 2 0", "error bad field in route"), ("route 0 0 F 2 0", "none")]
    requests = [r for r, _ in malformed] + requests
    expected = [None] * len(malformed) + expected
    answer = subprocess.run([probe, work, "Rand"], input="\n".join(requests) + "\n", capture_output=True,
                            text=True, timeout=60)
    if answer.returncode != 0:
        print("probe failed:", answer.returncode, answer.stderr)
        return 1
    lines = answer.stdout.splitlines()
    failures, found = 0, 0
    for (request, want), got in zip(malformed, lines):
        if got != want:
            failures += 1
            print("mismatch:", request, "| probe:", got, "| wanted:", want)
    requests, expected, lines = requests[len(malformed):], expected[len(malformed):], lines[len(malformed):]
    for request, want, got in zip(requests, expected, lines):
        if want is None:
            ok = got == "none"
        else:
            fields = got.split()
            # Of ways of equal cost either may come back: check the probe's own way instead.
            _, a, oa, facing, b, ob = request.split()
            legs = [(int(w[:-1]), w[-1] == "+") for w in fields[1:]]
            walked = walk_cost(net, int(a), float(oa), facing == "F", int(b), float(ob), legs)
            ok = (len(fields) > 1 and walked is not None and abs(float(fields[0]) - walked[0]) < 1e-3 and
                  abs(walked[1] - want[0]) < 1e-3)
            found += 1
        if not ok:
            failures += 1
            if failures <= 10:
                print("mismatch:", request, "| probe:", got, "| model:", want)
    if len(lines) != len(requests):  # counted without the malformed ones
        print("answers:", len(lines), "of", len(requests))
        failures += 1
    print("%d pairs, %d with a way, %d mismatches" % (len(requests), found, failures))
    shutil.rmtree(work, ignore_errors=True)
    return 1 if failures or found < len(requests) // 3 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
