// The WGSL that reads the Effects block: its struct, the group-2 bindings and the functions that
// turn the block into per-fragment factors.

#include "effects_compute.h"

#include "tarvelo/renderer/effects/scene_effects.h"

#include <string>

namespace tarvelo::renderer {

namespace {

// The members are vec4s, 4 x 4 matrices and arrays of them, so they pack without padding, 1712
// bytes in all. Whatever fills the buffer has to follow this order: a member inserted in the
// middle moves all that come after it. Uniform arrays need a stride of 16 bytes, which is why
// per-lamp scalars are packed four to a vec4 and read as [s / 4][s % 4]; slot 6 is [1][2]. In
// shadow, the functions below read x as the cascade count, y as strength, z as filter softness in
// texels and w as the divisor that turns texels into map coordinates.
constexpr std::string_view struct_wgsl = R"(
struct Effects {
    cascades: array<mat4x4<f32>, 4>,
    splits: vec4<f32>,
    shadow: vec4<f32>,
    eye: vec4<f32>,
    forward: vec4<f32>,
    clusters: vec4<u32>,
    cluster_params: vec4<f32>,
    screen: vec4<f32>,
    flags: vec4<u32>,
    sun: vec4<f32>,
    aerial: vec4<f32>,
    haze: vec4<f32>,
    sun_colour: vec4<f32>,
    texel: vec4<f32>,
    view: mat4x4<f32>,
    inv_projection: mat4x4<f32>,
    ao: vec4<f32>,
    horizon: vec4<f32>,
    focus: mat4x4<f32>,
    focus_params: vec4<f32>,
    lamps: vec4<f32>,
    lamp_shadows: array<mat4x4<f32>, 8>,
    lamp_shadow_ids: array<vec4<u32>, 2>,
    lamp_shadow_texel: array<vec4<f32>, 2>,
    lamp_shadow_params: vec4<f32>,
    lamp_shadow_keys: array<vec4<f32>, 8>,
    lamp_focus: vec4<f32>,
    fog_sun: vec4<f32>,
    fog_ring: array<vec4<f32>, 12>,
    cloud_area: vec4<f32>,
    cloud_sun: vec4<f32>,
    cloud_edge: vec4<f32>,
}
)";

// effects_cascade_shadow tries the focus map first, then takes the first cascade whose split lies
// beyond the fragment's depth. With splits 10, 30 and 90, a depth of 30 lands in index 2, since
// the test is strict, and the shadow fades out from 81 to 90, the last tenth. Before projection
// the point is pushed along its normal by a number of texels, more at grazing sun, to keep
// surfaces from shadowing themselves. Positions outside a map count as lit. Sampling uses explicit
// levels, which need no derivatives and so are allowed inside these branches and loops.
constexpr std::string_view functions_wgsl = R"(
@group(2) @binding(0) var<uniform> effects: Effects;
@group(2) @binding(1) var shadow_map: texture_depth_2d_array;
@group(2) @binding(2) var shadow_sampler: sampler_comparison;
@group(2) @binding(3) var ao_texture: texture_2d<f32>;
@group(2) @binding(4) var<storage, read> scene_lights: array<Light>;
@group(2) @binding(5) var<storage, read> cluster_counts: array<u32>;
@group(2) @binding(6) var<storage, read> cluster_lights: array<u32>;
@group(2) @binding(7) var lamp_shadow_map: texture_depth_2d_array;
@group(2) @binding(8) var cloud_shadow_map: texture_2d<f32>;
@group(2) @binding(9) var cloud_sampler: sampler;

// Interleaved gradient noise turns the filter's disc from pixel to pixel.
fn effects_turn(frag: vec4<f32>) -> f32 {
    return 6.28318531 * fract(52.9829189 * fract(dot(floor(frag.xy), vec2<f32>(0.06711056, 0.00583715))));
}

fn effects_vogel(i: u32, n: u32, radius: f32, turn: f32) -> vec2<f32> {
    let r = sqrt((f32(i) + 0.5) / f32(n)) * radius;
    let a = f32(i) * 2.3999632 + turn;
    return vec2<f32>(cos(a), sin(a)) * r;
}

fn effects_outside(uv: vec2<f32>, z: f32) -> bool {
    return uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0 || z < 0.0 || z > 1.0;
}

fn effects_cascade_shadow(world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    let count = u32(effects.shadow.x);
    if (count == 0u) {
        return 1.0;
    }
    let depth = dot(world - effects.eye.xyz, effects.forward.xyz);
    let n = normalize(normal);
    let slope = 1.0 - clamp(abs(dot(n, effects.sun.xyz)), 0.0, 1.0);
    let softness = max(effects.shadow.z, 0.5);
    let push = 1.0 + 2.0 * slope + 0.5 * softness;
    var c = vec4<f32>(0.0);
    var layer = 0;
    var texel = 0.0;
    var fade = 1.0;
    var found = false;
    if (effects.focus_params.x > 0.0) {
        let f = effects.focus * vec4<f32>(world + n * effects.focus_params.y * push, 1.0);
        let inner = 1.0 - effects.focus_params.z;
        if (abs(f.x) < inner && abs(f.y) < inner && f.z >= 0.0 && f.z <= 1.0) {
            c = f;
            layer = i32(effects.focus_params.x) - 1;
            texel = effects.focus_params.y;
            found = true;
        }
    }
    if (!found) {
        var index = count;
        for (var i = 0u; i < count; i = i + 1u) {
            if (effects.splits[i] > depth) {
                index = i;
                break;
            }
        }
        if (index >= count) {
            return 1.0;
        }
        texel = effects.texel[index];
        c = effects.cascades[index] * vec4<f32>(world + n * texel * push, 1.0);
        layer = i32(index);
        let last = effects.splits[count - 1u];
        fade = clamp((last - depth) / (last * 0.1), 0.0, 1.0);
    }
    let uv = c.xy * vec2<f32>(0.5, -0.5) + 0.5;
    if (effects_outside(uv, c.z)) {
        return 1.0;
    }
    let radius = max(softness, effects.focus_params.w / texel) / effects.shadow.w;
    let turn = effects_turn(frag);
    var lit = 0.0;
    for (var i = 0u; i < 16u; i = i + 1u) {
        lit = lit + textureSampleCompareLevel(shadow_map, shadow_sampler, uv + effects_vogel(i, 16u, radius, turn),
                                              layer, c.z);
    }
    return mix(1.0, lit / 16.0, fade * effects.shadow.y);
}

fn effects_cloud_shadow(world: vec3<f32>) -> f32 {
    if (effects.cloud_sun.w <= 0.0) {
        return 1.0;
    }
    let d = world - effects.eye.xyz;
    let q = d.xz + effects.cloud_sun.xz * (effects.cloud_area.w - d.y) / max(effects.cloud_sun.y, 0.05);
    let uv = (q - effects.cloud_area.xy) / (2.0 * effects.cloud_area.z) + 0.5;
    let value = textureSampleLevel(cloud_shadow_map, cloud_sampler, uv, 0.0).r;
    let lit = smoothstep(effects.cloud_edge.x, effects.cloud_edge.y, value);
    return mix(1.0, lit, effects.cloud_sun.w);
}

fn effects_shadow(world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    return effects_cascade_shadow(world, normal, frag) * effects_cloud_shadow(world);
}

fn effects_lamp_shadow_slot(s: u32, world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    let m = effects.lamp_shadows[s];
    let rough = m * vec4<f32>(world, 1.0);
    if (rough.w <= 0.0) {
        return 1.0;
    }
    let texel = effects.lamp_shadow_texel[s / 4u][s % 4u] * rough.w;
    let clip = m * vec4<f32>(world + normalize(normal) * texel * 2.0, 1.0);
    let ndc = clip.xyz / clip.w;
    let uv = ndc.xy * vec2<f32>(0.5, -0.5) + 0.5;
    if (effects_outside(uv, ndc.z)) {
        return 1.0;
    }
    let radius = effects.lamp_shadow_params.z / effects.lamp_shadow_params.y;
    let turn = effects_turn(frag);
    var lit = 0.0;
    for (var i = 0u; i < 8u; i = i + 1u) {
        lit = lit + textureSampleCompareLevel(lamp_shadow_map, shadow_sampler,
                                              uv + effects_vogel(i, 8u, radius, turn), i32(s), ndc.z);
    }
    // Fading towards the map's edge leaves no hard line where it ends.
    var fade = smoothstep(0.0, 0.06, min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y)));
    let r = effects.lamp_focus.w;
    if (r > 0.0) {
        fade = fade * (1.0 - smoothstep(0.75 * r, r, distance(world, effects.lamp_focus.xyz)));
    }
    return mix(1.0, lit / 8.0, fade);
}

fn effects_lamp_shadow(index: u32, world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    let count = u32(effects.lamp_shadow_params.x);
    for (var s = 0u; s < count; s = s + 1u) {
        if (effects.lamp_shadow_ids[s / 4u][s % 4u] == index + 1u) {
            return effects_lamp_shadow_slot(s, world, normal, frag);
        }
    }
    return 1.0;
}

// The light rings pack the same lamp, so its to-light translation finds it.
fn effects_lamp_shadow_of(light: Light, world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    let key = light.translation[3].xyz;
    let count = u32(effects.lamp_shadow_params.x);
    for (var s = 0u; s < count; s = s + 1u) {
        if (distance(effects.lamp_shadow_keys[s].xyz, key) < 0.001) {
            return effects_lamp_shadow_slot(s, world, normal, frag);
        }
    }
    return 1.0;
}

fn effects_ao(frag: vec4<f32>) -> f32 {
    if (effects.flags.y == 0u) {
        return 1.0;
    }
    let size = vec2<i32>(textureDimensions(ao_texture));
    let p = clamp(vec2<i32>(frag.xy), vec2<i32>(0), size - 1);
    return textureLoad(ao_texture, p, 0).r;
}

fn effects_cluster(frag: vec4<f32>, world: vec3<f32>) -> u32 {
    let grid = effects.clusters;
    let p = effects.cluster_params;
    let depth = max(dot(world - effects.eye.xyz, effects.forward.xyz), effects.eye.w);
    let slice = u32(clamp(log(depth) * p.z + p.w, 0.0, f32(grid.z - 1u)));
    let x = min(u32(max(frag.x, 0.0) / p.x), grid.x - 1u);
    let y = min(u32(max(frag.y, 0.0) / p.y), grid.y - 1u);
    return (slice * grid.y + y) * grid.x + x;
}

fn effects_fog_ring(ray: vec3<f32>, fallback: vec3<f32>) -> vec3<f32> {
    let way = effects.fog_sun.xy;
    let flat_length = length(ray.xz);
    if (dot(way, way) < 0.5 || flat_length < 0.001) {
        return fallback;
    }
    let s = sqrt(acos(clamp(dot(ray.xz / flat_length, way), -1.0, 1.0)) / 3.14159265) * 11.0;
    let i = min(u32(s), 10u);
    return mix(effects.fog_ring[i].xyz, effects.fog_ring[i + 1u].xyz, clamp(s - f32(i), 0.0, 1.0));
}

fn effects_aerial(colour: vec3<f32>, world: vec3<f32>) -> vec3<f32> {
    let ray = world - effects.eye.xyz;
    let d = length(ray);
    if (d <= 0.0) {
        return colour;
    }
    var optical = effects.aerial.x * d;
    let rise = ray.y * effects.aerial.y;
    if (abs(rise) > 0.0001) {
        optical = optical * (1.0 - exp(-rise)) / rise;  // the haze thins with height
    }
    let t = exp(-optical);
    let c = dot(ray / d, effects.sun.xyz);
    let g = effects.aerial.z;
    let phase = (1.0 - g * g) / (12.566371 * pow(max(1.0 + g * g - 2.0 * g * c, 0.0001), 1.5));
    var scattered = effects.haze.xyz + effects.sun_colour.xyz * phase * effects.aerial.w;
    let sky = effects_fog_ring(ray, effects.horizon.xyz);
    if (effects.fog_sun.x != 0.0 || effects.fog_sun.y != 0.0) {
        scattered = sky;
    }
    let hazy = colour * t + scattered * (1.0 - t);
    if (effects.horizon.w <= 0.0) {
        return hazy;
    }
    return mix(hazy, sky, smoothstep(0.75 * effects.horizon.w, effects.horizon.w, d) * clamp(effects.haze.w, 0.0, 1.0));
}
)";

}  // namespace

// For shaders that need the block but not the shading functions. The compute kernels join this
// text to bindings of their own in group 0; the full text would bring in the group 2 bindings and
// a use of Light, which they do not declare. The view refers to a string literal and stays valid
// for the whole run.
std::string_view effects_struct_wgsl() { return struct_wgsl; }

// A shader using this text must declare Light itself and leave group 2 to it. Lamp slots store the
// lamp index plus one, so a zero entry matches no lamp. effects_fog_ring spaces its 12 colours by
// the square root of the angle from the sun's heading, finer near the sun: 45 degrees gives
// sqrt(0.25) * 11 = 5.5, halfway between entries 5 and 6. The index stops at 10 so that i + 1
// stays in the array. In effects_aerial the height factor (1 - exp(-rise)) / rise tends to 1 as
// rise nears 0, so small values skip it and avoid dividing by zero.
std::string_view effects_block_wgsl() {
  // Joined once, on the first call, and kept until the program ends. The function returns a view,
  // which would dangle if this string were an ordinary local. Initialisation of a static local is
  // thread-safe in C++, so first calls from several threads still build one text.
  static const std::string text = std::string(struct_wgsl) + std::string(functions_wgsl);
  return text;
}

}  // namespace tarvelo::renderer
