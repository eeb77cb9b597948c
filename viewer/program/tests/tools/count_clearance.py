#!/usr/bin/env python3
"""Counts the forest clearance pieces of a route from its files, on its own reading of them.

usage: count_clearance.py ROOT ROUTE_FOLDER_NAME

Reads ROOT/GLOBAL/tsection.dat (and the route's own tsection.dat), the route's .tdb and the road
database that the route would use: <route>.rdb, else the first file, by sorted name, that ends
in .rdb. Prints the number of pieces: one per straight section, one per started 4 m of a curved
or skewed one (at most 4096), none for an unknown section or one of length 0 or less.
"""
import math
import os
import struct
import sys


def tokens(text):
    at, n = 0, len(text)
    while at < n:
        c = text[at]
        if c.isspace():
            at += 1
        elif c in "()":
            yield c
            at += 1
        elif c == '"':
            end = text.find('"', at + 1)
            end = n if end < 0 else end
            yield text[at + 1:end]
            at = end + 1
        else:
            start = at
            while at < n and not text[at].isspace() and text[at] not in '()"':
                at += 1
            yield text[start:at]


def tree(text):
    """[(name, [values], [children])] for every block; raises ValueError on a broken bracket."""
    if text.startswith("SIMISA"):
        text = text[text.find("\n") + 1:]
    stack = [("", [], [])]
    last = None
    for t in tokens(text):
        if t == "(":
            if last is None:
                raise ValueError("bracket without a name")
            top = stack[-1]
            top[1].pop()
            stack.append((last, [], []))
            top[2].append(stack[-1])
            last = None
        elif t == ")":
            if len(stack) == 1:
                raise ValueError("bracket closed twice")
            stack.pop()
            last = None
        else:
            stack[-1][1].append(t)
            last = t
    if len(stack) != 1:
        raise ValueError("bracket left open")
    return stack[0][2]


def find(blocks, name):
    return [b for b in blocks if b[0].lower() == name.lower()]


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    return data.decode("utf-8", "replace")


def sections_of(path, into):
    if not os.path.isfile(path):
        return
    for top in find(tree(read_text(path)), "TrackSections"):
        for s in find(top[2], "TrackSection"):
            sid = int(s[1][0])
            length, curved, skew = 0.0, False, False
            for kid in s[2]:
                name = kid[0].lower()
                if name == "sectionsize":
                    if not curved:
                        length = float(kid[1][1])
                elif name == "sectioncurve":
                    radius, angle = float(kid[1][0]), float(kid[1][1])
                    f32 = lambda v: struct.unpack("f", struct.pack("f", v))[0]
                    length = f32(f32(f32(abs(angle) * f32(3.1415927)) / 180.0) * radius)
                    curved = True
                elif name == "sectionskew":
                    skew = True
            into[sid] = (length, curved or skew)


def pieces(database_text, sections):
    count = 0
    for db in find(tree(database_text), "TrackDB"):
        for nodes in find(db[2], "TrackNodes"):
            for node in find(nodes[2], "TrackNode"):
                for vector in find(node[2], "TrVectorNode"):
                    for rows in find(vector[2], "TrVectorSections"):
                        values = rows[1][1:]
                        for k in range(0, len(values) - 15, 16):
                            sid = int(values[k])
                            if sid not in sections:
                                continue
                            length, bent = sections[sid]
                            if not length > 0:
                                continue
                            count += min(4096, max(1, math.ceil(length * 0.25))) if bent else 1
    return count


def main():
    root, name = sys.argv[1], sys.argv[2]
    route = os.path.join(root, "ROUTES", name)
    sections = {}
    sections_of(os.path.join(root, "GLOBAL", "tsection.dat"), sections)
    sections_of(os.path.join(route, "tsection.dat"), sections)
    files = sorted(os.listdir(route))
    total = 0
    tdb = [f for f in files if f.lower() == name.lower() + ".tdb"]
    if tdb:
        total += pieces(read_text(os.path.join(route, tdb[0])), sections)
    own = [f for f in files if f.lower() == name.lower() + ".rdb" and os.path.isfile(os.path.join(route, f))]
    others = [f for f in files if f.lower().endswith(".rdb") and len(f) > 4 and os.path.isfile(os.path.join(route, f))]
    chosen = own or others[:1]
    if chosen:
        try:
            total += pieces(read_text(os.path.join(route, chosen[0])), sections)
        except (ValueError, IndexError):
            pass  # a road database that does not read adds nothing
    print(total)


main()
