"""tsection.dat, the track database (.tdb) and the world objects that carry the track."""
import math

from .layout import SECTIONS, SHAPES, section_length
from .simis import block, fmt, header, quote

GAUGE = 1.435
NO_LINK = 4294967295


def tsection_dat(section_table=SECTIONS, shape_table=SHAPES):
    """The common tsection.dat of the sections {id: (length, radius, angle)} and the track shapes
    {id: (file name, [[section ids of a path], ...])}."""
    sections = []
    for sid, (length, radius, angle) in sorted(section_table.items()):
        kids = [block("SectionSize", GAUGE, 0.0 if radius else length, indent=2)]
        if radius:
            kids.append(block("SectionCurve", radius, angle, indent=2))
        sections.append(block("TrackSection", sid, children=kids, indent=1))
    shapes = []
    for shid, (name, paths) in sorted(shape_table.items()):
        kids = [block("FileName", name, indent=2), block("NumPaths", len(paths), indent=2)]
        for path in paths:
            kids.append(block("SectionIdx", len(path), 0.0, 0.0, 0.0, 0.0, *path, indent=2))
        if len(paths) > 1:
            kids.append(block("MainRoute", 0, indent=2))
            kids.append(block("ClearanceDist", 50.0, indent=2))
        shapes.append(block("TrackShape", shid, children=kids, indent=1))
    return (header("T0t") + block("TrackSections", len(sections), children=sections) +
            block("TrackShapes", len(shapes), children=shapes))


def quaternion(heading, pitch=0.0):
    """The QDirection (x, y, z, w) of a pose. Readers turn an object by the conjugate of what
    the file stores, so this is the conjugate of the rotation by heading about y after pitch
    about x."""
    hy, hx = heading / 2, pitch / 2
    qy = (0.0, math.sin(hy), 0.0, math.cos(hy))
    qx = (math.sin(hx), 0.0, 0.0, math.cos(hx))
    (x1, y1, z1, w1), (x2, y2, z2, w2) = qy, qx
    return (-(w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2),
            -(w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2),
            -(w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2),
            w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2)


class TrackObjects:
    """Assigns a world object to every vector section and junction, in node order."""

    def __init__(self, layout, first_uid=1):
        self.objects = []       # (uid, shape id, pose)
        self.section_uid = {}   # (node, section number): uid
        self.section_shape = {}  # (node, section number): track shape id
        self.junction_uid = {}
        uid = first_uid
        for index in sorted(set(layout.vectors) | set(layout.junctions)):
            if index in layout.junctions:
                pose, shid = layout.junctions[index]
                self.objects.append((uid, shid, pose))
                self.junction_uid[index] = uid
                uid += 1
                continue
            node = layout.vectors[index]
            for k, (sid, pose) in enumerate(zip(node.sections, node.poses)):
                if k in node.switches:
                    continue  # carried by its junction's switch, numbered below
                self.objects.append((uid, sid, pose))  # plain track shapes share their section's id
                self.section_uid[(index, k)] = uid
                self.section_shape[(index, k)] = sid
                uid += 1
        for index, node in layout.vectors.items():
            for k, junction in node.switches.items():
                self.section_uid[(index, k)] = self.junction_uid[junction]
                self.section_shape[(index, k)] = layout.junctions[junction][1]
        self.next_uid = uid

    def world_blocks(self):
        out = []
        for uid, shid, pose in self.objects:
            kids = [block("UiD", uid, indent=2), block("SectionIdx", shid, indent=2),
                    block("Elevation", -pose.pitch, indent=2),
                    block("JNodePosn", 0, 0, pose.x, pose.y, pose.z, indent=2),
                    block("CollideFlags", 39, indent=2),
                    block("FileName", SHAPES[shid][0], indent=2),
                    block("StaticFlags", "00200000", indent=2),
                    block("Position", pose.x, pose.y, pose.z, indent=2),
                    block("QDirection", *quaternion(pose.heading, pose.pitch), indent=2),
                    block("VDbId", NO_LINK, indent=2),
                    block("StaticDetailLevel", 0, indent=2)]
            out.append(block("TrackObj", children=kids, indent=1))
        return out


def uid_values(pose, uid):
    return (0, 0, uid, 0, 0, 0, pose.x, pose.y, pose.z, pose.pitch, pose.heading, 0.0)


def track_db(layout, objects, items):
    nodes = []
    for index in sorted(set(layout.ends) | set(layout.vectors) | set(layout.junctions)):
        pins = layout.pins[index]
        kids = []
        if index in layout.ends:
            pose = layout.ends[index]
            neighbour, end = pins[0]
            last = 0 if end == 1 else len(layout.vectors[neighbour].sections) - 1
            kids.append(block("TrEndNode", 0, indent=3))
            kids.append(block("UiD", *uid_values(pose, objects.section_uid[(neighbour, last)]), indent=3))
            ins, outs = 1, 0
        elif index in layout.junctions:
            pose, shid = layout.junctions[index]
            kids.append(block("TrJunctionNode", 0, shid, 0, indent=3))
            kids.append(block("UiD", *uid_values(pose, objects.junction_uid[index]), indent=3))
            ins, outs = 1, 2
        else:
            node = layout.vectors[index]
            rows = []
            for k, (sid, pose) in enumerate(zip(node.sections, node.poses)):
                values = (sid, objects.section_shape[(index, k)], 0, 0, objects.section_uid[(index, k)], 1, 1, 0, 0, 0,
                          pose.x, pose.y, pose.z, pose.pitch, pose.heading, 0.0)
                rows.append("\t" * 5 + " ".join(fmt(v) for v in values) + "\n")
            vector_kids = [block("TrVectorSections", len(rows), indent=4).replace(" )\n", "\n") +
                           "".join(rows) + "\t" * 4 + ")\n"]
            if node.items:
                refs = [block("TrItemRef", item.id, indent=5) for item in node.items]
                vector_kids.append(block("TrItemRefs", len(refs), children=refs, indent=4))
            kids.append(block("TrVectorNode", children=vector_kids, indent=3))
            ins, outs = 1, 1
        kids.append(block("TrPins", ins, outs, children=[block("TrPin", n, e, indent=4) for n, e in pins], indent=3))
        nodes.append(block("TrackNode", index, children=kids, indent=2))
    table = [item.block() for item in items]
    body = [block("Serial", 1, indent=1),
            block("TrackNodes", len(nodes), children=nodes, indent=1),
            block("TrItemTable", len(table), children=table, indent=1)]
    return header("T0t") + block("TrackDB", children=body)


class Item:
    """A track item on a vector node, at a distance from the node's start."""

    def __init__(self, kind, node, distance, **extra):
        self.kind, self.node, self.distance, self.extra = kind, node, distance, extra
        self.id = None
        self.pose = node.at(distance)

    def rdata(self):
        p = self.pose
        return block("TrItemRData", p.x, p.y, p.z, 0, 0, indent=3)

    def block(self):
        e = self.extra
        kids = [block("TrItemId", self.id, indent=3),
                block("TrItemSData", self.distance, "00000000", indent=3), self.rdata()]
        if self.kind == "SignalItem":
            kids.append(block("TrSignalType", "00000000", 0, 0.0, quote(e["type"]), indent=3))
            if "junction" in e:
                dirs = [block("TrSignalDir", e["junction"], 0, 0, 0, indent=4)]
                kids.append(block("TrSignalDirs", 1, children=dirs, indent=3))
        elif self.kind == "SpeedPostItem":
            p = self.pose
            kids.append(block("TrItemPData", p.x, p.z, 0, 0, indent=3))
            kids.append(block("SpeedpostTrItemData", 2, e["kph"], 0.0, indent=3))
        elif self.kind in ("PlatformItem", "SidingItem"):
            word = "Platform" if self.kind == "PlatformItem" else "Siding"
            kids.append(block(word + "Name", quote(e["name"]), indent=3))
            if self.kind == "PlatformItem":
                kids.append(block("Station", quote(e["station"]), indent=3))
                kids.append(block("PlatformMinWaitingTime", 30, indent=3))
                kids.append(block("PlatformNumPassengersWaiting", 12, indent=3))
            kids.append(block(word + "TrItemData", "00000000", e["link"].id, indent=3))
        return block(self.kind, children=kids, indent=2)
