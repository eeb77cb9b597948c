// The light record and the light factors, shared by the model and terrain shaders.

#include "model_shader_texts.h"

namespace tarvelo::renderer {

// The low five bits of kind.x select the shape and the bit worth 32 turns the Lambert term off;
// kind.y counts the lights of a row and kind.z is the spot exponent. The translation matrix takes
// world points into light space, where the cone and box shapes shine along positive z.
// attenuation.x chooses the fade, y is where it starts and z how long it lasts, both as multiples
// of size.z. Each vec3 starts on a 16-byte boundary, so the record spans 192 bytes, and the data
// written for it must leave the same padding.
const std::string_view wgsl_light_record =
    R"(// A further light as a physical source or as an RTS light shape: the record every lamp, ring light
// and the sun share, and the factors the shaders weight its colour by.
struct Light {
    diffuse: vec4<f32>,
    ambient: vec4<f32>,
    position: vec3<f32>,
    direction: vec3<f32>,
    size: vec4<f32>,
    translation: mat4x4<f32>,
    kind: vec4<f32>,
    attenuation: vec4<f32>,
    array_step: vec4<f32>,
}
)";

const std::string_view wgsl_light_functions = R"(
fn light_reach(light: Light) -> f32 {
    return light.size.z * (light.attenuation.y + light.attenuation.z);
}

// Elliptic distance of a light-space point inside a sphere light, 1 at its surface.
fn sphere_distance(light: Light, p: vec3<f32>) -> f32 {
    let s = light.size;
    let x = p.x * s.z / s.x;
    let y = p.y * s.z / s.y;
    return sqrt(x * x + y * y + p.z * p.z) / s.z;
}

// The spot exponent sharpens the edge of the lit shape.
// These shapes choose with select and not with branches: the CPU rasteriser runs every branch for
// all its lanes and keeps each value written under one behind a mask, which costs it far more
// code to compile than a select.
fn spot_shaped(d: f32, exponent: f32) -> f32 {
    let e = exponent / 128.0;
    let soft = select((d - 1.0 + e) / abs(e), 0.0, d < 1.0 - e);
    let hard = select(d, 0.0, d < 1.0);
    return select(d, select(hard, soft, e != 0.0), e < 1.0);
}

// Fade with depth, then the Lambert term unless the light's flags switch it off.
fn light_finish(light: Light, factor_in: f32, depth_z: f32, normal: vec3<f32>) -> f32 {
    let a = light.attenuation;
    let far = depth_z > light.size.z * a.y;
    let depth = depth_z / light.size.z - a.y;
    let mode = i32(a.x);
    var factor = factor_in;
    factor = select(factor, factor * (1.0 - depth / a.z), far && mode == 2);
    factor = select(factor, factor * (1.0 - depth * depth / (a.z * a.z)), far && mode == 1);
    let lambert = clamp(-dot(normal, light.direction) * 2.0 + 0.3, 0.0, 1.0);
    return select(factor, factor * lambert, factor > 0.0 && (i32(light.kind.x) & 32) == 0);
}

// The RTS light shape of a ring light, or of a cab or salon lamp bounded by the light's size
// alone; negative outside the light. One function for both, so that a shader looping over both
// holds one copy of it.
fn near_light_factor(light: Light, world: vec4<f32>, normal: vec3<f32>, interior: bool) -> f32 {
    var p = (light.translation * world).xyz;
    let kind = i32(light.kind.x) & 31;
    let s = light.size;
    let reach = select(light_reach(light), s.z, interior);
    // A row of ring lights: the one nearest along the row lights the point.
    let count = light.kind.y;
    let row = !interior && count >= 2.0;
    let stride = light.array_step;
    let closest = round(dot(p, stride.xyz) / stride.w);
    let off_row = row && (closest <= -2.0 || closest > count);
    p = select(p, p - stride.xyz * clamp(closest, 0.0, count - 1.0), row);

    let ahead = p.z > 0.0 && p.z <= reach;
    let x = p.x / s.x;
    let y = p.y / s.y;
    let across = max(abs(p.x) / s.x, abs(p.y) / s.y);
    var d = 0.0;
    d = select(d, (sqrt(p.x * p.x + p.y * p.y) - s.w) / (p.z * s.y), kind == 1);
    d = select(d, select(sqrt(x * x + y * y), sqrt(p.x * p.x / s.x + p.y * p.y / s.y), interior) / p.z, kind == 4);
    d = select(d, sphere_distance(light, p), kind == 2);
    d = select(d, select(across, max(across, abs(p.z) / s.z), interior), kind == 3);
    var outside = kind == 0 || off_row || (interior && (kind < 2 || kind > 4));
    outside = outside || ((kind == 1 || kind == 3 || kind == 4) && !ahead) || (kind == 2 && abs(p.z) > reach);
    d = spot_shaped(d, light.kind.z);
    outside = outside || (!interior && d > 1.0);
    return select(light_finish(light, clamp(1.0 - d, 0.0, 1.0), p.z, normal), -1.0, outside);
}

fn light_factor(light: Light, world: vec4<f32>, normal: vec3<f32>) -> f32 {
    return near_light_factor(light, world, normal, false);
}

fn interior_factor(light: Light, world: vec4<f32>, normal: vec3<f32>) -> f32 {
    return near_light_factor(light, world, normal, true);
}

// A lamp with a physical fall-off: inverse square from a reference distance, a soft edge and a
// window that reaches 0 at the light's reach.
fn physical_light(light: Light, world: vec4<f32>, normal: vec3<f32>) -> f32 {
    let p = (light.translation * world).xyz;
    let kind = i32(light.kind.x) & 31;
    let reach = light_reach(light);
    let dist = length(p);
    if (reach <= 0.0 || dist >= reach || dist <= 0.0) {
        return 0.0;
    }
    let s = light.size;
    var d = 0.0;
    if (kind == 1) {
        if (!(p.z > 0.0)) {
            return 0.0;
        }
        d = max(sqrt(p.x * p.x + p.y * p.y) - s.w, 0.0) / (p.z * s.y);
    } else if (kind == 4) {
        if (!(p.z > 0.0)) {
            return 0.0;
        }
        let x = p.x / s.x;
        let y = p.y / s.y;
        d = sqrt(x * x + y * y) / p.z;
    } else if (kind == 2) {
        d = sphere_distance(light, p);
    } else if (kind == 3) {
        if (!(p.z > 0.0)) {
            return 0.0;
        }
        d = max(abs(p.x) / s.x, abs(p.y) / s.y);
    } else {
        return 0.0;
    }
    let inner = clamp(1.0 - clamp(light.kind.z / 128.0, 0.0, 1.0), 0.0, 0.9);
    let edge = 1.0 - smoothstep(inner, 1.0, d);
    if (edge <= 0.0) {
        return 0.0;
    }
    var falloff = 1.0;
    var towards = vec3<f32>(0.0, 0.0, -1.0);
    if (kind != 3) {
        let reference = max(s.z * light.attenuation.y, 0.01);
        falloff = min(reference * reference / (dist * dist), 8.0);
        towards = -p / dist;
    }
    let ratio = dist / reach;
    let window = clamp(1.0 - ratio * ratio * ratio * ratio, 0.0, 1.0);
    var lambert = 1.0;
    if ((i32(light.kind.x) & 32) == 0) {
        lambert = max(dot(normalize((light.translation * vec4<f32>(normal, 0.0)).xyz), towards), 0.0);
    }
    return edge * falloff * window * window * lambert;
}
)";

}  // namespace tarvelo::renderer
