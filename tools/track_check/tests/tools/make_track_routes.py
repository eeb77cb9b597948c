#!/usr/bin/env python3
"""Writes small installations for the track checker, straight from the file layouts, with the
report lines their figures must give.

usage: make_track_routes.py <root> [--long UNITS | --dynamic ROUTE | --dynamic-bad ROUTE]

With --long only one route LONG is written, for benchmarks: UNITS times a 1 km line, facing
points, two 500 m branches and trailing points (5 nodes and 2 km of track a unit). With --dynamic
only a route laid with dynamic track is written, under the given name; with --dynamic-bad the same
with the sections and Dyntrack objects that cannot be laid beside the others.

Text track files: SIMIS header, then bracketed blocks of whitespace-separated values. A track
database holds TrackNodes (vector nodes with TrVectorSections rows of 16 values: section, shape,
world tile x, z, world id, two flags, a spare, tile x, z, x, y, z, three angles; junctions with
TrJunctionNode (0 shape 0); end nodes) each with UiD and TrPins (in out, TrPin (node end)...),
and a TrItemTable. Binary shapes: records of u32 token, u32 length, u8 name length, UTF-16LE name,
payload. Expected lines go to <root>/expected/<route>.txt; a line starting with "!" must not occur.
"""
import math
import os
import struct
import sys

# The renderer fixtures' Mersenne Twister checks the checker's draws independently of the C++ library.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "renderer",
                                "tests", "tools"))
from make_route_fixtures import MT19937  # noqa: E402

NO_LINK = 4294967295
SECTIONS = {1: 100.0, 2: 0.1}                       # straight sections by id
SHAPES = {1: "Track100m.s", 40: "Points8.s", 41: "Points16.s", 42: "Missing.s"}


def fmt(v):
    if isinstance(v, float):
        t = ("%.6f" % v).rstrip("0").rstrip(".")
        return "0" if t in ("-0", "") else t
    return str(v)


def block(name, *values, children=()):
    head = name + " (" + "".join(" " + fmt(v) for v in values)
    return head + (" )\n" if not children else "\n" + "".join(children) + ")\n")


def header(kind):
    return "SIMISA@@@@@@@@@@JINX0" + kind + "______\r\n\r\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("ascii") if isinstance(data, str) else data)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Route:
    """Nodes in index order; vector nodes run along +z at x = lane from z = start."""

    def __init__(self, name):
        self.name, self.nodes, self.items, self.expected, self.paths = name, {}, [], [], {}
        self.track_objects = []  # (world id, x, z) on tile (0, 0)
        self.dyntracks = []  # (world id, dynamic track shape, pieces: (id, kind, a, b) or None for an unused slot)
        self.broken_paths = {}  # name: the text of a path file that holds no path
        self.own_tsection = None  # the text of the route's own tsection.dat

    def end(self, index, pin, z, x=0.0):
        self.nodes[index] = ("end", [pin], (x, z))

    def vector(self, index, pins, rows, items=()):
        self.nodes[index] = ("vector", pins, rows, list(items))

    def straight(self, index, pins, x, z0, count, section=1, items=()):
        rows, z = [], z0
        for k in range(count):
            rows.append((section, x, z))
            z += SECTIONS[section]
        self.vector(index, pins, rows, items)
        return z

    def junction(self, index, pins, shape, x=0.0, z=0.0):
        self.nodes[index] = ("junction", pins, shape, (x, z))

    def speed_item(self, node, distance, x, z, values):
        self.items.append((node, distance, x, z, values))
        return len(self.items) - 1

    def tdb(self):
        out = []
        for index in sorted(self.nodes):
            n = self.nodes[index]
            kind, pins = n[0], n[1]
            kids = []
            if kind == "end":
                x, z = n[2]
                kids += [block("TrEndNode", 0), block("UiD", 0, 0, 1000 + index, 0, 0, 0, x, 0.0, z, 0.0, 0.0, 0.0)]
            elif kind == "junction":
                x, z = n[3]
                kids += [block("TrJunctionNode", 0, n[2], 0),
                         block("UiD", 0, 0, 2000 + index, 0, 0, 0, x, 0.0, z, 0.0, 0.0, 0.0)]
            else:
                rows = []
                for k, row in enumerate(n[2]):
                    sid, x, z = row[:3]
                    world_id = row[3] if len(row) > 3 and row[3] is not None else 100 * index + k
                    heading, shape = (row[4], row[5]) if len(row) > 5 else (0.0, 1)
                    values = (sid, shape, 0, 0, world_id, 1, 1, 0, 0, 0, x, 0.0, z, 0.0, heading, 0.0)
                    rows.append(" ".join(fmt(v) for v in values) + "\n")
                vk = ["TrVectorSections ( %d\n%s)\n" % (len(rows), "".join(rows))]
                if n[3]:
                    vk.append(block("TrItemRefs", len(n[3]), children=[block("TrItemRef", i) for i in n[3]]))
                kids.append(block("TrVectorNode", children=vk))
            ins = 1
            kids.append(block("TrPins", ins, len(pins) - ins, children=[block("TrPin", a, b) for a, b in pins]))
            out.append(block("TrackNode", index, children=kids))
        table = []
        for i, (node, distance, x, z, values) in enumerate(self.items):
            table.append(block("SpeedPostItem", children=[
                block("TrItemId", i), block("TrItemSData", distance, "00000000"),
                block("TrItemRData", x, 0.0, z, 0, 0), block("TrItemPData", x, z, 0, 0),
                block("SpeedpostTrItemData", *values)]))
        body = [block("Serial", 1), block("TrackNodes", len(out), children=out),
                block("TrItemTable", len(table), children=table)]
        return header("T0t") + block("TrackDB", children=body)

    def write(self, root):
        folder = os.path.join(root, "ROUTES", self.name)
        write(os.path.join(folder, self.name + ".tdb"), self.tdb())
        if self.own_tsection is not None:
            write(os.path.join(folder, "tsection.dat"), self.own_tsection)
        if self.track_objects or self.dyntracks:
            objs = [block("TrackObj", children=[block("UiD", uid), block("SectionIdx", 1), block("FileName", "Track100m.s"),
                                                block("Position", x, 0.0, z), block("QDirection", 0, 0, 0, 1),
                                                block("StaticDetailLevel", 0)])
                    for uid, x, z in self.track_objects]
            objs += [dyntrack(uid, shape, pieces) for uid, shape, pieces in self.dyntracks]
            write(os.path.join(folder, "WORLD", "w+000000+000000.w"),
                  header("w0t") + block("Tr_Worldfile", children=objs))
        for name, points in self.paths.items():
            write(os.path.join(folder, "PATHS", name + ".pat"), path_file(name, points))
        for name, text in self.broken_paths.items():
            write(os.path.join(folder, "PATHS", name + ".pat"), text)
        write(os.path.join(root, "expected", self.name + ".txt"), "".join(line + "\n" for line in self.expected))


def dyntrack(uid, shape, pieces):
    """A Dyntrack as an editor writes it: five slots, the unused ones of the empty id."""
    slots = []
    for piece in pieces + [None] * (5 - len(pieces)):
        sid, kind, a, b = piece if piece else (NO_LINK, 0, 0, 0)
        slots.append("TrackSection ( SectionCurve ( %d ) %d %s %s )\n" % (kind, sid, fmt(a), fmt(b)))
    return ("Dyntrack (\n" + block("UiD", uid) + "TrackSections ( 5\n" + "".join(slots) + ")\n" +
            block("SectionIdx", shape) + block("Elevation", 0) + block("CollideFlags", 39) +
            block("Position", 0.0, 0.0, 0.0) + block("QDirection", 0, 0, 0, 1) + block("VDbId", 1) + ")\n")


def path_file(name, points):
    pdps = [block("TrackPDP", 0, 0, x, 0.0, z, 1, 1) for x, z in points]
    nodes = [block("TrPathNode", "00000000", i + 1 if i + 1 < len(points) else NO_LINK, NO_LINK, i)
             for i in range(len(points))]
    path = block("TrackPath", children=[block("TrPathName", '"%s"' % name), block("TrPathFlags", "00000000"),
                                        block("Name", '"%s"' % name), block("TrPathStart", '"a"'),
                                        block("TrPathEnd", '"b"'), block("TrPathNodes", len(nodes), children=nodes)])
    return header("P0t") + block("Serial", 1) + block("TrackPDPs", children=pdps) + path


def tsection():
    secs = [block("TrackSection", sid, children=[block("SectionSize", 1.435, length)])
            for sid, length in sorted(SECTIONS.items())]
    shapes = []
    for shid, name in sorted(SHAPES.items()):
        paths = [block("SectionIdx", 1, 0.0, 0.0, 0.0, 0.0, 1)]
        if shid >= 40:
            paths.append(block("SectionIdx", 1, 0.0, 0.0, 0.0, 0.0, 1))
        kids = [block("FileName", name), block("NumPaths", len(paths))] + paths
        shapes.append(block("TrackShape", shid, children=kids))
    return header("T0t") + block("TrackSections", len(secs), children=secs) + block("TrackShapes", len(shapes), children=shapes)


# Dynamic track: the route's own sections (kind, length or angle in radians, radius) and the
# shapes that hold them; the vector node runs over them in this order. 50004 and 50005 are pieces
# of no length, as editors leave them in unused slots.
DYNAMIC_SECTIONS = [(40000, 0, 400.0, 0.0), (50004, 0, 0.0, "5.19882e-43"), (40001, 1, -0.25, 400.0),
                    (40002, 1, 0.25, 600.0), (50005, 1, 0.0, 500.0), (40003, 0, 400.0, 0.0)]
DYNAMIC_SHAPES = {30000: [40000, 50004, 40001, 40002, 50005], 30001: [40003]}
# Entries an author's tool may leave behind, each left out with its line.
BAD_SECTIONS = ["TrackSection ( SectionCurve ( 1 ) 50006 0.1 -300 )\n",
                "TrackSection ( SectionCurve ( 0 ) 50007 nan 0 )\n",
                "TrackSection ( SectionCurve ( 0 ) 50008 -12 0 )\n",
                "TrackSection ( SectionCurve ( 1 ) 50009 0.2 inf )\n",
                "TrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\n"]
BAD_LINES = ["  data: tsection.dat: track section 50006: curve of radius -300 left out",
             "  data: tsection.dat: track section 50007: straight of length nan left out",
             "  data: tsection.dat: track section 50008: straight of length -12 left out",
             "  data: tsection.dat: track section 50009: curve of radius inf left out",
             "  data: tsection.dat: track section 4294967295: the empty id, left out",
             "  data: tsection.dat: dynamic track shape 30009: names missing section 49999, left out"]
# Dyntrack objects that cannot be laid, each left out with its line; the rest of the tile stays.
BAD_DYNTRACKS = [(7, 30000, [(40000, 0, 400.0, 0.0), (50007, 0, "nan", 0)]),
                 (8, 30001, []),
                 (9, 30001, [(50008, 0, -12.0, 0)])]
BAD_DYNTRACK_LINES = ["  data: w+000000+000000.w: Dyntrack UiD 7: track section 50007: straight of length nan; "
                      "object left out",
                      "  data: w+000000+000000.w: Dyntrack UiD 8: no track sections; object left out",
                      "  data: w+000000+000000.w: Dyntrack UiD 9: track section 50008: straight of length -12; "
                      "object left out"]


def walk(x, z, heading, kind, a, radius):
    """The end of a section laid from (x, z) facing heading (0 along +z, pi/2 along +x)."""
    if kind == 0:
        return x + math.sin(heading) * a, z + math.cos(heading) * a, heading
    along, side = radius * math.sin(abs(a)), radius * (1 - math.cos(a)) * (1 if a > 0 else -1)
    return (x + math.sin(heading) * along + math.cos(heading) * side,
            z + math.cos(heading) * along - math.sin(heading) * side, heading + a)


def dynamic_tsection(leave_out=(), bad=False):
    secs = ["TrackSection ( SectionCurve ( %d ) %d %s %s )\n" % (kind, sid, fmt(a), fmt(radius))
            for sid, kind, a, radius in DYNAMIC_SECTIONS if sid not in leave_out]
    paths = ["TrackPath ( %d %d %s )\n" % (shid, len(ids), " ".join(str(i) for i in ids))
             for shid, ids in sorted(DYNAMIC_SHAPES.items())]
    if bad:
        secs += BAD_SECTIONS
        paths.append("TrackPath ( 30009 2 40000 49999 )\n")
    return (header("T0t") + "TrackSections ( 50008\n" + "".join(secs) + ")\n" +
            "SectionIdx ( 30009\n" + "".join(paths) + ")\n")


def dynamic_route(name, leave_out=(), bad=False):
    """end 1 - vector 2 over the dynamic sections, walked from the origin - end 3; one path, and a
    Dyntrack object for each dynamic track shape."""
    r = Route(name)
    shape_of = {sid: shid for shid, ids in DYNAMIC_SHAPES.items() for sid in ids}
    rows, x, z, heading = [], 0.0, 0.0, 0.0
    for k, (sid, kind, a, radius) in enumerate(DYNAMIC_SECTIONS):
        rows.append((sid, x, z, None, heading, shape_of[sid]))
        x, z, heading = walk(x, z, heading, kind, a, radius)
    r.end(1, (2, 1), 0.0)
    r.vector(2, [(1, 1), (3, 0)], rows)
    r.end(3, (2, 0), z, x=x)
    r.own_tsection = dynamic_tsection(leave_out, bad)
    pieces = {sid: (sid, kind, a, radius) for sid, kind, a, radius in DYNAMIC_SECTIONS}
    r.dyntracks = [(5 + k, shid, [pieces[sid] for sid in ids]) for k, (shid, ids) in enumerate(sorted(DYNAMIC_SHAPES.items()))]
    if bad:
        r.dyntracks += BAD_DYNTRACKS
    r.paths[name + "_Through"] = [(0.0, 5.0), (x - math.sin(heading) * 5.0, z - math.cos(heading) * 5.0)]
    return r


def dynamic_track_line():
    """The Dyntrack line of the good objects: lengths as written, in single precision."""
    pieces = [p for shid, ids in DYNAMIC_SHAPES.items() for p in DYNAMIC_SECTIONS if p[0] in ids]
    laid = sum(f32(a) if kind == 0 else abs(f32(a)) * f32(radius) for _, kind, a, radius in pieces)
    empty = sum(1 for _, kind, a, radius in pieces if a == 0)
    return ("  Dyntrack: %d objects, %d pieces (%d of no length), %.3f m laid; 0 name no dynamic track shape, "
            "0 differ from theirs in length" % (len(DYNAMIC_SHAPES), len(pieces), empty, laid))


def fan_route():
    """Twelve sidings side by side, 0.15 m apart where they end at their buffers and splaying
    out from there, their ends staggered along the fan; a path along each from just past its
    buffer."""
    r = Route("FAN")
    for k in range(12):
        heading, x0, z0 = 0.002 * k, 0.15 * k, 0.37 * k
        ends = [(x0 + math.sin(heading) * 100.0 * j, z0 + math.cos(heading) * 100.0 * j) for j in range(3)]
        end_a, node, end_b = 1 + 3 * k, 2 + 3 * k, 3 + 3 * k
        r.end(end_a, (node, 1), ends[0][1], x=ends[0][0])
        r.vector(node, [(end_a, 1), (end_b, 0)], [(1, ends[j][0], ends[j][1], None, heading, 1) for j in range(2)])
        r.end(end_b, (node, 0), ends[2][1], x=ends[2][0])
        r.paths["Fan%02d" % k] = [(x0 + math.sin(heading) * along, z0 + math.cos(heading) * along) for along in (0.9, 150.0)]
    r.expected += ["FAN: 12 vector, 0 junction, 24 end nodes; ", "  paths: 12 of 12 resolve (12 legs, 0 junction passes)",
                   "!    Fan", "!  FAIL"]
    return r


# ---- binary shapes: matrices and one animation ----
TOKENS = dict(point=2, points=7, uv_point=8, uv_points=9, lod_controls=31, lod_control=32,
              distance_level_header=34, dlevel_selection=35, distance_levels=36, distance_level=37,
              sub_objects=38, sub_object=39, vertex=48, vertex_uvs=49, vertices=50, normals=5, vector=3, primitives=53, hierarchy=67, shape_header=70, prim_state_idx=56, indexed_trilist=60, vertex_idxs=63,
              normal_idxs=64, flags=62,
              slerp_rot=23, tcb_rot=24, controllers=25, anim_node=26, anim_nodes=27, animation=28,
              animations=29, matrix=65, matrices=66, shape=71)


def rec(token, payload=b"", name=""):
    content = bytes([len(name)]) + name.encode("utf-16-le") + payload
    return struct.pack("<II", TOKENS.get(token, token), len(content)) + content


def table(token, elements):
    return rec(token, struct.pack("<I", len(elements)) + b"".join(elements))


def switch_shape(frames, nodes):
    """nodes: (name, bound to a matrix, [(frame, (x, y, z, w))])."""
    matrices = [rec("matrix", struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), name=n)
                for n, bound, _ in nodes if bound]
    anim_nodes = []
    for name, _, keys in nodes:
        rot = rec("tcb_rot", struct.pack("<I", len(keys)) +
                  b"".join(rec("slerp_rot", struct.pack("<I4f", f, *q)) for f, q in keys))
        anim_nodes.append(rec("anim_node", rec("controllers", struct.pack("<I", 1) + rot), name=name))
    anim = rec("animation", struct.pack("<II", frames, 30) + table("anim_nodes", anim_nodes))
    # The least geometry a shape must have: a point, a UV and a distance level of one triangle.
    triangles = [rec("prim_state_idx", struct.pack("<I", 0)),
                 rec("indexed_trilist", rec("vertex_idxs", struct.pack("<4I", 3, 0, 0, 0)) +
                     rec("normal_idxs", struct.pack("<2I", 1, 0)) + rec("flags", struct.pack("<I", 0)))]
    vertex = rec("vertex", struct.pack("<5I", 0, 0, 0, 0xFFFFFFFF, 0) + rec("vertex_uvs", struct.pack("<2I", 1, 0)))
    level = rec("distance_level", rec("distance_level_header", rec("dlevel_selection", struct.pack("<f", 100)) +
                                      rec("hierarchy", struct.pack("<I", 0))) +
                table("sub_objects", [rec("sub_object", rec("shape_header", struct.pack("<I", 0)) +
                                          table("vertices", [vertex]) + table("primitives", triangles))]))
    geometry = (table("points", [rec("point", struct.pack("<3f", 0, 0, 0))]) +
                table("uv_points", [rec("uv_point", struct.pack("<2f", 0, 0))]) +
                table("normals", [rec("vector", struct.pack("<3f", 0, 1, 0))]) +
                rec("lod_controls", struct.pack("<I", 1) + rec("lod_control", rec("shape_header", struct.pack("<I", 0)) +
                                                               table("distance_levels", [level]))))
    body = geometry + table("matrices", [rec("matrix", struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), name="MAIN")] + matrices)
    body += table("animations", [anim])
    return b"SIMISA@@@@@@@@@@JINX0s1b______\r\n" + rec("shape", body)


def swing(turn):
    s = math.sin(turn / 2)
    return [(0, (0, 0, 0, 1)), (4, (0, s, 0, math.cos(turn / 2))), (8, (0, 0, 0, 1))]


def simple(name, length_sections):
    """end 1 - vector 2 (sections of 100 m) - end 3."""
    r = Route(name)
    r.end(1, (2, 1), 0.0)
    far = r.straight(2, [(1, 1), (3, 1)], 0.0, 0.0, length_sections)
    r.end(3, (2, 0), far)
    return r


def ride_figures(lengths, junction_at_one):
    """Rides over separate vector nodes between end nodes (lengths in candidate order)."""
    mt = MT19937(12345)
    driven, stops = 0.0, 0
    for _ in range(200):
        length = lengths[mt.next() % len(lengths)]
        mt.next()  # direction: a node between two ends rides the same either way
        driven += length / 2 + 39 * length
        stops += 40
        # The junction at node 1 has one pin: it takes no draw.
        assert junction_at_one
    return "  rides: 200 x 20 km requested, %.0f km driven, 0 junction passes, %d end stops" % (driven / 1000, stops)


def routes():
    out = []
    r = simple("PASS3", 3)
    r.expected += ["PASS3: 1 vector, 0 junction, 2 end nodes; 0 items (); 2 track sections, %d track shapes; " % len(SHAPES),
                   "  graph: 1 components (largest 3 nodes); 2 (node, direction) states explored, 0 revisits (cycles) handled",
                   "  joints: 4, median 0.0000 m, p95 0.0000 m, max 0.000 m",
                   "  rides: 200 x 20 km requested, %.0f km driven, 0 junction passes, 8000 end stops" % (200 * (150 + 39 * 300) / 1000),
                   "  look-ahead (20 km, next signal): 0 found, 0 ended by the loop guard",
                   "  switch shapes: 0 (0 not loadable)", "  paths: 0 of 0 resolve (0 legs, 0 junction passes)",
                   "!  FAIL", "!  speed posts"]
    out.append(r)

    # Two vector nodes end to end between end nodes.
    r = Route("GRAPH")
    r.end(1, (2, 1), 0.0)
    r.straight(2, [(1, 1), (3, 1)], 0.0, 0.0, 1)
    r.straight(3, [(2, 0), (4, 0)], 0.0, 100.0, 1)
    r.end(4, (3, 0), 200.0)
    r.expected += ["  graph: 1 components (largest 4 nodes); 4 (node, direction) states explored, 2 revisits (cycles) handled"]
    out.append(r)

    # Node 2's far pin leads past the node table and it names an item beyond the item table; end
    # node 3 names node 2, which does not answer; end node 4 names node 0, which holds no node.
    r = Route("DANGLE")
    r.end(1, (2, 1), 0.0)
    r.straight(2, [(1, 1), (9, 1)], 0.0, 0.0, 1, items=[99])
    r.end(3, (2, 0), 100.0)
    r.end(4, (0, 1), 500.0)
    r.expected += ["  data: 1 pins not answered by the linked node", "  data: 2 dangling pins (treated as track ends)",
                   "  data: node 2: unknown track item 99", "  data: node 2: pin to missing node 9",
                   "DANGLE: 1 vector, 0 junction, 3 end nodes; 0 items (); ",
                   "  graph: 2 components (largest 3 nodes); 2 (node, direction) states explored, 0 revisits (cycles) handled"]
    out.append(r)

    # One dangling pin and nothing else wrong: the pin is counted as a track end and the run passes.
    r = Route("ONEPIN")
    r.end(1, (2, 1), 0.0)
    r.straight(2, [(1, 1), (3, 1)], 0.0, 0.0, 2)
    r.expected += ["ONEPIN: 1 vector, 0 junction, 1 end nodes; 0 items (); ",
                   "  data: node 2: pin to missing node 3", "  data: 1 dangling pins (treated as track ends)",
                   "!  data: 1 pins not answered", "!  FAIL", "track check: all strict checks passed"]
    out.append(r)

    # Four sections, each start shifted sideways by the gap against the last one's end: three
    # section joints of that gap and two pin joints of none, so the median (entry 5 / 2 = 2,
    # largest first) is the gap. Starts are stored as 32-bit floats; near 2 m a gap of 0.05 m
    # stays at or below 0.05 m.
    for name, gap in (("GAPFAIL", 0.0501), ("GAPPASS", 0.05)):
        r = Route(name)
        xs = [2.0 if k % 2 == 0 else 2.0 - gap for k in range(4)]
        rows = [(1, xs[k], 100.0 * k) for k in range(4)]
        r.end(1, (2, 1), 0.0, x=xs[0])
        r.vector(2, [(1, 1), (3, 0)], rows)
        r.end(3, (2, 0), 400.0, x=xs[-1])
        gaps = sorted([abs(f32(xs[k + 1]) - f32(xs[k])) for k in range(3)] + [0.0, 0.0], reverse=True)
        r.expected.append("  joints: 5, median %.4f m, p95 %.4f m, max %.3f m" % (gaps[2], gaps[0], gaps[0]))
        failing = gaps[2] > 0.05
        assert failing == (name == "GAPFAIL"), (name, gaps)
        r.expected.append(("" if failing else "!") + "  FAIL %s: median joint gap above 5 cm" % name)
        out.append(r)

    # The database lists the middle section first: the joints open by 100 m and more.
    r = Route("ORDER")
    r.end(1, (2, 1), 0.0)
    r.vector(2, [(1, 1), (3, 0)], [(1, 0.0, 100.0), (1, 0.0, 0.0), (1, 0.0, 200.0)])
    r.end(3, (2, 0), 300.0)
    r.expected += ["  FAIL ORDER: median joint gap above 5 cm", "!  FAIL ORDER: 2 vector node passes"]
    out.append(r)

    # A short section among long ones passes; the count of sections is not reached otherwise.
    r = Route("SHORT")
    r.end(1, (2, 1), 0.0)
    r.vector(2, [(1, 1), (3, 0)], [(1, 0.0, 0.0), (2, 0.0, 100.0), (1, 0.0, 100.1)])
    r.end(3, (2, 0), 200.1)
    r.expected += ["!  FAIL SHORT: "]
    out.append(r)

    # Rides over two separate nodes of 200 m and 300 m; node 1 is a junction with a single pin.
    r = Route("RIDES")
    r.junction(1, [(6, 1)], 40)
    r.end(6, (1, 1), 0.0, x=500.0)
    r.end(2, (3, 1), 0.0)
    r.straight(3, [(2, 1), (4, 0)], 0.0, 0.0, 2)
    r.end(4, (3, 0), 200.0)
    r.straight(5, [(7, 1), (8, 0)], 50.0, 0.0, 3)
    r.end(7, (5, 1), 0.0, x=50.0)
    r.end(8, (5, 0), 300.0, x=50.0)
    r.expected += [ride_figures([200.0, 300.0], True)]
    out.append(r)

    # Track objects: 500 is carried by sections 0 and 2 (the nearer end counts), 501 by section 1,
    # 999 by none (it does not count).
    r = Route("OBJECTS")
    r.end(1, (2, 1), 0.0)
    r.vector(2, [(1, 1), (3, 0)], [(1, 0.0, 0.0, 500), (1, 0.0, 100.0, 501), (1, 0.0, 200.0, 500)])
    r.end(3, (2, 0), 300.0)
    r.track_objects = [(500, 0.0, 240.0), (501, 3.0, 100.0), (999, 0.0, 50.0)]
    d = sorted([min(240.0, 140.0, 40.0, 60.0), 3.0])
    r.expected.append("  TrackObj agreement: 2 objects, nearest section end median %.4f m, p95 %.3f m, max %.2f m" %
                      (d[1], d[2 * 95 // 100], d[-1]))
    out.append(r)
    r = simple("NOWORLD", 1)
    r.expected.append("!  TrackObj agreement")
    out.append(r)

    # Paths on a straight 300 m node: 8 that resolve, 2 with a single point.
    r = simple("PATHS10", 3)
    for k in range(8):
        r.paths["good%d" % k] = [(0.0, 20.0 + k), (0.0, 250.0 - k)]
    r.paths["bad0"] = [(0.0, 50.0)]
    r.paths["bad1"] = [(0.0, 60.0)]
    r.expected += ["  paths: 8 of 10 resolve (8 legs, 0 junction passes)"]
    out.append(r)
    # Twelve that do not resolve and a file that holds no path: eight lines, then the count of the
    # rest.
    r = simple("PATHS12", 3)
    for k in range(12):
        r.paths["bad%02d" % k] = [(0.0, 10.0 + k)]
    r.broken_paths["bad_file"] = header("P0t") + block("Serial", 1)
    r.expected += ["  paths: 0 of 12 resolve (0 legs, 0 junction passes)", "    and 5 more"]
    out.append(r)

    # Switch shapes: two junctions share the 8-frame shape, one has a 16-frame shape, one a missing
    # file. Each junction sits on its own short line.
    r = Route("SWITCHES")
    index = 1
    for shape in (40, 40, 41, 42):
        r.junction(index, [(index + 1, 1), (index + 2, 1), (index + 3, 1)], shape, x=index * 10.0)
        for k in range(1, 4):
            r.end(index + k, (index, 0), 0.0, x=index * 10.0)
        index += 4
    r.expected += ["  switch shapes: 3 (1 not loadable)", "    1 x 16 frames, 1 animated nodes, unbound nodes",
                   "    1 x 8 frames, 2 animated nodes, last key = first"]
    out.append(r)

    out.append(speed_route())
    out.append(fan_route())

    # Dynamic track from the route's own file, pieces of no length among its sections and in its
    # Dyntrack objects: every section known, every joint closed, nothing left out.
    r = dynamic_route("DYN")
    r.expected += ["DYN: 1 vector, 0 junction, 2 end nodes; 0 items (); 8 track sections, ",
                   "  joints: 7, median 0.0000 m", "  paths: 1 of 1 resolve (1 legs, 0 junction passes)",
                   dynamic_track_line(), "!  data:", "!  FAIL"]
    out.append(r)
    # The same with entries that cannot be laid: each is left out with its line, the rest is kept.
    r = dynamic_route("DYNBAD", bad=True)
    r.expected += BAD_LINES + BAD_DYNTRACK_LINES + [
        "DYNBAD: 1 vector, 0 junction, 2 end nodes; 0 items (); 8 track sections, ",
        "  joints: 7, median 0.0000 m", "  paths: 1 of 1 resolve (1 legs, 0 junction passes)",
        dynamic_track_line(), "!  data: node", "!  FAIL"]
    out.append(r)
    # The same with one section left out of the file: it is unknown, and the check fails.
    r = dynamic_route("DYNGAP", leave_out=(40002,))
    r.expected += ["  data: node 2: unknown track section 40002",
                   "  data: tsection.dat: dynamic track shape 30000: names missing section 40002, left out",
                   "  FAIL DYNGAP: 1 vector sections name an unknown track section"]
    out.append(r)
    return out


def speed_route():
    """Warning boards for 60 km/h with a limit 800 m ahead of 60, 61.2 and 60.9 km/h; a
    restriction end with limits 30 m and 400 m ahead. Each on its own 2000 m node."""
    r = Route("POSTS")
    angle = 0.3
    posts = []  # (node, offset, kind, kph, angle)
    plan = [("warning", 60.0, "limit", 60.0), ("warning", 60.0, "limit", 61.2), ("warning", 60.0, "limit", 60.9)]
    node = 2
    for lane, (wk, wn, lk, lkph) in enumerate(plan):
        posts.append((node, 500.0, "warning", wn, angle))
        posts.append((node, 1300.0, "limit", lkph, angle))
        node += 3
    posts.append((node, 500.0, "end", 0.0, angle))
    posts.append((node, 530.0, "limit", 80.0, angle))
    posts.append((node, 900.0, "limit", 80.0, angle + math.pi))
    by_node = {}
    for i, (n, offset, kind, kph, a) in enumerate(posts):
        x = 100.0 * (n // 3)
        values = {"warning": (1, kph, a), "limit": (2, kph, a), "end": (3, a)}[kind]
        r.speed_item(n, offset, x, offset, values)
        by_node.setdefault(n, []).append(i)
    for n in range(2, node + 1, 3):
        x = 100.0 * (n // 3)
        r.end(n - 1, (n, 1), 0.0, x=x)
        r.straight(n, [(n - 1, 1), (n + 1, 0)], x, 0.0, 20, items=by_node[n])
        r.end(n + 1, (n, 0), 2000.0, x=x)

    # The check's figures, worked out for straight nodes heading 0.
    names = ["angle", "angle+pi", "pi/2-angle", "3pi/2-angle (used)"]
    entries = []
    for reading in range(4):
        def faces_back(a):
            a = f32(a)
            if reading >= 2:
                a = math.pi / 2 - a
            if reading % 2:
                a += math.pi
            return math.cos(a) < 0
        A = B = C = D = 0
        for i, (n, offset, kind, kph, a) in enumerate(posts):
            if kind == "warning":
                fwd = [p for p in posts if p[0] == n and p[1] > offset and p[2] == "limit"
                       and abs(f32(f32(f32(p[3]) * f32(0.2777778)) * f32(3.6)) - kph) <= 1]
                if not fwd:
                    continue
                if faces_back(a):
                    A += 1
                else:
                    B += 1
            elif kind == "end":
                back = faces_back(a)
                ahead = sorted((p for p in posts if p[0] == n and p[2] == "limit" and
                                ((p[1] - offset) if not back else (offset - p[1])) >= 50), key=lambda p: abs(p[1] - offset))
                if ahead:
                    if faces_back(ahead[0][4]) == back:
                        C += 1
                    else:
                        D += 1
        entries.append("%s %d/%d, %d/%d" % (names[reading], A, A + B, C, C + D))
    r.expected.append("  speed posts: %d; agreeing (warning boards, restriction ends) by reading: %s" % (len(posts), "; ".join(entries)))
    return r


def long_route(units):
    r = Route("LONG")
    r.end(1, (2, 1), 0.0)
    z = 0.0
    for u in range(units):
        m, f, s, l, t = (2 + 5 * u + k for k in range(5))
        r.straight(m, [(1 if u == 0 else m - 1, 1), (f, 1)], 0.0, z, 10)
        r.junction(f, [(m, 0), (s, 1), (l, 1)], 40, z=z + 1000.0)
        r.straight(s, [(f, 0), (t, 0)], 0.0, z + 1000.0, 5)
        r.straight(l, [(f, 0), (t, 0)], 0.0, z + 1000.0, 5)
        r.junction(t, [(t + 1, 1), (s, 0), (l, 0)], 40, z=z + 1500.0)
        z += 1500.0
    r.end(2 + 5 * units, (1 + 5 * units, 1), z)
    return r


def main():
    root = sys.argv[1]
    if len(sys.argv) > 3 and sys.argv[2] in ("--dynamic", "--dynamic-bad"):
        # Only the dynamic-track route, into an installation that has its own GLOBAL folder.
        dynamic_route(sys.argv[3], bad=sys.argv[2] == "--dynamic-bad").write(root)
        return
    if len(sys.argv) > 3 and sys.argv[2] == "--long":
        write(os.path.join(root, "GLOBAL", "tsection.dat"), tsection())
        long_route(int(sys.argv[3])).write(root)
        return
    mt = MT19937(5489)
    for _ in range(9999):
        mt.next()
    assert mt.next() == 4123659995
    write(os.path.join(root, "GLOBAL", "tsection.dat"), tsection())
    shapes = os.path.join(root, "GLOBAL", "SHAPES")
    write(os.path.join(shapes, "Points8.s"), switch_shape(8, [("BLADE1", True, swing(0.02)), ("BLADE2", True, swing(-0.02))]))
    write(os.path.join(shapes, "Points16.s"), switch_shape(16, [("LOOSE", False, swing(0.02)[:2])]))
    for r in routes():
        r.write(root)


if __name__ == "__main__":
    main()
