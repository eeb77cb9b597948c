"""Shape descriptions (.sd): the shape's name, its bounding box, its lamps and what an engineer on
foot can climb and walk on outside it."""
from .simis import block, fmt, header


def light(position, points_to, flags, colour="ffffe8c0", radius=8.0, attenuation=None):
    return dict(position=position, points_to=points_to, flags=flags, colour=colour, radius=radius,
                attenuation=attenuation)


def ladder(connects, position, radius, points):
    """A ladder: where its first and last points lead, its anchor and reach, and its points as
    (x, y, z, kind)."""
    return dict(connects=connects, position=position, radius=radius, points=points)


def plane(low, high, *flags):
    """A walkable rectangle from corner low to corner high, with "exit", "wagon_front" or
    "wagon_back"."""
    return dict(low=low, high=high, flags=flags)


def exterior_details(ladders=(), planes=()):
    """The ESD_Exterior_Details block of a car's shape description."""
    kids = []
    if ladders:
        items = [block("ExteriorLadder", children=[
            block("Connects", *l["connects"], indent=4), block("Position", *l["position"], indent=4),
            block("Radius", l["radius"], indent=4),
            block("Trajectory", len(l["points"]), *[v for p in l["points"] for v in p], indent=4)], indent=3)
            for l in ladders]
        kids.append(block("ExteriorLadders", children=items, indent=2))
    if planes:
        items = [block("ExteriorPlane", *p["low"], *p["high"], *p["flags"], indent=3) for p in planes]
        kids.append(block("ExteriorPlanes", children=items, indent=2))
    return block("ESD_Exterior_Details", children=kids, indent=1)


def shape_description(shape, low, high, lights=(), exterior=None):
    kids = [block("ESD_Detail_Level", 0, indent=1), block("ESD_Alternative_Texture", 0, indent=1),
            block("ESD_Bounding_Box", *low, *high, indent=1)]
    if lights:
        sources = []
        for l in lights:
            parts = [block("Position", *l["position"], indent=3), block("PointsTo", *l["points_to"], indent=3),
                     block("Radius", l["radius"], 0.0, indent=3), block("Colour", l["colour"], indent=3),
                     block("Flags", *l["flags"], indent=3)]
            if l["attenuation"]:
                parts.append(block("Attenuation", *l["attenuation"], indent=3))
            sources.append(block("LightSource", children=parts, indent=2))
        kids.append(block("ESD_LightSources", len(sources), children=sources, indent=1))
    if exterior:
        kids.append(exterior)
    return header("t1t") + block("shape", shape, children=kids)
