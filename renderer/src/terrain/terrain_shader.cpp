/*
 * Holds WGSL text and joins it into three module sources: one that shades ground and water sheets,
 * one for water surfaces with waves and reflections, and one that yields positions for depth
 * alone. The first two go through assembled(), which puts the shared lighting, effects, fog, frame
 * and grid text ahead of the module's own; the depth module takes just the grid helpers. In the
 * shaded modules the vertex stage places a point with the draw's matrix, works out its fog and
 * hands its world position on for lighting. Group 0 there carries textures and a sampler, group 1
 * the draw and frame records.
 */
#include "tarvelo/renderer/terrain/terrain_shader.h"

#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/models/model_shader.h"

#include <string_view>

namespace tarvelo::renderer {

namespace {

// The Frame block, the switches and the helpers the terrain and the surface modules share.
constexpr std::string_view frame_wgsl = R"(
struct Frame {
    light_diffuse: vec4<f32>,
    light_ambient: vec4<f32>,
    light_direction: vec4<f32>,
    fog_colour: vec4<f32>,
    fog_distance: vec4<f32>,
    lights: array<Light, 90>,
    ring_counts: array<vec4<i32>, 3>,
    shading: vec4<f32>,
    fog_sun: vec4<f32>,
    fog_ring: array<vec4<f32>, 12>,
}

override experimental: bool = false;
override hdr_output: bool = false;

fn ring_count(r: u32) -> i32 {
    return min(frame.ring_counts[r / 4u][r % 4u], 9);
}

// Highlights roll off above the knee instead of clipping.
fn shoulder(c: vec3<f32>) -> vec3<f32> {
    let rolled = vec3<f32>(0.6) + 0.4 * (vec3<f32>(1.0) - exp(-(c - vec3<f32>(0.6)) / 0.4));
    return select(c, rolled, c > vec3<f32>(0.6));
}
)";

// A tile's vertices are its grid, row by row from the north edge: a vertex's column and row follow
// from its index, and its place from them (grid: vertices a row, metres between them, half the
// tile's width).
constexpr std::string_view grid_wgsl = R"(
fn grid_cell(index: u32, grid: vec4<f32>) -> vec2<f32> {
    let w = u32(grid.x);
    return vec2<f32>(f32(index % w), f32(index / w));
}

fn grid_position(cell: vec2<f32>, height: f32, grid: vec4<f32>) -> vec3<f32> {
    return vec3<f32>(cell.x * grid.y - grid.z, height, grid.z - cell.y * grid.y);
}
)";

// The instance index carries the ring, so a draw can choose its lamps through its first instance:
// ring 3 reads lights from 27 on, nine at most, and rings above 9 are held to 9 to stay within the
// array of 90. vs_main counts texture steps from the patch's first cell: with uv_rows.zw at (16,
// 32), cell (18, 33) lies two column steps and one row step from uv_origin.xy. A packed normal of
// (0.6, 0) gets y = 0.8, and the max keeps rounding from feeding sqrt a negative. In fs_main the
// micro texel is doubled, so 0.5 leaves the base unchanged.
constexpr std::string_view terrain_wgsl = R"(
struct Draw {
    mvp: mat4x4<f32>,
    offset: vec4<f32>,
    uv_rect: vec4<f32>,
    uv_mode: vec4<f32>,
    grid: vec4<f32>,
}

@group(0) @binding(0) var base_texture: texture_2d<f32>;
@group(0) @binding(1) var micro_texture: texture_2d<f32>;
@group(0) @binding(2) var terrain_sampler: sampler;
@group(1) @binding(0) var<uniform> draw: Draw;
@group(1) @binding(1) var<uniform> frame: Frame;

// The normal's x and z; its y is never negative. The patch drawn gives the texture coordinates:
// its origin and steps a column, its steps a row and the cell of its north-west vertex.
struct VertexIn {
    @location(0) height: f32,
    @location(1) normal: vec2<f32>,
    @location(2) uv_origin: vec4<f32>,
    @location(3) uv_rows: vec4<f32>,
    @builtin(vertex_index) index: u32,
    @builtin(instance_index) ring: u32,
}

struct WaterIn {
    @location(0) position: vec3<f32>,
    @location(1) patch_corner: vec2<f32>,
    @location(2) corner: vec2<f32>,
    @builtin(instance_index) ring: u32,
}

struct VertexOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) colour: vec4<f32>,
    @location(2) fog: vec4<f32>,
    @location(3) world: vec3<f32>,
    @location(4) normal: vec3<f32>,
    @location(5) @interpolate(flat) ring: u32,
}

// Everything of the output but the texture coordinates.
fn place(position: vec3<f32>, normal: vec3<f32>, ring: u32) -> VertexOut {
    var out: VertexOut;
    out.ring = min(ring, 9u);
    out.clip = draw.mvp * vec4<f32>(position, 1.0);
    out.world = position + draw.offset.xyz;
    out.normal = normal;
    let facing = clamp(-dot(normal, frame.light_direction.xyz) * 2.0, 0.0, 1.0);
    out.colour = max(max(frame.light_diffuse * facing, vec4<f32>(0.0)), max(frame.light_ambient, vec4<f32>(0.0)));
    out.fog = fog_for(out.clip.w, out.world);
    return out;
}

@vertex
fn vs_main(v: VertexIn) -> VertexOut {
    let cell = grid_cell(v.index, draw.grid);
    let normal = vec3<f32>(v.normal.x, sqrt(max(1.0 - dot(v.normal, v.normal), 0.0)), v.normal.y);
    var out = place(grid_position(cell, v.height, draw.grid), normal, v.ring);
    let step = cell - v.uv_rows.zw;
    let uv = v.uv_origin.xy + step.x * v.uv_origin.zw + step.y * v.uv_rows.xy;
    out.uv = draw.uv_rect.xy + uv * draw.uv_rect.zw;
    return out;
}

// A water layer's sheet; with uv_mode.x set its texture stays put under the moving eye.
@vertex
fn vs_water(v: WaterIn) -> VertexOut {
    var out = place(v.position, vec3<f32>(0.0, 1.0, 0.0), v.ring);
    var start = vec2<f32>(0.0);
    if (draw.uv_mode.x > 0.5) {
        let size = draw.uv_mode.w;
        start = vec2<f32>((v.patch_corner.x + draw.offset.x - draw.uv_mode.y) / size,
                          (draw.uv_mode.z - v.patch_corner.y - draw.offset.z) / size);
    }
    out.uv = start + draw.uv_rect.xy + v.corner * draw.uv_rect.zw;
    return out;
}

fn rts_shading(v: VertexOut, texel: vec4<f32>) -> vec4<f32> {
    let world = vec4<f32>(v.world, 1.0);
    let n = normalize(v.normal);
    var light = vec4<f32>(0.0);
    let count = ring_count(v.ring);
    for (var i = 0; i < count; i = i + 1) {
        let lamp = frame.lights[v.ring * 9u + u32(i)];
        let factor = light_factor(lamp, world, n);
        // A select and not a branch: the CPU rasteriser compiles far less for it.
        light = select(light, max(light, lamp.diffuse * factor), factor >= 0.0);
    }
    let colour = texel * max(v.colour, light);
    let fogged = vec4<f32>((1.0 - v.fog.a) * colour.rgb + v.fog.a * v.fog.rgb, colour.a);
    return select(colour, fogged, v.fog.a > 0.0);
}

fn to_linear(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(2.2));
}

fn to_display(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2));
}

fn lamp_light(lamp: Light, world: vec4<f32>, n: vec3<f32>) -> vec3<f32> {
    if (frame.fog_distance.w > 0.5) {
        let physical = physical_light(lamp, world, n);
        if (physical > 0.0) {
            return to_linear(lamp.diffuse.rgb) * physical;
        }
        return vec3<f32>(0.0);
    }
    let factor = light_factor(lamp, world, n);
    if (factor > 0.0) {
        return to_linear(lamp.diffuse.rgb * factor);
    }
    return vec3<f32>(0.0);
}

fn experimental_shading(v: VertexOut, texel: vec4<f32>) -> vec4<f32> {
    let world = vec4<f32>(v.world, 1.0);
    let base = to_linear(texel.rgb);
    let sun = to_linear(frame.light_diffuse.rgb);
    let sky = to_linear(frame.light_ambient.rgb);
    let n = normalize(v.normal);
    let facing = max(dot(n, -normalize(frame.light_direction.xyz)), 0.0);
    let sun_strength = clamp(dot(sun, vec3<f32>(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
    let shadow = effects_shadow(v.world, n, v.clip);
    let ao = effects_ao(v.clip);
    let ambient = sky * (1.0 - 0.65 * sun_strength) * mix(0.55, 1.0, n.y * 0.5 + 0.5) *
        mix(1.0, frame.shading.x, 1.0 - sun_strength) * ao;
    var lamps = vec3<f32>(0.0);
    if (effects.flags.x != 0u) {
        let cluster = effects_cluster(v.clip, v.world);
        let per_cluster = effects.clusters.w;
        let count = min(cluster_counts[cluster], per_cluster);
        for (var i = 0u; i < count; i = i + 1u) {
            let index = cluster_lights[cluster * per_cluster + i];
            let added = lamp_light(scene_lights[index], world, n);
            if (any(added > vec3<f32>(0.0))) {
                lamps = lamps + added * effects_lamp_shadow(index, v.world, n, v.clip);
            }
        }
    } else {
        let count = ring_count(v.ring);
        for (var i = 0; i < count; i = i + 1) {
            let lamp = frame.lights[v.ring * 9u + u32(i)];
            let added = lamp_light(lamp, world, n);
            if (any(added > vec3<f32>(0.0))) {
                lamps = lamps + added * effects_lamp_shadow_of(lamp, v.world, n, v.clip);
            }
        }
    }
    lamps = lamps * (1.0 - effects.lamps.x);
    var colour = base * (ambient + sun * facing * shadow + lamps);
    let aerial = effects.flags.z != 0u;
    if (aerial) {
        colour = effects_aerial(colour, v.world);
    }
    if (effects.flags.y == 2u) {
        return vec4<f32>(ao, ao, ao, texel.a);
    }
    var display = to_display(select(shoulder(colour), max(colour, vec3<f32>(0.0)), hdr_output));
    if (!aerial && v.fog.a > 0.0) {
        display = mix(display, v.fog.rgb, v.fog.a);
    }
    return vec4<f32>(display, texel.a);
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let texel = textureSample(base_texture, terrain_sampler, v.uv) *
        textureSample(micro_texture, terrain_sampler, v.uv * 16.0) * 2.0;
    // Shaded before the alpha test, so that the effects' texture reads stay in uniform control flow.
    var colour: vec4<f32>;
    if (experimental) {
        colour = experimental_shading(v, texel);
    } else {
        colour = rts_shading(v, texel);
    }
    if (texel.a <= 0.0) {
        return vec4<f32>(0.0);
    }
    return colour;
}
)";

// Three samplings of one wave texture are summed; the second is turned, so its slope is turned
// back before the sum. A new wave speed must stay a multiple of 1/600: 0.015 over 600 s is 9
// repeats. Opacity joins reflection and depth: looking straight down through 1 m of calm water,
// fresnel is 0.02 and through is exp(-0.8) = 0.45, so alpha is about 0.56. The colour is divided
// by that alpha, as it is returned unmultiplied. params.x turns the probe on, params.y is added to
// the depth and params.z scales the slopes. The cube needs a binding even when the probe is off.
constexpr std::string_view surface_wgsl = R"(
struct Draw {
    mvp: mat4x4<f32>,
    offset: vec4<f32>,
    eye: vec4<f32>,
    params: vec4<f32>,
}

@group(0) @binding(0) var wave_texture: texture_2d<f32>;
@group(0) @binding(1) var sky_probe: texture_cube<f32>;
@group(0) @binding(2) var water_sampler: sampler;
@group(1) @binding(0) var<uniform> draw: Draw;
@group(1) @binding(1) var<uniform> frame: Frame;

struct SurfaceIn {
    @location(0) position: vec3<f32>,
    @location(1) depth: f32,
}

struct SurfaceOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) world: vec3<f32>,
    @location(1) depth: f32,
    @location(2) fog: vec4<f32>,
}

@vertex
fn vs_surface(v: SurfaceIn) -> SurfaceOut {
    var out: SurfaceOut;
    out.clip = draw.mvp * vec4<f32>(v.position, 1.0);
    out.world = v.position + draw.offset.xyz;
    out.depth = v.depth + draw.params.y;
    out.fog = fog_for(out.clip.w, out.world);
    return out;
}

fn water_linear(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(2.2));
}

fn water_display(c: vec3<f32>) -> vec3<f32> {
    return pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.2));
}

fn wave(uv: vec2<f32>) -> vec3<f32> {
    return textureSample(wave_texture, water_sampler, uv).xyz * 2.0 - 1.0;
}

// Without a probe the sky is the horizon's fog colour, deepening to blue overhead.
fn sky_towards(d: vec3<f32>) -> vec3<f32> {
    if (draw.params.x > 0.5) {
        return water_linear(textureSampleLevel(sky_probe, water_sampler, d, 0.0).rgb);
    }
    let horizon = water_linear(frame.fog_colour.rgb);
    return mix(horizon, horizon * vec3<f32>(0.45, 0.62, 1.0), sqrt(clamp(d.y, 0.0, 1.0)));
}

@fragment
fn fs_surface(v: SurfaceOut) -> @location(0) vec4<f32> {
    let time = draw.eye.w;
    let p = v.world.xz;
    let turned = vec2<f32>(p.x * 0.8 - p.y * 0.6, p.x * 0.6 + p.y * 0.8);
    // Every speed times 600 s is a whole number of repeats, so the clock's wrap is not seen.
    let a = wave(p / 37.0 + vec2<f32>(0.010, 0.005) * time);
    let b = wave(turned / 13.0 + vec2<f32>(-0.015, 0.010) * time);
    let c = wave(p / 4.3 + vec2<f32>(0.025, -0.030) * time);
    let b_slope = vec2<f32>(b.x * 0.8 + b.y * 0.6, -b.x * 0.6 + b.y * 0.8);

    // Far off, where the ripples shrink below a few pixels, the water becomes a calm mirror.
    let spread = max(abs(dpdx(p)), abs(dpdy(p)));
    let footprint = max(spread.x, spread.y);
    let keep_a = 1.0 - smoothstep(37.0 / 64.0, 37.0 / 16.0, footprint);
    let keep_b = 1.0 - smoothstep(13.0 / 64.0, 13.0 / 16.0, footprint);
    let keep_c = 1.0 - smoothstep(4.3 / 64.0, 4.3 / 16.0, footprint);

    let slope = (a.xy * keep_a + b_slope * keep_b + c.xy * 0.7 * keep_c) * draw.params.z;
    let n = normalize(vec3<f32>(slope.x, 1.0, slope.y));
    let toksvig = clamp((length(a) + length(b) + length(c)) / 3.0, 0.05, 1.0);

    let to_eye = draw.eye.xyz - v.world;
    let view = to_eye / max(length(to_eye), 1e-3);
    let fresnel = 0.02 + 0.98 * pow(1.0 - clamp(dot(n, view), 1e-3, 1.0), 5.0);
    var r = reflect(-view, n);
    r.y = max(r.y, 0.01);
    let reflected = sky_towards(normalize(r));

    let sun = water_linear(frame.light_diffuse.rgb);
    let sky_light = water_linear(frame.light_ambient.rgb);
    let l = -normalize(frame.light_direction.xyz);
    let shadow = effects_shadow(v.world, vec3<f32>(0.0, 1.0, 0.0), v.clip);
    let h = normalize(l + view);
    let power = toksvig * 1500.0 / (toksvig + 1500.0 * (1.0 - toksvig));
    let highlight = pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 25.132741;
    let glint = sun * highlight * (0.02 + 0.98 * pow(1.0 - clamp(dot(view, h), 0.0, 1.0), 5.0)) *
        smoothstep(-0.02, 0.06, l.y) * shadow;

    let body = vec3<f32>(0.035, 0.060, 0.055) * (sky_light + sun * max(l.y, 0.0) * shadow);
    let through = exp(-0.8 * max(v.depth, 0.0) / max(view.y, 0.1));
    let alpha = 1.0 - (1.0 - fresnel) * through;

    var colour = min((reflected * fresnel + body * (1.0 - fresnel) * (1.0 - through) + glint) / max(alpha, 0.02),
                     vec3<f32>(32.0));
    let aerial = experimental && effects.flags.z != 0u;
    if (aerial) {
        colour = effects_aerial(colour, v.world);
    }
    var display = water_display(select(shoulder(colour), max(colour, vec3<f32>(0.0)), hdr_output));
    if (!aerial && v.fog.a > 0.0) {
        display = mix(display, v.fog.rgb, v.fog.a);
    }
    // No water where the ground meets it.
    return vec4<f32>(display, clamp(alpha, 0.0, 1.0) * smoothstep(0.0, 0.35, v.depth));
}
)";

// Draw repeats the terrain module's members although only mvp and grid are read: the three vectors
// between them keep grid at byte 112 in both, so a change to one struct must be made in the other.
// It is bound at group 0 here, not group 1. Only the height comes from the vertex buffer. With 5
// vertices a row, 10 m apart and a half width of 20, index 7 is column 2, row 1, which lands at x
// = 2 * 10 - 20 = 0 and z = 20 - 1 * 10 = 10.
constexpr std::string_view depth_wgsl = R"(
struct Draw {
    mvp: mat4x4<f32>,
    offset: vec4<f32>,
    uv_rect: vec4<f32>,
    uv_mode: vec4<f32>,
    grid: vec4<f32>,
}

@group(0) @binding(0) var<uniform> draw: Draw;

@vertex
fn vs_depth(@location(0) height: f32, @builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
    return draw.mvp * vec4<f32>(grid_position(grid_cell(index, draw.grid), height, draw.grid), 1.0);
}
)";

// Joins the shared pieces and one module's own text into a single source. All of it shares one
// module scope, where WGSL allows a name to be declared only once, so a helper added to a shared
// piece must not clash with one in either module. The terrain and surface texts can both declare
// Draw because each call takes just one of them.
std::string assembled(std::string_view own) {
  std::string source;
  // WGSL lets module-scope names be used before they are declared, so the order of the pieces does
  // not decide whether the source compiles, but leaving one out can. The Frame block needs Light,
  // and both own texts call fog_for and the effects functions, none of which are declared in the
  // text held here. In turn ring_count and the module's shading read the variable named frame,
  // which the own text declares.
  for (std::string_view piece :
       {model_light_record_wgsl(), model_light_functions_wgsl(), effects_block_wgsl(), fog_ring_wgsl(),
        fog_wgsl(), frame_wgsl, grid_wgsl, own})
    source += piece;
  return source;
}

}  // namespace

// Offers vs_main and vs_water for fs_main to follow. The override constants are set when a
// pipeline is created, so one source serves several looks. Left at false, experimental selects
// rts_shading, where hdr_output has no effect. In the experimental look, hdr_output skips the
// shoulder, which otherwise bends values above 0.6 towards 1: an input of 1.0 becomes 0.6 + 0.4 *
// (1 - exp(-1)), about 0.85.
std::string terrain_shader_source() { return assembled(terrain_wgsl); }
// Pairs vs_surface with fs_surface. Here experimental only decides whether the aerial effect may
// replace the plain fog, while hdr_output bypasses the shoulder whichever way experimental is set.
// Both fogs are never applied to the same pixel.
std::string surface_shader_source() { return assembled(surface_wgsl); }
// Bypasses assembled() because a depth pass needs no lights, fog or effects, and because the
// terrain text puts a texture at group 0, binding 0, where this module has its draw record. Each
// view is turned into a string first, since two string views cannot be joined with +.
std::string terrain_depth_shader_source() { return std::string(grid_wgsl) + std::string(depth_wgsl); }

}  // namespace tarvelo::renderer
