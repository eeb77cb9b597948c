#!/usr/bin/env python3
"""The demo route's track as its generator lays it out, against the poses of the track network:
every 5 m of every vector node (and its end), within 1 mm and 1e-5 rad, facing both ways.

usage: demo_track_poses.py PROBE DEMO_FOLDER WORK_FOLDER

PROBE is tarvelo-sim-probe; DEMO_FOLDER holds make_demo_root.py and demo_gen; the demo root is
written under WORK_FOLDER and removed afterwards.
"""
import math
import os
import shutil
import subprocess
import sys

METRES = 1e-3
RADIANS = 1e-5
STEP = 5.0


def angle_gap(a, b):
    return abs((a - b + math.pi) % (2 * math.pi) - math.pi)


def section_under(layout_node, distance, sections):
    """The section that holds the distance; a boundary belongs to the later one, as the
    network's lookup takes the last section starting at or before it."""
    start = 0.0
    for k, sid in enumerate(layout_node.sections):
        start += sections.section_length(sid)
        if distance < start:
            return k
    return len(layout_node.sections) - 1


def expectations(layout, sections):
    """(request, expected pose fields, what it is) for every sample, forward and backward."""
    cases = []
    for index, node in sorted(layout.vectors.items()):
        samples = [STEP * k for k in range(int(node.length // STEP) + 1)]
        if samples[-1] < node.length:
            samples.append(node.length)
        for d in samples:
            p = node.at(d)
            k = section_under(node, d, sections)
            curved = 1 if sections.SECTIONS[node.sections[k]][1] else 0
            pitch = node.poses[k].pitch
            ahead = (p.x, p.y, p.z, p.heading, pitch, curved)
            behind = (p.x, p.y, p.z, p.heading + math.pi, -pitch, curved)
            cases.append(("pose %d %r" % (index, d), ahead, "node %d at %.3f m" % (index, d)))
            cases.append(("tpose %d %r 1" % (index, d), ahead, "node %d at %.3f m, facing on" % (index, d)))
            cases.append(("tpose %d %r 0" % (index, d), behind, "node %d at %.3f m, facing back" % (index, d)))
    return cases


def compare(expected, answer):
    fields = answer.split()
    if len(fields) != 8:
        return "answer %r" % answer
    tile_x, tile_z, x, y, z, heading, slope, curved = fields
    if (tile_x, tile_z) != ("0", "0"):
        return "tile %s %s" % (tile_x, tile_z)
    ex, ey, ez, eh, es, ec = expected
    gap = math.dist((float(x), float(y), float(z)), (ex, ey, ez))
    if gap > METRES:
        return "%.6f m from (%.6f %.6f %.6f): %s" % (gap, ex, ey, ez, answer)
    if angle_gap(float(heading), eh) > RADIANS:
        return "heading %s, expected %.7f" % (heading, eh)
    if abs(float(slope) - es) > RADIANS:
        return "slope %s, expected %.7f" % (slope, es)
    if int(curved) != ec:
        return "curved %s, expected %d" % (curved, ec)
    return None


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    probe, demo, work = argv[1:]
    sys.path.insert(0, demo)
    from demo_gen import layout as sections  # the generator's own geometry
    from demo_gen.route_files import ROUTE
    root = os.path.join(work, str(os.getpid()))
    shutil.rmtree(root, ignore_errors=True)
    try:
        subprocess.run([sys.executable, os.path.join(demo, "make_demo_root.py"), root], check=True)
        layout = sections.Layout()
        cases = expectations(layout, sections)
        # The grade: node 2 rises 1.5 m over the 300 m after its level start.
        grade = [("pose 2 %r" % d, None, "grade at %.0f m" % d) for d in (305.0, 450.0, 595.0)]
        requests = [c[0] for c in cases + grade]
        run = subprocess.run([probe, root, ROUTE], input="\n".join(requests) + "\n",
                             capture_output=True, text=True, timeout=60)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if run.returncode != 0:
        sys.stderr.write("probe failed (%d): %s" % (run.returncode, run.stderr))
        return 1
    answers = run.stdout.splitlines()
    if len(answers) != len(requests):
        sys.stderr.write("%d answers to %d requests\n" % (len(answers), len(requests)))
        return 1
    failures = []
    for (request, expected, what), answer in zip(cases, answers):
        problem = compare(expected, answer)
        if problem:
            failures.append("%s (%s): %s" % (what, request, problem))
    for (request, _, what), answer in zip(grade, answers[len(cases):]):
        fields = answer.split()
        if len(fields) != 8 or abs(float(fields[6]) - (-0.005)) > RADIANS:
            failures.append("%s: slope of %r is not -0.005" % (what, answer))
    for line in failures[:20]:
        sys.stderr.write(line + "\n")
    if failures:
        sys.stderr.write("%d of %d poses differ\n" % (len(failures), len(requests)))
        return 1
    print("%d poses agree" % len(requests))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
