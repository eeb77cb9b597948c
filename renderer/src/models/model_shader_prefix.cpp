// The records, bindings and helpers every model shader starts with.

#include "model_shader_texts.h"

namespace tarvelo::renderer {

// As storage array elements Draw and Instance take 144 bytes each and Local 128, so the records
// written on the CPU side must match. The four scalars fill the last 16 bytes of Draw and
// Instance; a fifth would widen the stride to 160 and shift every later element. A posed matrix is
// found at Instance.locals plus Draw.matrix_index, and a negative value in either falls back to
// the matrices in Draw. Zero in decal or portal means no such treatment.
const std::string_view wgsl_model_records = R"(
struct Draw {
    local: mat4x4<f32>,
    local_normal: mat4x4<f32>,
    light_material: i32,
    named_shader: i32,
    matrix_index: i32,
    lod_bias: f32,
}

struct Instance {
    transform: mat4x4<f32>,
    normal: mat4x4<f32>,
    locals: i32,
    ring: i32,
    decal: i32,
    portal: i32,
}

struct Local {
    matrix: mat4x4<f32>,
    normal: mat4x4<f32>,
}
)";

// The portal's columns hold the doorway's centre, its across and up axes and the eye. The w parts
// hold the far cut, the half width, the half height and the near cut, so the axes must have unit
// length for the opening tests to measure distances. A point shows through the doorway when the
// plane crosses the sight line strictly between the eye and it: with the eye 4 before the plane
// and the point 6 behind, t is 0.4. A sight line parallel to the plane counts as missing it. Codes
// 1, 9 and -1 use portal 0; 2, 10 and -2 use portal 1.
const std::string_view wgsl_portal_geometry = R"(
// Whether the sight line from the eye to the point passes through the doorway.
fn through_portal(p: mat4x4<f32>, world: vec3<f32>) -> bool {
    let centre = p[0].xyz;
    let across = p[1].xyz;
    let up = p[2].xyz;
    let eye = p[3].xyz;
    let n = cross(across, up);
    let along = world - eye;
    let towards = dot(n, along);
    if (abs(towards) < 1e-6) {
        return false;
    }
    let t = dot(n, centre - eye) / towards;
    if (!(t > 0.0 && t < 1.0)) {
        return false;
    }
    let at = eye + along * t - centre;
    return abs(dot(at, across)) <= p[1].w && abs(dot(at, up)) <= p[2].w;
}

fn portal_depth(p: mat4x4<f32>, world: vec3<f32>) -> f32 {
    return dot(world - p[0].xyz, normalize(cross(p[1].xyz, p[2].xyz)));
}

fn in_door_opening(p: mat4x4<f32>, d: vec4<f32>, world: vec3<f32>) -> bool {
    let at = world - p[0].xyz;
    return abs(dot(at, p[1].xyz)) <= d.z && abs(dot(at, p[2].xyz)) <= d.w;
}

// Codes 1 to 8 keep the next car's salon seen through the doorway, 9 and above the car beyond it
// between the cuts, negative codes the own car except what shows through the doorway.
fn portal_index(code: i32) -> u32 {
    if (code >= 9) {
        return u32(min(code - 9, 1));
    }
    if (code >= 1) {
        return u32(min(code - 1, 1));
    }
    return u32(min(-(code + 1), 1));
}

fn portal_rule(code: i32, p: mat4x4<f32>, d: vec4<f32>, world: vec3<f32>) -> bool {
    if (code == 0) {
        return true;
    }
    if (code >= 1 && code <= 8) {
        return through_portal(p, world);
    }
    let depth = portal_depth(p, world);
    if (code >= 9) {
        return through_portal(p, world) && p[3].w <= depth && depth < p[0].w &&
            !(depth < d.y && in_door_opening(p, d, world)) && dot(world - p[0].xyz, p[2].xyz) <= d.w;
    }
    return !(through_portal(p, world) && (depth >= p[0].w || (depth >= d.x && in_door_opening(p, d, world))));
}
)";

// The 98 near lights are ten rings of nine plus eight interior lamps, which is why the ring is
// clamped to 9 and counts to 9 and 8. Ring counts are packed four to a vector: ring 6 is
// ring_counts[1].z. An instance_ids entry pairs an instance with a draw record, so one draw call
// can span several records. Private variables do not pass between stages, so the fragment stage
// finds its record again through the flat draw_slot; placement_of reads draw and needs it set
// first. For the mip level, a step of 4 texels per pixel gives 0.5 · log2(16) = 2.
const std::string_view wgsl_common_prefix = R"(
struct Frame {
    lights: array<Light, 1>,
    // Ring k's lights from k · 9, then the interior lamps from 90.
    near_lights: array<Light, 98>,
    ring_counts: array<vec4<i32>, 3>,
    fog_colour: vec4<f32>,
    fog_distance: vec4<f32>,
    view_projection: mat4x4<f32>,
    eye: vec4<f32>,
    shading: vec4<f32>,
    fog_sun: vec4<f32>,
    fog_ring: array<vec4<f32>, 12>,
    portals: array<mat4x4<f32>, 2>,
    portal_doors: array<vec4<f32>, 2>,
}

override alpha_test: bool = false;
override alpha_to_coverage: bool = false;
override hdr_output: bool = false;
override blended: bool = false;

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<storage, read> draws: array<Draw>;
@group(1) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(1) var<storage, read> instances: array<Instance>;
@group(1) @binding(2) var<storage, read> instance_ids: array<vec2<u32>>;
@group(1) @binding(3) var<storage, read> locals: array<Local>;

// The primitive's record; every entry point sets it first.
var<private> draw: Draw;

struct Placement {
    model: mat4x4<f32>,
    normal: mat4x4<f32>,
}

struct VertexIn {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) colour1: vec4<f32>,
    @location(4) colour2: vec4<f32>,
    @builtin(instance_index) instance: u32,
}

struct VertexOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) world: vec4<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) uv: vec2<f32>,
    @location(3) colour: vec4<f32>,
    @location(4) fog: vec4<f32>,
    @location(5) @interpolate(flat) ring: u32,
    @location(6) @interpolate(flat) draw_slot: u32,
    @location(7) @interpolate(flat) portal: i32,
}

// Alpha as coverage: sharpened over the pixel's alpha change and kept up in coarser mip levels,
// where averaging thins out leaves and fences.
fn coverage_alpha(alpha: f32, cutoff: f32, width: f32, mip: f32) -> f32 {
    let kept = alpha * (1.0 + max(mip, 0.0) * 0.25);
    return clamp((kept - cutoff) / max(width, 0.0001) + 0.5, 0.0, 1.0);
}

fn placement(i: u32) -> Placement {
    return placement_of(instances[instance_ids[i].x]);
}

fn placement_of(instance: Instance) -> Placement {
    var local = draw.local;
    var local_normal = draw.local_normal;
    if (instance.locals >= 0 && draw.matrix_index >= 0) {
        let posed = locals[u32(instance.locals + draw.matrix_index)];
        local = posed.matrix;
        local_normal = posed.normal;
    }
    return Placement(instance.transform * local, instance.normal * local_normal);
}

// Sets the primitive's record and everything of the output but normal, colour and fog.
fn place_vertex(v: VertexIn, out: ptr<function, VertexOut>) -> Placement {
    let entry = instance_ids[v.instance];
    let instance = instances[entry.x];
    draw = draws[entry.y];
    let place = placement_of(instance);
    let world = place.model * vec4<f32>(v.position, 1.0);
    var clip = frame.view_projection * world;
    if (instance.decal != 0) {
        clip.z = clip.z * 1.0001;
    }
    (*out).clip = clip;
    (*out).world = world;
    (*out).uv = v.uv;
    (*out).ring = u32(clamp(instance.ring, 0, 9));
    (*out).draw_slot = entry.y;
    (*out).portal = instance.portal;
    return place;
}

struct Texel {
    colour: vec4<f32>,
    width: f32,  // the alpha's change across the pixel
    mip: f32,    // the level it is read at, in texels of the whole texture
}

// Sets the primitive's record and reads its texel, before anything is discarded.
fn read_texel(v: VertexOut) -> Texel {
    draw = draws[v.draw_slot];
    let colour = textureSampleBias(source_texture, source_sampler, v.uv, draw.lod_bias);
    let texels = v.uv * vec2<f32>(textureDimensions(source_texture));
    let dx = dpdx(texels);
    let dy = dpdy(texels);
    return Texel(colour, fwidth(colour.a), 0.5 * log2(max(max(dot(dx, dx), dot(dy, dy)), 1e-8)));
}

fn portal_keeps(code: i32, world: vec3<f32>) -> bool {
    if (code == 0) {
        return true;
    }
    let k = portal_index(code);
    return portal_rule(code, frame.portals[k], frame.portal_doors[k], world);
}

fn ring_count(r: u32) -> i32 {
    return min(frame.ring_counts[r / 4u][r % 4u], 9);
}

)";

// The x and y of fog_sun are the sun's way along the ground, and z and w the point that directions
// are measured from. Solving the angle formula for j gives s: a point 45 degrees from the sun's
// way gives sqrt(0.25) · 11 = 5.5, halfway between colours 5 and 6. Capping i at 10 keeps k + 1
// within the twelve colours when the point lies directly opposite. A zero way switches the ring
// off in favour of the fallback colour, as does a point almost on the origin, where no direction
// exists.
const std::string_view wgsl_fog_ring = R"(
// The horizon's colour in the direction of the point; twelve colours lie at angles (j / 11)² π
// from the sun's way along the ground, denser towards the sun.
fn fog_ring_colour(world: vec3<f32>, fallback: vec3<f32>) -> vec3<f32> {
    return fog_ring_colour_of(frame.fog_sun, world, fallback);
}

fn fog_ring_colour_of(fog_sun: vec4<f32>, world: vec3<f32>, fallback: vec3<f32>) -> vec3<f32> {
    let way = fog_sun.xy;
    let ground = world.xz - fog_sun.zw;
    let size = length(ground);
    let s = sqrt(acos(clamp(dot(ground / max(size, 1e-3), way), -1.0, 1.0)) / 3.14159265) * 11.0;
    let i = min(floor(s), 10.0);
    let k = u32(i);
    let ring = mix(frame.fog_ring[k].rgb, frame.fog_ring[k + 1u].rgb, clamp(s - i, 0.0, 1.0));
    return select(ring, fallback, dot(way, way) < 0.5 || size < 1e-3);
}
)";

// Returns the fog colour with its amount in alpha, for the fragment stage to blend by. With a
// start of 100, an end of 500 and a fog_colour.a of 1, a depth of 300 gives 0.5; an alpha of 2
// would already reach full fog there. An end at or below 0 means no fog at all. A positive end
// that is not beyond the start gives the constant amount fog_colour.a, and the select then
// discards the ramp, whose divisor may be zero.
const std::string_view wgsl_fog = R"(
// Linear RTS fog by the eye's depth, coloured by the horizon behind the point. It chooses with
// select: the CPU rasteriser reads a uniform under a branch lane by lane.
fn fog_for(depth: f32, world: vec3<f32>) -> vec4<f32> {
    let distance = frame.fog_distance;
    let fog_colour = frame.fog_colour;
    let fog_sun = frame.fog_sun;
    let fog_start = distance.x;
    let fog_end = distance.y;
    let colour = fog_ring_colour_of(fog_sun, world, fog_colour.rgb);
    let ramp = clamp(fog_colour.a * (depth - fog_start) / (fog_end - fog_start), 0.0, 1.0);
    let amount = select(fog_colour.a, ramp, fog_end > fog_start);
    return select(vec4<f32>(colour, amount), vec4<f32>(0.0), fog_end <= 0.0);
}
)";

}  // namespace tarvelo::renderer
