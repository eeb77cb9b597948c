#pragma once
// WGSL of the interface pipeline: 2D vertices with texture coordinates and a packed colour,
// an orthographic transform, and a gamma step for sRGB targets (ImGui's colours are sRGB).

namespace tarvelo::renderer {

inline constexpr const char* imgui_wgsl = R"(
struct Uniforms {
    transform: mat4x4<f32>,
    gamma: f32,
};

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var atlas_sampler: sampler;
@group(1) @binding(0) var image: texture_2d<f32>;

struct Varyings {
    @builtin(position) position: vec4<f32>,
    @location(0) color: vec4<f32>,
    @location(1) uv: vec2<f32>,
};

@vertex
fn vs_main(@location(0) position: vec2<f32>, @location(1) uv: vec2<f32>,
           @location(2) color: vec4<f32>) -> Varyings {
    var out: Varyings;
    out.position = uniforms.transform * vec4<f32>(position, 0.0, 1.0);
    out.color = color;
    out.uv = uv;
    return out;
}

@fragment
fn fs_main(in: Varyings) -> @location(0) vec4<f32> {
    let c = in.color * textureSample(image, atlas_sampler, in.uv);
    return vec4<f32>(pow(c.rgb, vec3<f32>(uniforms.gamma)), c.a);
}
)";

}  // namespace tarvelo::renderer
