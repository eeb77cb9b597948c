"""Shape descriptions (.sd): the shape's name, its bounding box and its lamps."""
from .simis import block, fmt, header


def light(position, points_to, flags, colour="ffffe8c0", radius=8.0, attenuation=None):
    return dict(position=position, points_to=points_to, flags=flags, colour=colour, radius=radius,
                attenuation=attenuation)


def shape_description(shape, low, high, lights=()):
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
    return header("t1t") + block("shape", shape, children=kids)
