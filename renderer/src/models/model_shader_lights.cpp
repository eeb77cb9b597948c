// The light record and the light factors, shared by the model and terrain shaders.

#include "model_shader_texts.h"

namespace tarvelo::renderer {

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
fn spot_shaped(d: f32, exponent: f32) -> f32 {
    let e = exponent / 128.0;
    if (e < 1.0) {
        if (e != 0.0) {
            if (d < 1.0 - e) {
                return 0.0;
            }
            return (d - 1.0 + e) / abs(e);
        }
        if (d < 1.0) {
            return 0.0;
        }
    }
    return d;
}

// Fade with depth, then the Lambert term unless the light's flags switch it off.
fn light_finish(light: Light, factor_in: f32, depth_z: f32, normal: vec3<f32>) -> f32 {
    var factor = factor_in;
    let a = light.attenuation;
    if (depth_z > light.size.z * a.y) {
        let depth = depth_z / light.size.z - a.y;
        let mode = i32(a.x);
        if (mode == 2) {
            factor = factor * (1.0 - depth / a.z);
        } else if (mode == 1) {
            factor = factor * (1.0 - depth * depth / (a.z * a.z));
        }
    }
    if (factor > 0.0 && (i32(light.kind.x) & 32) == 0) {
        factor = factor * clamp(-dot(normal, light.direction) * 2.0 + 0.3, 0.0, 1.0);
    }
    return factor;
}

// The RTS light shape; negative outside the light.
fn light_factor(light: Light, world: vec4<f32>, normal: vec3<f32>) -> f32 {
    var p = (light.translation * world).xyz;
    let kind = i32(light.kind.x) & 31;
    let reach = light_reach(light);
    let count = light.kind.y;
    if (count >= 2.0) {
        let stride = light.array_step;
        let along = dot(p, stride.xyz) / stride.w;
        var closest = round(along);
        if (closest <= -2.0 || closest > count) {
            return -1.0;
        }
        closest = clamp(closest, 0.0, count - 1.0);
        p = p - stride.xyz * closest;
    }
    let s = light.size;
    var d = 0.0;
    if (kind == 0) {
        return -1.0;
    } else if (kind == 1) {
        if (!(p.z > 0.0 && p.z <= reach)) {
            return -1.0;
        }
        d = (sqrt(p.x * p.x + p.y * p.y) - s.w) / (p.z * s.y);
    } else if (kind == 4) {
        if (!(p.z > 0.0 && p.z <= reach)) {
            return -1.0;
        }
        let x = p.x / s.x;
        let y = p.y / s.y;
        d = sqrt(x * x + y * y) / p.z;
    } else if (kind == 2) {
        if (abs(p.z) > reach) {
            return -1.0;
        }
        d = sphere_distance(light, p);
    } else if (kind == 3) {
        if (!(p.z > 0.0 && p.z <= reach)) {
            return -1.0;
        }
        d = max(abs(p.x) / s.x, abs(p.y) / s.y);
    }
    d = spot_shaped(d, light.kind.z);
    if (d > 1.0) {
        return -1.0;
    }
    return light_finish(light, clamp(1.0 - d, 0.0, 1.0), p.z, normal);
}

// Cab and salon lamps: the same shapes bounded by the light's size alone.
fn interior_factor(light: Light, world: vec4<f32>, normal: vec3<f32>) -> f32 {
    let p = (light.translation * world).xyz;
    let kind = i32(light.kind.x) & 31;
    let s = light.size;
    var d = 0.0;
    if (kind == 4) {
        if (!(p.z > 0.0 && p.z <= s.z)) {
            return -1.0;
        }
        d = sqrt(p.x * p.x / s.x + p.y * p.y / s.y) / p.z;
    } else if (kind == 2) {
        if (abs(p.z) > s.z) {
            return -1.0;
        }
        d = sphere_distance(light, p);
    } else if (kind == 3) {
        if (!(p.z > 0.0 && p.z <= s.z)) {
            return -1.0;
        }
        d = max(max(abs(p.x) / s.x, abs(p.y) / s.y), abs(p.z) / s.z);
    } else {
        return -1.0;
    }
    d = spot_shaped(d, light.kind.z);
    return light_finish(light, clamp(1.0 - d, 0.0, 1.0), p.z, normal);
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
