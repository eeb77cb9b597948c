#!/usr/bin/env python3
"""Writes the shape fixtures of formats/tests/data, straight from the record layout.

Binary record: u32 token id, u32 length of what follows, u8 name length n (UTF-16 units),
n UTF-16LE units of name, payload. Counted lists: u32 count, then element records.
Strings: u16 unit count, UTF-16LE units.

The same cube is written in four envelopes: binary, zlib-compressed binary, 8-bit text and
UTF-16LE text (converted with iconv). Run from anywhere; writes next to this script's ../data.
"""
import os
import struct
import subprocess
import zlib

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# Token ids.
T = dict(point=2, vector=3, normals=5, points=7, uv_point=8, uv_points=9, image=13, images=14,
         texture=15, textures=16, linear_key=19, tcb_key=20, linear_pos=21, slerp_rot=23,
         tcb_rot=24, controllers=25, anim_node=26, anim_nodes=27, animation=28, animations=29,
         lod_controls=31, lod_control=32, distance_level_header=34, dlevel_selection=35,
         distance_levels=36, distance_level=37, sub_objects=38, sub_object=39, vtx_state=46,
         vtx_states=47, vertex=48, vertex_uvs=49, vertices=50, primitives=53, prim_state=54,
         prim_states=55, prim_state_idx=56, indexed_trilist=60, tex_idxs=61, vertex_idxs=63,
         matrix=65, matrices=66, hierarchy=67, shape=71, shader_names=72,
         texture_filter_names=74, named_filter_mode=125, named_shader=129)
SHAPE_HEADER, VOLUMES, NORMAL_IDXS, FLAGS = 70, 68, 64, 62  # records the reader steps over


def u32(*v): return b"".join(struct.pack("<I", x & 0xFFFFFFFF) for x in v)
def f32(*v): return b"".join(struct.pack("<f", x) for x in v)
def string(s): return struct.pack("<H", len(s)) + s.encode("utf-16-le")


def rec(token, payload=b"", name=""):
    token = T.get(token, token)
    content = bytes([len(name)]) + name.encode("utf-16-le") + payload
    return u32(token, len(content)) + content


def table(token, elements): return rec(token, u32(len(elements)) + b"".join(elements))


# ---- the cube, as plain data shared by the binary and text writers ----
P = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
UV = [(0, 0), (1, 0), (1, 1), (0, 1), (0.5, 0.5), (0.25, 0.75)]
N = [(0, 0, -1), (0, 0, 1), (0, -1, 0), (0, 1, 0), (-1, 0, 0), (1, 0, 0)]
FACES = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (3, 7, 6, 2), (0, 4, 7, 3), (1, 2, 6, 5)]
IDENT = (1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
MATRICES = [("MAIN", (2, 0, 0, 0, 2, 0, 0, 0, 2, 5, 6, 7)),  # matrix 0 is forced to identity
            ("DOOR", (1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0, 1.5))]
SHADERS = ["TexDiff", "BlendATexDiff"]
FILTERS = ["MipLinear"]
IMAGES = ["Textures\\Cube.ace"]
TEXTURES = [(0, 0, -3.0, 0xFF000000)]
VTX_STATES = [(0, 0, -5, 0, 2), (0, 1, -8, 0, 2)]            # flags matrix lightmat lmcfg extra
PRIM_STATES = [(0, 0, [0], 0.0, 0, 0, 0, 1), (0, 1, [0], 1.0, 1, 1, 0, 0)]
# level 0: 24 vertices (4 per face), faces 0-4 with prim state 0, face 5 with prim state 1
LEVEL0_VERTS = [(0, P_i, f, 0xFFFFFFFF, 0, k) for f, face in enumerate(FACES) for k, P_i in enumerate(face)]
LEVEL0_LISTS = [(0, [i for f in range(5) for i in (4*f, 4*f+1, 4*f+2, 4*f, 4*f+2, 4*f+3)]),
                (1, [20, 21, 22, 20, 22, 23])]
# level 1: 8 vertices, no UV on the last one, one list over all faces
LEVEL1_VERTS = [(0, i, 9, 0xFF00FF00, 0x11, (4 if i < 7 else None)) for i in range(8)]
LEVEL1_LISTS = [(0, [i for face in FACES for i in (face[0], face[1], face[2], face[0], face[2], face[3])])]
LEVELS = [(200.0, [-1, 0], LEVEL0_VERTS, LEVEL0_LISTS), (2000.0, [-1, 0], LEVEL1_VERTS, LEVEL1_LISTS)]
# animation: one node with keys, one without (dropped by the reader)
ROT_KEYS = [(0, (0, 0, 0, 1)), (30, (0, 0.70710678, 0, 0.70710678))]
POS_KEYS = [(0, (0.5, 0, 1.5)), (30, (0.5, 2, 1.5))]


# ---- binary ----
def b_vertex(v):
    flags, point, normal, c1, c2, uv = v
    uvs = rec("vertex_uvs", u32(1, uv) if uv is not None else u32(0))
    return rec("vertex", u32(flags, point, normal, c1, c2) + uvs)


def b_level(level):
    selection, hierarchy, verts, lists = level
    header = rec("distance_level_header", rec("dlevel_selection", f32(selection)) +
                 rec("hierarchy", u32(len(hierarchy), *hierarchy)))
    prims = []
    for ps, idx in lists:
        prims.append(rec("prim_state_idx", u32(ps)))
        prims.append(rec("indexed_trilist", rec("vertex_idxs", u32(len(idx), *idx)) +
                         rec(NORMAL_IDXS, u32(len(idx) // 3) + u32(*([0] * (len(idx) // 3)))) +
                         rec(FLAGS, u32(0))))
    sub = rec("sub_object", rec(SHAPE_HEADER, u32(0)) + table("vertices", [b_vertex(v) for v in verts]) +
              table("primitives", prims))
    return rec("distance_level", header + table("sub_objects", [sub]))


def b_prim_state(p):
    flags, shader, tex, zbias, vtx, alpha, lmcfg, zbuf = p
    return rec("prim_state", u32(flags, shader) + rec("tex_idxs", u32(len(tex), *tex)) + f32(zbias) +
               u32(vtx, alpha, lmcfg, zbuf))


def b_animations():
    door = rec("anim_node", rec("controllers", u32(2) +
               rec("tcb_rot", u32(len(ROT_KEYS)) + b"".join(rec("slerp_rot", u32(f) + f32(*q)) for f, q in ROT_KEYS)) +
               rec("linear_pos", u32(len(POS_KEYS)) + b"".join(rec("linear_key", u32(f) + f32(*p)) for f, p in POS_KEYS))),
               name="DOOR")
    main = rec("anim_node", rec("controllers", u32(0)), name="MAIN")
    anim = rec("animation", u32(2, 30) + table("anim_nodes", [main, door]))
    return table("animations", [anim])


def cube_body():
    children = [
        rec(SHAPE_HEADER, u32(0, 0)),
        rec(VOLUMES, u32(1) + f32(0, 0, 0, 2)),
        table("shader_names", [rec("named_shader", string(s)) for s in SHADERS]),
        table("texture_filter_names", [rec("named_filter_mode", string(s)) for s in FILTERS]),
        table("points", [rec("point", f32(*p)) for p in P]),
        table("uv_points", [rec("uv_point", f32(*uv)) for uv in UV]),
        table("normals", [rec("vector", f32(*n)) for n in N]),
        table("matrices", [rec("matrix", f32(*m), name=name) for name, m in MATRICES]),
        table("images", [rec("image", string(s)) for s in IMAGES]),
        table("textures", [rec("texture", u32(i, fm) + f32(b) + u32(x)) for i, fm, b, x in TEXTURES]),
        table("vtx_states", [rec("vtx_state", u32(*s)) for s in VTX_STATES]),
        table("prim_states", [b_prim_state(p) for p in PRIM_STATES]),
        rec("lod_controls", u32(1) + rec("lod_control", rec(SHAPE_HEADER, u32(0)) +
                                        table("distance_levels", [b_level(l) for l in LEVELS]))),
        b_animations(),
    ]
    return b"JINX0s1b______\r\n" + rec("shape", b"".join(children))


# ---- text ----
def num(x):
    return repr(float(x)) if isinstance(x, float) else str(x)


def t_level(level):
    selection, hierarchy, verts, lists = level
    out = ["distance_level ( distance_level_header ( dlevel_selection ( %s ) hierarchy ( %d %s ) )"
           % (num(selection), len(hierarchy), " ".join(map(str, hierarchy))),
           " sub_objects ( 1 sub_object ( sub_object_header ( 00000000 -1 -1 ) vertices ( %d" % len(verts)]
    for flags, point, normal, c1, c2, uv in verts:
        uvs = "vertex_uvs ( 1 %d )" % uv if uv is not None else "vertex_uvs ( 0 )"
        out.append("\n  vertex ( %08x %d %d %08x %08x %s )" % (flags, point, normal, c1, c2, uvs))
    out.append(" )\n  vertex_sets ( 1 vertex_set ( 0 0 %d ) )\n  primitives ( %d" % (len(verts), 2 * len(lists)))
    for ps, idx in lists:
        out.append("\n  prim_state_idx ( %d ) indexed_trilist ( vertex_idxs ( %d %s ) normal_idxs ( %d %s ) flags ( %d %s ) )"
                   % (ps, len(idx), " ".join(map(str, idx)), len(idx) // 3, " 0 3" * (len(idx) // 3),
                      len(idx) // 3, " 00000000" * (len(idx) // 3)))
    out.append(" ) ) ) )\n")
    return "".join(out)


def cube_text():
    o = ["SIMISA@@@@@@@@@@JINX0s1t______\r\n\r\n",
         "shape ( shape_header ( 00000000 00000000 )\n",
         " volumes ( 1 vol_sphere ( vector ( 0 0 0 ) 2 ) )\n",
         " shader_names ( %d %s )\n" % (len(SHADERS), " ".join("named_shader ( %s )" % s for s in SHADERS)),
         " texture_filter_names ( %d %s )\n" % (len(FILTERS), " ".join("named_filter_mode ( %s )" % s for s in FILTERS)),
         " points ( %d %s )\n" % (len(P), " ".join("point ( %d %d %d )" % p for p in P)),
         " uv_points ( %d %s )\n" % (len(UV), " ".join("uv_point ( %s %s )" % tuple(map(num, uv)) for uv in UV)),
         " normals ( %d %s )\n" % (len(N), " ".join("vector ( %d %d %d )" % n for n in N)),
         " sort_vectors ( 0 ) colours ( 0 )\n",
         " matrices ( %d %s )\n" % (len(MATRICES), " ".join("matrix %s ( %s )" % (nm, " ".join(map(num, m))) for nm, m in MATRICES)),
         " images ( %d %s )\n" % (len(IMAGES), " ".join('image ( "%s" )' % s for s in IMAGES)),
         " textures ( %d %s )\n" % (len(TEXTURES), " ".join("texture ( %d %d %s %08x )" % (i, fm, num(b), x) for i, fm, b, x in TEXTURES)),
         " light_materials ( 0 ) light_model_cfgs ( 1 light_model_cfg ( 00000000 uv_ops ( 1 uv_op_copy ( 1 0 ) ) ) )\n",
         " vtx_states ( %d %s )\n" % (len(VTX_STATES), " ".join("vtx_state ( %08x %d %d %d %08x )" % s for s in VTX_STATES)),
         " prim_states ( %d" % len(PRIM_STATES)]
    for k, (flags, shader, tex, zbias, vtx, alpha, lmcfg, zbuf) in enumerate(PRIM_STATES):
        o.append("\n  prim_state Ps%d ( %08x %d tex_idxs ( %d %s ) %s %d %d %08x %d )"
                 % (k, flags, shader, len(tex), " ".join(map(str, tex)), num(zbias), vtx, alpha, lmcfg, zbuf))
    o.append(" )\n lod_controls ( 1 lod_control ( distance_levels_header ( 0 ) distance_levels ( %d\n" % len(LEVELS))
    o.extend(t_level(l) for l in LEVELS)
    o.append(" ) ) )\n animations ( 1 animation ( 2 30 anim_nodes ( 2\n  anim_node MAIN ( controllers ( 0 ) )\n")
    o.append("  anim_node DOOR ( controllers ( 2 tcb_rot ( %d %s ) linear_pos ( %d %s ) ) ) ) ) )\n)\n" % (
        len(ROT_KEYS), " ".join("slerp_rot ( %d %s )" % (f, " ".join(map(num, q))) for f, q in ROT_KEYS),
        len(POS_KEYS), " ".join("linear_key ( %d %s )" % (f, " ".join(map(num, p))) for f, p in POS_KEYS)))
    return "".join(o)


def write(name, data):
    with open(os.path.join(DATA, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(DATA, exist_ok=True)
    body = cube_body()
    write("cube.s", b"SIMISA@@@@@@@@@@" + body)
    write("cube_compressed.s", b"SIMISA@F" + u32(len(body)) + b"@@@@" + zlib.compress(body, 9))
    text = cube_text()
    write("cube_text.s", text.encode("ascii"))
    utf16 = subprocess.run(["iconv", "-f", "ASCII", "-t", "UTF-16LE", os.path.join(DATA, "cube_text.s")],
                           check=True, capture_output=True).stdout
    write("cube_utf16.s", b"\xff\xfe" + utf16)


if __name__ == "__main__":
    main()
