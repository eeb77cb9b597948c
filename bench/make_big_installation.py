#!/usr/bin/env python3
"""Writes an installation at the scale of a real route, for timing the content readers: a track
database of 1500 vector and 800 junction nodes (and 600 end nodes), a tsection.dat of 2300 track
sections, 220 world tiles of 100 objects each, 600 shapes and 800 ACE textures.

usage: make_big_installation.py OUT_FOLDER

The track is 200 straight lines running north, one on each of 200 tiles, each a row of passing
loops and sidings; 20 more tiles hold scenery only. Everything is made here, with the demo's
writers.
"""
import math
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "demo"))

from demo_gen import ace, environments, route_files, shape, terrain  # noqa: E402
from demo_gen.simis import block, fmt, header, write  # noqa: E402
from demo_gen.track import NO_LINK, quaternion, tsection_dat  # noqa: E402

ROUTE = "Big"
TILES_X, TILES_Z = 20, 11  # 220 world tiles; the last row has no track
CHAINS = 200
OBJECTS_PER_TILE = 100
SHAPE_COUNT = 600
ACE_COUNT = 800  # one of them the track's, in GLOBAL/TEXTURES
SECTION_COUNT = 2300

RADIUS, TURN = 300.0, 7.0
THROW = RADIUS * math.sin(math.radians(TURN))
OFFSET = RADIUS * (1 - math.cos(math.radians(TURN)))
CURVE = RADIUS * math.radians(TURN)

# Section ids: (length, radius, angle); the rest of the 2300 are straight fillers no node uses.
SECTIONS = {1: (100.0, 0.0, 0.0), 2: (THROW, 0.0, 0.0), 10: (0.0, RADIUS, TURN), 11: (0.0, RADIUS, -TURN),
            20: (200.0, 0.0, 0.0), 21: (200.0 + 2 * THROW, 0.0, 0.0)}
for extra in range(100, 100 + SECTION_COUNT - len(SECTIONS)):
    SECTIONS[extra] = (5.0 + extra % 500, 0.0, 0.0)
# Track shapes: (file name, paths); 30 is the points, its straight road first.
TRACK_SHAPES = {1: ("BigTrack100m.s", [[1]]), 2: ("BigTrackThrow.s", [[2]]), 10: ("BigCurveR.s", [[10]]),
                11: ("BigCurveL.s", [[11]]), 20: ("BigTrack200m.s", [[20]]), 21: ("BigTrackMain.s", [[21]]),
                30: ("BigPointsRight.s", [[2], [10]])}


def length_of(sid):
    length, radius, angle = SECTIONS[sid]
    return radius * math.radians(abs(angle)) if radius else length


class Pose:
    def __init__(self, x, z, heading):
        self.x, self.z, self.heading = x, z, heading

    def advance(self, sid):
        length, radius, angle = SECTIONS[sid]
        if not radius:
            return Pose(self.x + math.sin(self.heading) * length, self.z + math.cos(self.heading) * length,
                        self.heading)
        turn = math.copysign(length_of(sid) / radius, angle)
        s = 1.0 if angle > 0 else -1.0
        h0, h1 = self.heading, self.heading + turn
        return Pose(self.x + s * radius * (math.cos(h0) - math.cos(h1)),
                    self.z - s * radius * (math.sin(h0) - math.sin(h1)), h1)

    def turned(self):
        return Pose(self.x, self.z, self.heading + math.pi)


class Network:
    """Nodes in index order: ("end", tile, pose), ("junction", tile, pose) or
    ("vector", tile, [(sid, pose)]); pins per node as (node, end) pairs."""

    def __init__(self):
        self.nodes = [None]
        self.pins = [None]

    def add(self, node):
        self.nodes.append(node)
        self.pins.append([])
        return len(self.nodes) - 1

    def vector(self, tile, start, sids):
        rows, pose = [], start
        for sid in sids:
            rows.append((sid, pose))
            pose = pose.advance(sid)
        return self.add(("vector", tile, rows)), pose

    def link(self, a, a_end, b, b_end):
        """Joins end a_end of node a (1 its start, 0 its end for a vector) to node b."""
        self.pins[a].append((b, b_end))
        self.pins[b].append((a, a_end))


def chain(net, tile, units):
    """A line northwards from z = -900: an end, then units of "loop" and "siding", then an end.
    Pins are linked in the order the database lists them: a vector's start before its end, a
    junction's trunk before its main road and its branch."""
    start = Pose(0.0, -900.0, 0.0)
    first_end = net.add(("end", tile, start))
    vec, pose = net.vector(tile, start, [1])
    net.link(first_end, 1, vec, 1)
    for unit in units:
        # The points face north; the vector behind them ends at their toe.
        facing = net.add(("junction", tile, pose))
        net.link(vec, 0, facing, 1)
        if unit == "loop":
            main, far = net.vector(tile, pose, [2, 21, 2])
            loop, _ = net.vector(tile, pose, [10, 11, 20, 11, 10])
            net.link(facing, 1, main, 1)
            net.link(facing, 1, loop, 1)
            trailing = net.add(("junction", tile, far.turned()))
            vec, pose = net.vector(tile, far, [1])
            net.link(trailing, 1, vec, 1)
            net.link(main, 0, trailing, 1)
            net.link(loop, 0, trailing, 1)
        else:
            through, far = net.vector(tile, pose, [2, 1])
            siding, siding_far = net.vector(tile, pose, [10, 11, 1])
            net.link(facing, 1, through, 1)
            net.link(facing, 1, siding, 1)
            siding_end = net.add(("end", tile, siding_far))
            net.link(siding, 0, siding_end, 1)
            vec, pose = through, far
    last_end = net.add(("end", tile, pose))
    net.link(vec, 0, last_end, 1)


def build_network():
    net = Network()
    for c in range(CHAINS):
        tile = (c % TILES_X, c // TILES_X)
        chain(net, tile, ["loop", "loop", "siding"] if c < CHAINS // 2 else ["loop", "siding"])
    return net


def track_objects(net):
    """World objects per tile, and the uid of each (node, section) and junction."""
    per_tile, uid_of, next_uid = {}, {}, {}
    for index in range(1, len(net.nodes)):
        kind, tile, data = net.nodes[index]
        if kind == "end":
            continue
        objects = per_tile.setdefault(tile, [])
        placements = [(30, data, index, None)] if kind == "junction" else \
            [(sid, pose, index, k) for k, (sid, pose) in enumerate(data)]
        for shid, pose, node, k in placements:
            uid = next_uid.get(tile, 1)
            next_uid[tile] = uid + 1
            uid_of[(node, k)] = uid
            kids = [block("UiD", uid, indent=2), block("SectionIdx", shid, indent=2),
                    block("Elevation", 0, indent=2), block("JNodePosn", *tile, pose.x, 0.0, pose.z, indent=2),
                    block("CollideFlags", 39, indent=2),
                    block("FileName", TRACK_SHAPES[shid if shid in TRACK_SHAPES else 1][0], indent=2),
                    block("StaticFlags", "00200000", indent=2), block("Position", pose.x, 0.0, pose.z, indent=2),
                    block("QDirection", *quaternion(pose.heading), indent=2), block("VDbId", NO_LINK, indent=2),
                    block("StaticDetailLevel", 0, indent=2)]
            objects.append(block("TrackObj", children=kids, indent=1))
    return per_tile, uid_of, next_uid


def uid_values(tile, uid, pose):
    return (tile[0], tile[1], uid, 0, tile[0], tile[1], pose.x, 0.0, pose.z, 0.0, pose.heading, 0.0)


def track_db(net, uid_of):
    nodes = []
    for index in range(1, len(net.nodes)):
        kind, tile, data = net.nodes[index]
        pins = net.pins[index]
        kids = []
        if kind == "end":
            neighbour, end = pins[0]
            last = 0 if end == 1 else len(net.nodes[neighbour][2]) - 1
            uid = uid_of[(neighbour, last)]
            kids.append(block("TrEndNode", 0, indent=3))
            kids.append(block("UiD", *uid_values(tile, uid, data), indent=3))
            ins, outs = 1, 0
        elif kind == "junction":
            kids.append(block("TrJunctionNode", 0, 30, 0, indent=3))
            kids.append(block("UiD", *uid_values(tile, uid_of[(index, None)], data), indent=3))
            ins, outs = 1, 2
        else:
            rows = []
            for k, (sid, pose) in enumerate(data):
                values = (sid, sid, tile[0], tile[1], uid_of[(index, k)], 1, 1, 0, tile[0], tile[1], pose.x, 0.0,
                          pose.z, 0.0, pose.heading, 0.0)
                rows.append("\t" * 5 + " ".join(fmt(v) for v in values) + "\n")
            kids.append(block("TrVectorNode", children=[
                block("TrVectorSections", len(rows), indent=4).replace(" )\n", "\n") + "".join(rows) + "\t" * 4 + ")\n"],
                indent=3))
            ins, outs = 1, 1
        kids.append(block("TrPins", ins, outs, children=[block("TrPin", n, e, indent=4) for n, e in pins], indent=3))
        nodes.append(block("TrackNode", index, children=kids, indent=2))
    body = [block("Serial", 1, indent=1), block("TrackNodes", len(nodes), children=nodes, indent=1),
            block("TrItemTable", 0, indent=1)]
    return header("T0t") + block("TrackDB", children=body)


def static(uid, name, x, z, heading):
    kids = [block("UiD", uid, indent=2), block("CollideFlags", 0, indent=2), block("FileName", name, indent=2),
            block("StaticFlags", "00000000", indent=2), block("Position", x, 0.0, z, indent=2),
            block("QDirection", *quaternion(heading), indent=2), block("VDbId", NO_LINK, indent=2),
            block("StaticDetailLevel", 0, indent=2)]
    return block("Static", children=kids, indent=1)


def scenery_name(n):
    return "BigScenery%03d.s" % n


def world_tiles(folder, per_tile, next_uid):
    scenery = SHAPE_COUNT - len(TRACK_SHAPES)
    n = 0
    for tz in range(TILES_Z):
        for tx in range(TILES_X):
            objects = list(per_tile.get((tx, tz), []))
            uid = next_uid.get((tx, tz), 1)
            while len(objects) < OBJECTS_PER_TILE:
                # Beside the line, clear of the loops, on a spiral so no two stand together.
                r = 40.0 + 9.0 * len(objects)
                a = 2.4 * len(objects)
                objects.append(static(uid, scenery_name(n % scenery), r * math.cos(a) % 1900 - 950,
                                      r * math.sin(a) % 1900 - 950, a))
                uid += 1
                n += 1
            write(os.path.join(folder, "WORLD", "w%+07d%+07d.w" % (tx, tz)),
                  header("w0t") + block("Tr_Worldfile", children=objects))


def shapes_and_textures(root, folder):
    route_textures = ACE_COUNT - 1
    colours = [(40 + 3 * (i % 60), 60 + 5 * (i % 37), 90 + 7 * (i % 23), 255) for i in range(route_textures)]
    for i in range(route_textures):
        a, b = colours[i], colours[(i * 7 + 3) % route_textures]
        write(os.path.join(folder, "TEXTURES", "BigTexture%03d.ace" % i), ace.checker(a, b, 32, 4 + i % 3))
    # Each shape uses one texture; the textures beyond the shapes' stand in a real route's other
    # images (terrain, signals, night and snow copies).
    track_folder = os.path.join(root, "GLOBAL", "SHAPES")
    for shid, (name, paths) in TRACK_SHAPES.items():
        length = max(sum(length_of(s) for s in path) for path in paths)
        write(os.path.join(track_folder, name),
              shape.compressed_shape([shape.Part("MAIN", (-1.3, 0.0, 0.0), (1.3, 0.25, length))], "BigTrack.ace"))
    write(os.path.join(root, "GLOBAL", "TEXTURES", "BigTrack.ace"), ace.checker((110, 70, 40, 255), (128, 128, 128, 255)))
    for n in range(SHAPE_COUNT - len(TRACK_SHAPES)):
        parts = shape.box(4.0 + n % 17, 3.0 + n % 5, 2.0 + n % 9) + \
            [shape.Part("ROOF", (-1.0, 0.0, -1.0), (1.0, 1.0, 1.0), 0, (0.0, 2.0 + n % 9, 0.0))]
        write(os.path.join(folder, "SHAPES", scenery_name(n)),
              shape.compressed_shape(parts, "BigTexture%03d.ace" % (n % route_textures)))


def main(argv):
    args = argv[1:]
    if len(args) != 1 or args[0].startswith("-") or not args[0]:
        sys.stderr.write(__doc__)
        return 2
    root = args[0]
    for top in ("GLOBAL", "ROUTES"):
        shutil.rmtree(os.path.join(root, top), ignore_errors=True)
    folder = os.path.join(root, "ROUTES", ROUTE)
    net = build_network()
    per_tile, uid_of, next_uid = track_objects(net)
    write(os.path.join(root, "GLOBAL", "tsection.dat"), tsection_dat(SECTIONS, TRACK_SHAPES))
    write(os.path.join(folder, ROUTE + ".tdb"), track_db(net, uid_of))
    write(os.path.join(folder, ROUTE + ".trk"), route_files.route_file(Pose(0.0, -850.0, 0.0)))
    world_tiles(folder, per_tile, next_uid)
    for tz in range(TILES_Z):
        for tx in range(TILES_X):
            name = terrain.tile_name(tx, tz)
            write(os.path.join(folder, "TILES", name + ".t"), terrain.terrain_file(0.0, "BigTexture000.ace"))
            write(os.path.join(folder, "TILES", name + "_y.raw"), terrain.flat_heights())
    shapes_and_textures(root, folder)
    # The terrain's image, the weathers the route file names and the signals' configuration, as
    # a route has them.
    with open(os.path.join(folder, "TEXTURES", "BigTexture000.ace"), "rb") as image:
        write(os.path.join(folder, "TERRTEX", "BigTexture000.ace"), image.read())
    for path, data in environments.environment_files():
        write(os.path.join(folder, *path.split("/")), data)
    write(os.path.join(folder, "sigcfg.dat"), route_files.sigcfg())
    write(os.path.join(folder, route_files.SIGNAL_SCRIPT_FILE), route_files.signal_script())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
