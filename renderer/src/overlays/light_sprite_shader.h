/*
 * Holds WGSL that expands each light sprite into six vertices from the vertex index, with the
 * centre, size, colour and axes as vertex inputs. The vertex stage picks the size from radius and
 * distance, enforces a least size in pixels and can dim the sprite to make up for that growth. The
 * fragment stage tints the texture and multiplies by alpha.
 */
#pragma once
// The light sprites' shader: one instanced quad per sprite, grown to its least size in pixels.

namespace tarvelo::renderer {

// At distance 100, with 2 least pixels and a pixel size of 0.001, the size is at least 0.2. If its
// own size is 0.1, the ratio is 0.5 and full spreading leaves a quarter of the alpha. Zero axes
// select the camera's right and up. The output colour is premultiplied, so blending must not apply
// source alpha again.
inline constexpr const char* light_sprite_wgsl = R"(
struct Frame {
    view_projection: mat4x4<f32>,
    right: vec4<f32>,  // w: the size of one pixel at one metre
    up: vec4<f32>,
    eye: vec4<f32>,    // w: the field-of-view factor
};
@group(0) @binding(0) var<uniform> frame: Frame;
@group(0) @binding(1) var light_texture: texture_2d<f32>;
@group(0) @binding(2) var light_sampler: sampler;

struct VertexOut {
    @builtin(position) position: vec4<f32>,
    @location(0) colour: vec4<f32>,
    @location(1) uv: vec2<f32>,
};

@vertex
fn vs_main(@builtin(vertex_index) index: u32,
           @location(0) centre: vec3<f32>,
           @location(1) radius: f32,
           @location(2) uv_rect: vec4<f32>,
           @location(3) colour: vec4<f32>,
           @location(4) far_scale: f32,
           @location(5) axis_x: vec3<f32>,
           @location(6) axis_y: vec3<f32>,
           @location(7) min_pixels: f32,
           @location(8) spread_light: f32) -> VertexOut {
    var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0), vec2<f32>(1.0, 1.0),
                                      vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
    let corner = corners[index];
    let d = distance(frame.eye.xyz, centre);
    let own = max(radius, d * far_scale) * frame.eye.w;
    let size = max(own, d * min_pixels * frame.right.w);
    var ax = axis_x;
    var ay = axis_y;
    if (dot(axis_x, axis_x) < 0.5) {
        ax = frame.right.xyz;
        ay = frame.up.xyz;
    }
    let world = centre + (ax * corner.x + ay * corner.y) * size;
    var out: VertexOut;
    out.position = frame.view_projection * vec4<f32>(world, 1.0);
    let ratio = own / max(size, 0.000001);
    out.colour = vec4<f32>(colour.rgb, colour.a * mix(1.0, ratio * ratio, clamp(spread_light, 0.0, 1.0)));
    let t = corner * 0.5 + vec2<f32>(0.5, 0.5);
    out.uv = vec2<f32>(mix(uv_rect.x, uv_rect.z, t.x), mix(uv_rect.w, uv_rect.y, t.y));
    return out;
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    let texel = textureSample(light_texture, light_sampler, v.uv);
    let intensity = texel.a * v.colour.a;
    return vec4<f32>(texel.rgb * v.colour.rgb * intensity, intensity);
}
)";

}  // namespace tarvelo::renderer
