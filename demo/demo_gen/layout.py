"""The demo route's track: a main line northwards with a passing loop and a siding.

Headings are radians about the y axis, 0 looking along +z and growing towards +x; a curve of a
positive angle turns that way (to the right). Everything lies on tile (0, 0).

    end 1 ==(2: level, grade)== J3 ==(4: main, platform)== J6 ==(7)== J8 ==(9: level crossing)== end 10
                                 \\==(5: loop)============//          \\==(11: siding)== end 12

A junction is a point where its nodes meet: the nodes that leave it begin with the sections of
the switch shape (its straight road or its curve), so every node ends exactly where its pins say.
"""
import math

RADIUS = 300.0
TURN = 7.0                                         # degrees of each points curve
THROW = RADIUS * math.sin(math.radians(TURN))      # length along the line of a points curve
OFFSET = RADIUS * (1 - math.cos(math.radians(TURN)))  # sideways shift of a points curve
LOOP_GAP = 2 * OFFSET                              # distance between main line and loop
CURVE = RADIUS * math.radians(TURN)                # length of a points curve along its arc
LEVEL = 300.0                                      # m of level line at the south end, where trains start
GRADE = 0.005                                      # rising grade of the 300 m after it
HIGH = 300 * GRADE                                 # height of the line after the grade

# Track sections (id: (length, radius, angle in degrees)); radius 0 for straight track.
SECTIONS = {
    1: (100.0, 0.0, 0.0),
    2: (THROW, 0.0, 0.0),
    3: (600.0 - 2 * THROW - 500.0, 0.0, 0.0),
    4: (600.0 - 4 * THROW, 0.0, 0.0),
    5: (400.0 - THROW - 300.0, 0.0, 0.0),
    10: (0.0, RADIUS, TURN),
    11: (0.0, RADIUS, -TURN),
}

# Track shapes (id: (file name, [(section ids of each path)])); junction shapes have two paths.
SHAPES = {
    1: ("DemoTrack100m.s", [[1]]),
    2: ("DemoTrackPoints.s", [[2]]),
    3: ("DemoTrackFill27m.s", [[3]]),
    4: ("DemoTrackLoop454m.s", [[4]]),
    5: ("DemoTrackFill63m.s", [[5]]),
    10: ("DemoTrackCurveR.s", [[10]]),
    11: ("DemoTrackCurveL.s", [[11]]),
    30: ("DemoPointsRight.s", [[2], [10]]),
    31: ("DemoPointsLeft.s", [[2], [11]]),
}


def section_length(sid):
    length, radius, angle = SECTIONS[sid]
    return radius * math.radians(abs(angle)) if radius else length


class Pose:
    def __init__(self, x, y, z, heading, pitch=0.0):
        self.x, self.y, self.z, self.heading, self.pitch = x, y, z, heading, pitch

    def copy(self):
        return Pose(self.x, self.y, self.z, self.heading, self.pitch)


def right_normal(h):
    return math.cos(h), -math.sin(h)


def advance(pose, sid, distance=None, rise=0.0):
    """The pose after running distance (the whole section when None) along section sid."""
    length, radius, angle = SECTIONS[sid]
    full = section_length(sid)
    d = full if distance is None else distance
    out = pose.copy()
    out.y = pose.y + rise * d / full
    if not radius:
        out.x += math.sin(pose.heading) * d
        out.z += math.cos(pose.heading) * d
        return out
    turn = math.copysign(d / radius, angle)
    s = 1.0 if angle > 0 else -1.0
    n0, n1 = right_normal(pose.heading), right_normal(pose.heading + turn)
    out.x += s * radius * (n0[0] - n1[0])
    out.z += s * radius * (n0[1] - n1[1])
    out.heading = pose.heading + turn
    return out


class VectorNode:
    """A run of sections; rises gives, per section, the height it climbs; switches maps the number
    of a section that belongs to a junction's switch shape to that junction."""

    def __init__(self, index, start, sections, rises=None, switches=None):
        self.index, self.start, self.sections = index, start, sections
        self.rises = rises or [0.0] * len(sections)
        self.switches = switches or {}
        self.poses = []
        pose = start
        for sid, rise in zip(sections, self.rises):
            p = pose.copy()
            p.pitch = -math.atan2(rise, section_length(sid))
            self.poses.append(p)
            pose = advance(pose, sid, rise=rise)
        self.end = pose
        self.length = sum(section_length(s) for s in sections)
        self.items = []

    def at(self, distance):
        """The pose at a distance from the node's start."""
        for sid, rise, pose in zip(self.sections, self.rises, self.poses):
            length = section_length(sid)
            if distance <= length + 1e-9:
                return advance(pose, sid, distance, rise)
            distance -= length
        return self.end.copy()


class Layout:
    def __init__(self):
        self.ends = {}       # index: pose
        self.junctions = {}  # index: (pose, shape id)
        self.vectors = {}    # index: VectorNode
        self.pins = {}       # index: [(node, end)], in pins first
        start = Pose(0.0, 0.0, -900.0, 0.0)
        self.ends[1] = start
        self.vectors[2] = VectorNode(2, start, [1] * 6, [0.0] * 3 + [HIGH / 3] * 3)
        j3 = self.vectors[2].end
        self.junctions[3] = (j3, 30)
        j6 = Pose(0.0, HIGH, 300.0, math.pi)
        self.junctions[6] = (j6, 31)
        # The switch at J6 faces south: its straight road and its left curve, run northwards,
        # are the last sections of the main line and of the loop.
        self.vectors[4] = VectorNode(4, j3, [2] + [1] * 5 + [3, 2], switches={0: 3, 7: 6})
        self.vectors[5] = VectorNode(5, j3, [10, 11, 4, 11, 10], switches={0: 3, 4: 6})
        self.vectors[7] = VectorNode(7, Pose(0.0, HIGH, 300.0, 0.0), [1, 1])
        j8 = self.vectors[7].end
        self.junctions[8] = (j8, 30)
        self.vectors[9] = VectorNode(9, j8, [2, 1, 1, 1, 5], switches={0: 8})
        self.ends[10] = self.vectors[9].end
        self.vectors[11] = VectorNode(11, j8, [10, 11, 1], switches={0: 8})
        self.ends[12] = self.vectors[11].end
        # TrPin (node end): end 1 when the link meets the other node at its first pin.
        self.pins = {
            1: [(2, 1)],
            2: [(1, 1), (3, 1)],
            3: [(2, 0), (4, 1), (5, 1)],
            4: [(3, 0), (6, 0)],
            5: [(3, 0), (6, 0)],
            6: [(7, 1), (4, 0), (5, 0)],
            7: [(6, 1), (8, 1)],
            8: [(7, 0), (9, 1), (11, 1)],
            9: [(8, 0), (10, 1)],
            10: [(9, 0)],
            11: [(8, 0), (12, 1)],
            12: [(11, 0)],
        }

    def check(self):
        """The nodes meet where their pins say; raises when the geometry does not close."""
        def near(a, b):
            return math.hypot(a.x - b.x, a.z - b.z) < 1e-6 and abs(a.y - b.y) < 1e-9

        j6 = self.junctions[6][0]
        assert near(self.vectors[4].end, j6), "main line does not reach the loop's far points"
        assert near(self.vectors[5].end, j6), "loop does not reach the far points"
        assert abs(self.vectors[5].end.heading) < 1e-9, "loop does not run into the far points straight"
        # A node leaves a junction on one of the switch shape's roads; one that runs into a
        # junction from a branch takes that road backwards, where a curve turns the other way.
        backwards = {2: 2, 10: 11, 11: 10}
        for node in self.vectors.values():
            for k, junction in node.switches.items():
                roads = [path[0] for path in SHAPES[self.junctions[junction][1]][1]]
                sid = node.sections[k]
                assert (sid if k == 0 else backwards[sid]) in roads, "node %d runs off its switch" % node.index
                at = node.start if k == 0 else node.end
                assert near(at, self.junctions[junction][0]), "node %d misses junction %d" % (node.index, junction)
