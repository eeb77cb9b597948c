"""Writes the shapes and the signal configuration that the signal checker's shape tests look
into, built triangle by triangle from the binary shape record layout, into an installation root.

ROUTES/Lens: sigcfg.dat and SHAPES/LensSig.s, a signal whose lights sit 0.1 m and 0.2 m behind
glass (and a light too small to look at); SHAPES/RayShape.s with SHAPES/RayAlpha.ace, three
draws stacked along z under the rays; SHAPES/Coplanar.s, two draws in one plane.

usage: make_signal_shapes.py <installation root>
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "demo"))
from demo_gen.ace import ace  # noqa: E402
from demo_gen.shape import FLAGS, NORMAL_IDXS, SHAPE_HEADER, VOLUMES, f32, rec, string, table, u32  # noqa: E402
from demo_gen.simis import block, header, quote  # noqa: E402


class Draw:
    """Triangles of one prim state; each vertex is ((x, y, z), (u, v))."""

    def __init__(self, prim_state, triangles):
        self.prim_state, self.triangles = prim_state, triangles


def quad(x0, x1, y0, y1, z, uv=(0.0, 0.0)):
    a, b, c, d = (x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z)
    return [((a, uv), (b, uv), (c, uv)), ((a, uv), (c, uv), (d, uv))]


def shape(matrices, draws, prim_states, images=(), textures=(), shaders=("TexDiff",)):
    """matrices: (name, (tx, ty, tz)); prim_states: (shader, texture indices, matrix, z bias)."""
    points, uvs, vertices, prims = [], [], [], []
    for draw in draws:
        idx = []
        for triangle in draw.triangles:
            for position, uv in triangle:
                points.append(position)
                uvs.append(uv)
                idx.append(len(vertices))
                vertices.append(len(points) - 1)
        prims.append(rec("prim_state_idx", u32(draw.prim_state)))
        prims.append(rec("indexed_trilist", rec("vertex_idxs", u32(len(idx), *idx)) +
                         rec(NORMAL_IDXS, u32(len(idx) // 3) + u32(*([0] * (len(idx) // 3)))) + rec(FLAGS, u32(0))))
    vtx = [rec("vertex", u32(0, p, 0, 0xFFFFFFFF, 0) + rec("vertex_uvs", u32(1, p))) for p in vertices]
    hierarchy = [-1] + [0] * (len(matrices) - 1)
    level = rec("distance_level",
                rec("distance_level_header", rec("dlevel_selection", f32(2000.0)) +
                    rec("hierarchy", u32(len(hierarchy), *hierarchy))) +
                table("sub_objects", [rec("sub_object", rec(SHAPE_HEADER, u32(0)) + table("vertices", vtx) +
                                          table("primitives", prims))]))
    children = [
        rec(SHAPE_HEADER, u32(0, 0)),
        rec(VOLUMES, u32(1) + f32(0, 0, 0, 10)),
        table("shader_names", [rec("named_shader", string(s)) for s in shaders]),
        table("texture_filter_names", [rec("named_filter_mode", string("MipLinear"))]),
        table("points", [rec("point", f32(*p)) for p in points]),
        table("uv_points", [rec("uv_point", f32(*uv)) for uv in uvs]),
        table("normals", [rec("vector", f32(0, 0, 1))]),
        table("matrices", [rec("matrix", f32(1, 0, 0, 0, 1, 0, 0, 0, 1, *at), name=name) for name, at in matrices]),
        table("images", [rec("image", string(i)) for i in images]),
        table("textures", [rec("texture", u32(image, 0) + f32(0.0) + u32(0xFF000000)) for image in textures]),
        table("vtx_states", [rec("vtx_state", u32(0, m, 0xFFFFFFFB, 0, 2)) for _, _, m, _ in prim_states]),
        table("prim_states", [rec("prim_state", u32(0, shader) + rec("tex_idxs", u32(len(tex), *tex)) + f32(bias) +
                                  u32(n, 0, 0, 1)) for n, (shader, tex, _, bias) in enumerate(prim_states)]),
        rec("lod_controls", u32(1) + rec("lod_control", rec(SHAPE_HEADER, u32(0)) +
                                        table("distance_levels", [level]))),
    ]
    body = b"JINX0s1b______\r\n" + rec("shape", b"".join(children))
    return b"SIMISA@F" + struct.pack("<I", len(body)) + b"@@@@" + zlib.compress(body, 9)


def lens_sigcfg():
    def light(n, name, y, radius):
        return block("SignalLight", n, quote(name), children=[
            block("Position", 0, y, 0, indent=5), block("Radius", radius, indent=5)], indent=4)
    lights = [light(0, "Near", 1.0, 0.1), light(1, "Far", 2.0, 0.1), light(2, "Tiny", 3.0, 0.02)]
    draws = [block("SignalDrawState", 0, quote("Red"), children=[
        block("DrawLights", 1, children=[block("DrawLight", 0, indent=6)], indent=5)], indent=4)]
    signal_type = block("SignalType", quote("LensA"), children=[
        block("SignalFnType", "NORMAL", indent=3), block("SignalLightTex", quote("lamp"), indent=3),
        block("SignalLights", 3, children=lights, indent=3), block("SignalDrawStates", 1, children=draws, indent=3),
        block("SignalAspects", 1, children=[block("SignalAspect", "STOP", quote("Red"), indent=4)], indent=3)],
        indent=2)

    def head(n, name):
        return block("SignalSubObj", n, quote(name), quote("head"), children=[
            block("SigSubType", "SIGNAL_HEAD", indent=5), block("SigSubSType", quote("LensA"), indent=5)], indent=4)
    signal_shape = block("SignalShape", quote("LensSig.s"), quote("lens test"), children=[
        block("SignalSubObjs", 2, children=[head(0, "HEAD1"), head(1, "HEAD2")], indent=3)], indent=2)
    return header("h0t") + "".join([
        block("LightTextures", 1, children=[block("LightTex", quote("lamp"), quote("Lamp.ace"), 0, 0, 1, 1, indent=2)],
              indent=1),
        block("LightsTab", 1, children=[block("LightsTabEntry", quote("Red"), children=[
            block("colour", 255, 255, 0, 0, indent=3)], indent=2)], indent=1),
        block("SignalTypes", 1, children=[signal_type], indent=1),
        block("SignalShapes", 1, children=[signal_shape], indent=1),
        block("ScriptFiles", 0, indent=1)])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    shapes = os.path.join(sys.argv[1], "ROUTES", "Lens", "SHAPES")
    write(os.path.join(sys.argv[1], "ROUTES", "Lens", "sigcfg.dat"), lens_sigcfg())
    # HEAD2 stands at the same x and y as HEAD1, so its lights are the same lights.
    write(os.path.join(shapes, "LensSig.s"), shape(
        [("MAIN", (0, 0, 0)), ("HEAD1", (0, 0, 0)), ("HEAD2", (0, 0, 0.5))],
        [Draw(0, quad(-0.5, 0.5, 0.5, 1.5, 0.1) + quad(-0.5, 0.5, 1.5, 2.5, 0.2) + quad(-0.5, 0.5, 2.5, 3.5, 0.1))],
        [(0, [], 0, 0.0)]))
    # Alpha by column 0, 85, 170, 255: u = -0.25 samples the last column.
    write(os.path.join(shapes, "RayAlpha.ace"), ace(4, 1, lambda x, y: (255, 255, 255, 85 * x), alpha=True))
    def tri(z, uv):
        return [(((-2, -2, z), uv), ((6, -2, z), uv), ((-2, 6, z), uv))]
    write(os.path.join(shapes, "RayShape.s"), shape(
        [("MAIN", (0, 0, 0))],
        [Draw(0, tri(1.0, (-0.25, 0.5))), Draw(1, tri(0.5, (0.5, 0.5))), Draw(2, tri(2.0, (0.5, 0.5)))],
        [(0, [0], 0, 0.0), (1, [], 0, 0.0), (0, [1], 0, 0.0)],
        images=["RayAlpha.ace", "Missing.ace"], textures=[0, 1], shaders=("TexDiff", "BlendATexDiff")))
    write(os.path.join(shapes, "Coplanar.s"), shape(
        [("MAIN", (0, 0, 0))],
        [Draw(0, [(((0, 0, 0), (0, 0)), ((1, 0, 0), (0, 0)), ((0, 1, 0), (0, 0)))]),
         Draw(1, [(((0.1, 0.1, 0.0005), (0, 0)), ((0.5, 0.1, 0.0005), (0, 0)), ((0.1, 0.5, 0.0005), (0, 0)))])],
        [(0, [], 0, 0.0), (0, [], 0, 0.5)]))


if __name__ == "__main__":
    main()
