"""The demo engine's 3D cab: a box-built interior shape, its shape description with the
interior's switches, displays, lamps, chair, floor, door and window, and a small 2D cab file."""
import math

from . import dial

from .shape import Part
from .simis import block, header, quote

SHAPE = "DemoLocoCab.s"
IMAGE = "DemoLocoCab.ace"
COLOUR = (160, 55, 35, 255)  # red-brown, the walls, desk and levers
DIAL = (25, 25, 30, 255)  # the speedometer's face
WHITE = (245, 245, 240, 255)  # its needle and the handles' knobs
# The cab's image: a quadrant of each colour, and the speedometer's face in the fourth; a part
# takes one quadrant's middle texel, the dial's face the whole of its quadrant.
TONES = {COLOUR: (0.25, 0.25), DIAL: (0.75, 0.25), WHITE: (0.25, 0.75)}
IMAGE_SIZE = 256
FACE = "FACE"  # the dial's face, drawn over the image's fourth quadrant
SPEED_RANGE = (0, 100)  # km/h of the needle's travel, as the display gives it
SWEEP = 135.0  # degrees either side of straight up that the needle turns
SCREEN_TEXTURES = [("DemoCabScreenImage.ace", (255, 255, 0, 255)), ("DemoCabScreenBar.ace", (40, 200, 40, 255)),
                   ("DemoCabScreenLabel.ace", (240, 240, 240, 255))]
EYE = (0.0, 2.5, 3.2)
FLOOR_TOP = 1.25
FLOOR_END = 5.6  # the floor runs the engine's length, a passage door at each end
SEATED_EYE = 0.81  # the engineer's eye above the chair's sitting point
SITTING = EYE[1] - SEATED_EYE
DESK_Z = 3.6  # where he stands at the desk
LEVER = (0.3, 2.2, 3.9)
BRAKE = (0.6, 2.32, 3.9)  # the driver's brake valve handle, on its post
HORN = (-0.4, 2.25, 3.9)
NEEDLE_AT = (-0.58, 2.42, 4.2)  # above the desk, left of the screen


def _turn(axis, degrees):
    s, c = math.sin(math.radians(degrees) / 2), math.cos(math.radians(degrees) / 2)
    return tuple(s * a for a in axis) + (c,)


def _keys(axis, frames, degrees):
    return [(f, _turn(axis, degrees * f / frames)) for f in (0, frames // 2, frames)]


def image(size=IMAGE_SIZE):
    """The cab's texture: its colours in three quadrants, the speedometer's face in the fourth."""
    from .ace import ace

    half = size // 2
    face = dial.face(half, DIAL, WHITE, SPEED_RANGE, SWEEP)

    def texel(x, y):
        if x >= half and y >= half:
            return face[y - half][x - half]
        for colour, (u, v) in TONES.items():
            if int(u * 2) == x * 2 // size and int(v * 2) == y * 2 // size:
                return colour
        return COLOUR

    return ace(size, size, texel)


# name, parent name, world origin, half size or (low, high) around the origin, turns, colour
_NODES = [
    # The root's matrix is the shape's own frame, so the plate's box is given in it.
    ("FLOOR", None, (0.0, 0.0, 0.0), ((-1.4, FLOOR_TOP - 0.1, -FLOOR_END), (1.4, FLOOR_TOP, FLOOR_END)), ()),
    ("DESK", "FLOOR", (0.0, 1.75, 4.05), (1.3, 0.45, 0.3), ()),
    # The lever leans back towards the seat as its frame grows: 60 frames over 60 degrees.
    ("LEVER", "FLOOR", LEVER, ((-0.05, 0.0, -0.05), (0.05, 0.4, 0.05)), _keys((1.0, 0.0, 0.0), 60, 60.0)),
    ("LEVER_KNOB", "LEVER", (LEVER[0], LEVER[1] + 0.4, LEVER[2]), (0.04, 0.04, 0.04), (), WHITE),
    ("KEY", "FLOOR", (-0.8, 2.25, 3.9), (0.03, 0.05, 0.03), ()),
    # The speedometer: a white needle on a dark face, turning clockwise from 0 km/h down on the
    # left over three quarters of a turn to 100 km/h down on the right.
    ("NEEDLE", "FLOOR", NEEDLE_AT, ((-0.01, 0.0, -0.01), (0.01, 0.1, 0.01)),
     [(f, _turn((0.0, 0.0, 1.0), a)) for f, a in ((0, -SWEEP), (20, 0.0), (40, SWEEP))], WHITE),
    ("LAMP_GREEN", "FLOOR", (0.5, 2.25, 4.15), (0.03, 0.03, 0.03), ()),
    ("LAMP_RED", "FLOOR", (0.6, 2.25, 4.15), (0.03, 0.03, 0.03), ()),
    ("SCREEN1", "FLOOR", (-0.3, 2.45, 4.3), (0.15, 0.1, 0.01), ()),
    ("CAB_LIGHT", "FLOOR", (0.0, 3.3, 3.8), (0.05, 0.05, 0.05), ()),
    ("SIG_G", "FLOOR", (-1.1, 2.25, 4.15), (0.03, 0.03, 0.03), ()),
    ("SIG_Y", "FLOOR", (-1.0, 2.25, 4.15), (0.03, 0.03, 0.03), ()),
    ("SIG_R", "FLOOR", (-0.9, 2.25, 4.15), (0.03, 0.03, 0.03), ()),
    ("FRONT_WALL", "FLOOR", (0.0, 1.85, 5.5), (1.4, 0.6, 0.05), ()),
    ("DOOR", "FLOOR", (1.4, 2.25, 3.2), (0.02, 1.0, 0.4), _keys((0.0, 1.0, 0.0), 30, 90.0)),
    ("DOOR_HANDLE", "DOOR", (1.35, 2.25, 3.5), (0.03, 0.03, 0.03), ()),
    # Later parts go last, so that the first keep their node numbers.
    # The brake handle turns a quarter round from I (release) to VI (emergency): 7 positions.
    ("BRAKE_POST", "FLOOR", (BRAKE[0], 2.2, BRAKE[2]), ((-0.03, 0.0, -0.03), (0.03, 0.12, 0.03)), ()),
    ("BRAKE", "FLOOR", BRAKE, ((-0.025, 0.0, -0.25), (0.025, 0.04, 0.025)), _keys((0.0, 1.0, 0.0), 60, -90.0)),
    ("BRAKE_KNOB", "BRAKE", (BRAKE[0], BRAKE[1] + 0.04, BRAKE[2] - 0.23), (0.035, 0.035, 0.035), (), WHITE),
    # The speedometer's face behind its needle, its scale in km/h.
    ("DIAL", "FLOOR", (NEEDLE_AT[0], NEEDLE_AT[1], NEEDLE_AT[2] + 0.025), (0.12, 0.12, 0.01), (), FACE),
]


def parts():
    """The cab's nodes, one box each, every matrix a translation from its parent's origin."""
    index = {name: i for i, (name, *_rest) in enumerate(_NODES)}
    origin = {node[0]: node[2] for node in _NODES}
    made = []
    for name, parent, at, size, turns, *colour in _NODES:
        low, high = size if isinstance(size[0], tuple) else (tuple(-s for s in size), size)
        base = origin[parent] if parent else (0.0, 0.0, 0.0)
        local = tuple(a - b for a, b in zip(at, base))
        if colour and colour[0] == FACE:
            # The face's quadrant, half a texel in from its edges, laid over the box from the front.
            inset = 0.5 / IMAGE_SIZE
            tone = (0.5 + inset, 0.5 + inset, 1.0 - inset, 1.0 - inset)
        else:
            tone = TONES[colour[0] if colour else COLOUR]
        made.append(Part(name, low, high, index[parent] if parent else -1, local, turns, tone))
    return made


def _item(name, *kids, indent):
    return block(name, children=list(kids), indent=indent)


def description():
    """The cab's shape description: its ESD_Interior with everything the cab view reads."""
    i = 3
    switches = [
        # The throttle: driven by the keyboard it stands at the notch, 0 at the back of its travel.
        _item("Switch", block("ID", 1, indent=i + 1), block("Name", "LEVER", indent=i + 1),
              block("Position", *LEVER[:1], LEVER[1] + 0.2, LEVER[2], indent=i + 1),
              block("Radius", 2, indent=i + 1), block("States", 3, 1, indent=i + 1),
              block("AnimTime", 1, indent=i + 1), block("Flags", "throttle", indent=i + 1), indent=i),
        _item("Switch", block("ID", 2, indent=i + 1), block("Name", "HORN", indent=i + 1),
              block("Position", *HORN, indent=i + 1), block("States", 2, 0, indent=i + 1), indent=i),
        _item("Switch", block("ID", 3, indent=i + 1), block("Name", "KEY", indent=i + 1),
              block("Flags", "key", indent=i + 1), block("States", 3, 0, indent=i + 1), indent=i),
        _item("Switch", block("ID", 4, indent=i + 1), block("Name", "BRAKE", indent=i + 1),
              block("Position", BRAKE[0], BRAKE[1], BRAKE[2] - 0.2, indent=i + 1),
              block("Radius", 0.15, indent=i + 1), block("States", 7, 1, indent=i + 1),
              block("Flags", "trainbrake", indent=i + 1), indent=i),
    ]
    elements = [
        _item("SubObject", block("Type", "image", indent=i + 3), block("Area", 0, 0, 1, 0.5, indent=i + 3),
              block("Textures", 1, SCREEN_TEXTURES[0][0], indent=i + 3), indent=i + 2),
        _item("SubObject", block("Type", "bar", indent=i + 3), block("Area", 0, 0.5, 1, 0.75, indent=i + 3),
              block("BarStyle", "h_left", indent=i + 3), block("ValuesRange", 0, 100, 0, 0, indent=i + 3),
              block("Textures", 1, SCREEN_TEXTURES[1][0], indent=i + 3), indent=i + 2),
        _item("SubObject", block("Type", "label", indent=i + 3), block("Area", 0, 0.75, 1, 1, indent=i + 3),
              block("UV", 0, 0, 1, 1, indent=i + 3), block("CharacterWidth", 0.05, 0.1, indent=i + 3),
              block("CharacterHeight", 0.2, 1, indent=i + 3), block("MaxStringLength", 8, indent=i + 3),
              block("Alphabet", quote("0123456789"), indent=i + 3),
              block("Textures", 1, SCREEN_TEXTURES[2][0], indent=i + 3), indent=i + 2),
    ]
    displays = [
        _item("Display", block("ID", 1, indent=i + 1), block("Name", "NEEDLE", indent=i + 1),
              block("DisplayType", "arrow", indent=i + 1), block("ValuesRange", *SPEED_RANGE, 0, 0, indent=i + 1),
              block("Flags", "speedometer", indent=i + 1), indent=i),
        _item("Display", block("ID", 2, indent=i + 1), block("Name", "LAMPS", indent=i + 1),
              block("DisplayType", "display", indent=i + 1), block("InitialState", 1, indent=i + 1),
              block("StateNodes", 2, "LAMP_GREEN", "LAMP_RED", indent=i + 1), indent=i),
        _item("Display", block("ID", 3, indent=i + 1), block("Name", "SCREEN1", indent=i + 1),
              block("DisplayType", "screen", indent=i + 1), block("InitialState", 1, indent=i + 1),
              _item("DisplayScreen", block("TopLeft", -0.45, 2.55, 4.289, indent=i + 2),
                    block("TopRight", -0.15, 2.55, 4.289, indent=i + 2),
                    block("BottomRight", -0.15, 2.35, 4.289, indent=i + 2),
                    block("SubObjects", len(elements), children=elements, indent=i + 2), indent=i + 1),
              indent=i),
    ]
    light = _item("LightSource", block("Name", "CAB_LIGHT", indent=i + 1),
                  block("Position", 0.0, 3.3, 3.8, indent=i + 1), block("Flags", "source_visible", indent=i + 1),
                  indent=i)
    signals = _item("LocomotiveSignalization",
                    _item("SignalLights", *[block("Light", n, indent=i + 1) for n in ("SIG_G", "SIG_Y", "SIG_R")],
                          indent=i),
                    _item("SignalAspects", *[block("Aspect", 1, k, indent=i + 1) for k in range(3)], indent=i),
                    indent=2)
    g = 3
    geometry = _item(
        "InteriorGeometryInfo",
        _item("InteriorChairs", _item("Chair", block("Position", EYE[0], FLOOR_TOP, EYE[2], indent=g + 2),
                                      block("Pos1", EYE[0], SITTING, EYE[2], indent=g + 2),
                                      block("Pos2", EYE[0], FLOOR_TOP, DESK_Z, indent=g + 2), indent=g + 1), indent=g),
        _item("InteriorPlanes", block("InteriorPlane", "floor", -1.4, FLOOR_TOP, FLOOR_END, 1.4, FLOOR_TOP, -FLOOR_END,
                                      indent=g + 1), indent=g),
        _item("InteriorDoors",
              _item("InteriorDoor", block("Name", "DOOR", indent=g + 2), block("Connects", "cab", "exterior", indent=g + 2),
                    block("Position", 1.3, 2.25, 3.2, indent=g + 2), block("SMSTriggers", 48, 49, indent=g + 2),
                    indent=g + 1),
              _item("InteriorDoor", block("Name", "DOOR_B", indent=g + 2), block("Connects", "cab", "exterior", indent=g + 2),
                    block("ParentObject", 0, indent=g + 2), indent=g + 1),
              # Passage doors to the coupled cars, without a part of their own: always open.
              _item("InteriorDoor", block("Name", "PASSAGE_FRONT", indent=g + 2),
                    block("Connects", "cab", "wagon_front", indent=g + 2),
                    block("Position", 0.0, 2.25, FLOOR_END - 0.05, indent=g + 2), indent=g + 1),
              _item("InteriorDoor", block("Name", "PASSAGE_BACK", indent=g + 2),
                    block("Connects", "cab", "wagon_back", indent=g + 2),
                    block("Position", 0.0, 2.25, 0.05 - FLOOR_END, indent=g + 2), indent=g + 1), indent=g),
        _item("InteriorAreas", block("InteriorArea", "cab", -1.4, FLOOR_END, 1.4, -FLOOR_END, indent=g + 1), indent=g),
        _item("InteriorWindows", _item("InteriorWindow", block("Name", "WINDOW_L", indent=g + 2), indent=g + 1),
              indent=g),
        indent=2)
    interior = _item("ESD_Interior",
                     block("Switches", len(switches), children=switches, indent=2),
                     block("Displays", len(displays), children=displays, indent=2),
                     block("LightSources", 1, children=[light], indent=2),
                     signals, geometry, indent=1)
    kids = [block("ESD_Detail_Level", 0, indent=1), block("ESD_Alternative_Texture", 0, indent=1),
            block("ESD_Bounding_Box", -1.4, 1.15, 2.4, 1.4, 3.35, 5.6, indent=1), interior]
    return header("t1t") + block("shape", SHAPE, children=kids)


def cab_view_file():
    """A 2D cab with one view and two controls."""
    controls = [
        _item("Dial", block("Type", "SPEEDOMETER", "DIAL", indent=3), block("Position", 100, 300, 8, 40, indent=3),
              block("ScaleRange", 0, 80, indent=3), block("Units", "KM_PER_HOUR", indent=3), indent=2),
        _item("Lever", block("Type", "THROTTLE", "LEVER", indent=3), block("Position", 400, 300, 40, 80, indent=3),
              block("NumFrames", 3, 3, 1, indent=3), indent=2),
    ]
    return header("c0t") + _item(
        "Tr_CabViewFile", block("CabViewType", 1, indent=1), block("CabViewFile", "DemoLocoCab2D.ace", indent=1),
        block("CabViewWindow", 0, 0, 640, 480, indent=1), block("Position", 0, 2.5, 3.2, indent=1),
        block("Direction", 0, 0, 0, indent=1), block("EngineData", "DemoLoco", indent=1),
        block("CabViewControls", len(controls), children=controls, indent=1), indent=0)
