"""Box-built shapes (.s) in the compressed binary envelope.

A binary record is: u32 token id, u32 length of what follows, u8 name length n (UTF-16 units),
n UTF-16LE units of name, payload. Counted lists are u32 count and then element records;
strings are u16 unit count and UTF-16LE units. A compressed file is "SIMISA@F", the inflated
size as u32, "@@@@" and one zlib stream of the body that starts with "JINX0s1b".
"""
import struct
import zlib

TOKEN = dict(point=2, vector=3, normals=5, points=7, uv_point=8, uv_points=9, image=13, images=14,
             texture=15, textures=16, distance_level_header=34, dlevel_selection=35,
             distance_levels=36, distance_level=37, sub_objects=38, sub_object=39, vtx_state=46,
             vtx_states=47, vertex=48, vertex_uvs=49, vertices=50, primitives=53, prim_state=54,
             prim_states=55, prim_state_idx=56, indexed_trilist=60, tex_idxs=61, vertex_idxs=63,
             matrix=65, matrices=66, hierarchy=67, shape=71, shader_names=72,
             texture_filter_names=74, named_filter_mode=125, named_shader=129, lod_controls=31,
             lod_control=32, linear_key=19, linear_pos=21, slerp_rot=23, tcb_rot=24, controllers=25,
             anim_node=26, anim_nodes=27, animation=28, animations=29)
SHAPE_HEADER, VOLUMES, NORMAL_IDXS, FLAGS = 70, 68, 64, 62

# Faces of a box as corner numbers (bit 0: x, bit 1: y, bit 2: z), wound outwards, with the
# normal of each face.
FACES = [((0, 2, 3, 1), (0, 0, -1)), ((4, 5, 7, 6), (0, 0, 1)), ((0, 1, 5, 4), (0, -1, 0)),
         ((2, 6, 7, 3), (0, 1, 0)), ((0, 4, 6, 2), (-1, 0, 0)), ((1, 3, 7, 5), (1, 0, 0))]
UVS = [(0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0)]


def u32(*v):
    return b"".join(struct.pack("<I", x & 0xFFFFFFFF) for x in v)


def f32(*v):
    return b"".join(struct.pack("<f", x) for x in v)


def string(s):
    return struct.pack("<H", len(s)) + s.encode("utf-16-le")


def rec(token, payload=b"", name=""):
    token = TOKEN.get(token, token)
    content = bytes([len(name)]) + name.encode("utf-16-le") + payload
    return u32(token, len(content)) + content


def table(token, elements):
    return rec(token, u32(len(elements)) + b"".join(elements))


class Part:
    """One box of a shape, in the frame of its own matrix. turns: (frame, rotation as x, y, z, w)
    keys of the shape's animation that turn the part about its matrix's origin. uv: one texture
    point for every corner (the part takes that texel's colour), or a rectangle (u0, v0, u1, v1)
    of the image laid over the box as seen from its front (-z: u along +x, v down from +y), else
    the whole image on each face."""

    def __init__(self, name, low, high, parent=-1, at=(0.0, 0.0, 0.0), turns=(), uv=None):
        self.name, self.low, self.high, self.parent, self.at = name, low, high, parent, at
        self.turns, self.uv = turns, uv


def animations(parts, frames, rate=30):
    """One animation of the parts that turn; each animated node keeps its matrix's place."""
    nodes = []
    for p in parts:
        if not p.turns:
            continue
        rotations = rec("tcb_rot", u32(len(p.turns)) + b"".join(
            rec("slerp_rot", u32(frame) + f32(*q)) for frame, q in p.turns))
        places = rec("linear_pos", u32(len(p.turns)) + b"".join(
            rec("linear_key", u32(frame) + f32(*p.at)) for frame, _ in p.turns))
        nodes.append(rec("anim_node", rec("controllers", u32(2) + rotations + places), name=p.name))
    if not nodes:
        return b""
    animation = rec("animation", u32(frames, rate) + table("anim_nodes", nodes))
    return table("animations", [animation])


def box_body(parts, image, distances=(2000.0,), frames=0):
    points, normals, vertices, prims = [], [], [], []
    for n, (_, normal) in enumerate(FACES):
        normals.append(normal)
    # The parts' own points after the image's four corners, in the order parts first ask.
    uvs = list(UVS)

    def uv_index(uv):
        if uv not in uvs[len(UVS):]:
            uvs.append(uv)
        return len(UVS) + uvs[len(UVS):].index(uv)

    for m, part in enumerate(parts):
        base = len(points)
        for corner in range(8):
            points.append(tuple(part.high[a] if corner >> a & 1 else part.low[a] for a in range(3)))
        first = len(vertices)
        for face, (corners, _) in enumerate(FACES):
            for k, c in enumerate(corners):
                if part.uv is None:
                    uv = k
                elif len(part.uv) == 4:
                    u0, v0, u1, v1 = part.uv
                    uv = uv_index((u1 if c & 1 else u0, v0 if c & 2 else v1))
                else:
                    uv = uv_index(part.uv)
                vertices.append((base + c, face, uv))
        idx = []
        for face in range(6):
            v = first + 4 * face
            idx += [v, v + 1, v + 2, v, v + 2, v + 3]
        prims.append((m, idx))
    vtx = [rec("vertex", u32(0, p, n, 0xFFFFFFFF, 0) + rec("vertex_uvs", u32(1, uv)))
           for p, n, uv in vertices]
    prim_records = []
    for state, idx in prims:
        prim_records.append(rec("prim_state_idx", u32(state)))
        prim_records.append(rec("indexed_trilist", rec("vertex_idxs", u32(len(idx), *idx)) +
                                rec(NORMAL_IDXS, u32(len(idx) // 3) + u32(*([0] * (len(idx) // 3)))) +
                                rec(FLAGS, u32(0))))
    hierarchy = [p.parent for p in parts]
    # Each distance level draws the same boxes; a far level only shows how levels are listed.
    levels = [rec("distance_level",
                  rec("distance_level_header", rec("dlevel_selection", f32(distance)) +
                      rec("hierarchy", u32(len(hierarchy), *hierarchy))) +
                  table("sub_objects", [rec("sub_object", rec(SHAPE_HEADER, u32(0)) + table("vertices", vtx) +
                                            table("primitives", prim_records))]))
              for distance in distances]
    radius = max(max(abs(c) for c in p.low + p.high) for p in parts) * 1.8
    children = [
        rec(SHAPE_HEADER, u32(0, 0)),
        rec(VOLUMES, u32(1) + f32(0, 0, 0, radius)),
        table("shader_names", [rec("named_shader", string("TexDiff"))]),
        table("texture_filter_names", [rec("named_filter_mode", string("MipLinear"))]),
        table("points", [rec("point", f32(*p)) for p in points]),
        table("uv_points", [rec("uv_point", f32(*uv)) for uv in uvs]),
        table("normals", [rec("vector", f32(*n)) for n in normals]),
        table("matrices", [rec("matrix", f32(1, 0, 0, 0, 1, 0, 0, 0, 1, *p.at), name=p.name) for p in parts]),
        table("images", [rec("image", string(image))]),
        table("textures", [rec("texture", u32(0, 0) + f32(0.0) + u32(0xFF000000))]),
        table("vtx_states", [rec("vtx_state", u32(0, m, 0xFFFFFFFB, 0, 2)) for m in range(len(parts))]),
        table("prim_states", [rec("prim_state", u32(0, 0) + rec("tex_idxs", u32(1, 0)) + f32(0.0) +
                                  u32(m, 0, 0, 1)) for m in range(len(parts))]),
        rec("lod_controls", u32(1) + rec("lod_control", rec(SHAPE_HEADER, u32(0)) +
                                        table("distance_levels", levels))),
    ]
    if frames:
        children.append(animations(parts, frames))
    return b"JINX0s1b______\r\n" + rec("shape", b"".join(children))


def compressed_shape(parts, image, distances=(2000.0,), frames=0):
    body = box_body(parts, image, distances, frames)
    return b"SIMISA@F" + u32(len(body)) + b"@@@@" + zlib.compress(body, 9)


def box(length, width, height, lift=0.0):
    """A single box standing on y = lift, centred on x and z."""
    return [Part("MAIN", (-width / 2, lift, -length / 2), (width / 2, lift + height, length / 2))]
