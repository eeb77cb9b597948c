/*
 * Holds WGSL text in pieces that the CabScreens constructor joins into modules; the frame and sRGB
 * pieces supply functions to the others. The direct way draws the screen triangles straight into
 * the main pass. The sharp way flattens them into a target per surface, in linear premultiplied
 * light, fills the mip levels from it and then composites the result as straight, sRGB-encoded
 * colour. Locations and bindings here must agree with the vertex attributes and layouts set up in
 * that constructor.
 */
#pragma once
// The cab screens' four shader modules: the direct way, the surface content, the downsampling
// of the mip chain and the composite of a surface's image into the main pass.

namespace tarvelo::renderer {

// The module this is joined to must declare the uniform named frame. The struct takes 80 bytes, 64
// for the matrix and 16 for the eye. The lower bound on the length avoids a division by zero when
// the eye is at the point itself.
inline constexpr const char* cab_screen_frame_wgsl = R"(
struct Frame {
    view_projection: mat4x4<f32>,
    eye: vec4<f32>,
};

// Lifted 1 mm toward the eye, so that the screen wins over the panel it lies on.
fn lifted(p: vec3<f32>) -> vec4<f32> {
    let to_eye = frame.eye.xyz - p;
    return frame.view_projection * vec4<f32>(p + to_eye / max(length(to_eye), 0.001) * 0.001, 1.0);
}
)";

// select takes its second argument where the condition holds, channel by channel, so the linear
// part serves the dark values.
inline constexpr const char* cab_screen_srgb_wgsl = R"(
fn srgb_decode(c: vec3<f32>) -> vec3<f32> {
    return select(pow((c + vec3<f32>(0.055)) / 1.055, vec3<f32>(2.4)), c / 12.92, c <= vec3<f32>(0.04045));
}

fn srgb_encode(c: vec3<f32>) -> vec3<f32> {
    return select(1.055 * pow(c, vec3<f32>(1.0 / 2.4)) - vec3<f32>(0.055), c * 12.92, c <= vec3<f32>(0.0031308));
}
)";

// The bias of -0.5 samples half a mip level sharper. Texel and vertex colour are multiplied as
// stored, without decoding, and fs_opaque replaces the resulting alpha by 1.
inline constexpr const char* cab_screen_wgsl = R"(
@group(0) @binding(0) var<uniform> frame: Frame;
@group(0) @binding(1) var screen_texture: texture_2d<f32>;
@group(0) @binding(2) var screen_sampler: sampler;

struct VertexOut {
    @builtin(position) position: vec4<f32>,
    @location(0) colour: vec4<f32>,
    @location(1) uv: vec2<f32>,
};

@vertex
fn vs_main(@location(0) position: vec3<f32>, @location(1) uv: vec2<f32>, @location(2) colour: vec4<f32>) -> VertexOut {
    return VertexOut(lifted(position), colour, uv);
}

@fragment
fn fs_blend(v: VertexOut) -> @location(0) vec4<f32> {
    return textureSampleBias(screen_texture, screen_sampler, v.uv, -0.5) * v.colour;
}

@fragment
fn fs_opaque(v: VertexOut) -> @location(0) vec4<f32> {
    let c = textureSampleBias(screen_texture, screen_sampler, v.uv, -0.5) * v.colour;
    return vec4<f32>(c.rgb, 1.0);
}
)";

// The area fills the whole target, with y flipped because clip space points up: for area (0, 0, 1,
// 1), local (0.25, 0.25) lands at (-0.5, 0.5). The blend entry expects texels that are already
// linear and premultiplied, so only the tint is decoded. The opaque entry multiplies stored values
// as the direct way does, and decodes the product.
inline constexpr const char* cab_screen_content_wgsl = R"(
struct Surface {
    area: vec4<f32>,
};
@group(0) @binding(0) var<uniform> surface: Surface;
@group(1) @binding(0) var source: texture_2d<f32>;
@group(1) @binding(1) var source_sampler: sampler;

struct ContentOut {
    @builtin(position) position: vec4<f32>,
    @location(0) colour: vec4<f32>,
    @location(1) uv: vec2<f32>,
};

@vertex
fn vs_content(@location(1) uv: vec2<f32>, @location(2) colour: vec4<f32>, @location(3) local: vec2<f32>) -> ContentOut {
    let t = (local - surface.area.xy) / (surface.area.zw - surface.area.xy);
    return ContentOut(vec4<f32>(2.0 * t.x - 1.0, 1.0 - 2.0 * t.y, 0.0, 1.0), colour, uv);
}

@fragment
fn fs_content_blend(v: ContentOut) -> @location(0) vec4<f32> {
    let texel = textureSample(source, source_sampler, v.uv);
    let tint = srgb_decode(v.colour.rgb);
    return vec4<f32>(texel.rgb * tint * v.colour.a, texel.a * v.colour.a);
}

@fragment
fn fs_content_opaque(v: ContentOut) -> @location(0) vec4<f32> {
    let texel = textureSample(source, source_sampler, v.uv);
    return vec4<f32>(srgb_decode(texel.rgb * v.colour.rgb), 1.0);
}
)";

// Indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that covers the target
// without a vertex buffer. Level 0.0 is the first level of the bound view, which is the level
// above the one being drawn.
inline constexpr const char* cab_screen_downsample_wgsl = R"(
@group(0) @binding(0) var above: texture_2d<f32>;
@group(0) @binding(1) var above_sampler: sampler;

struct FullOut {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
};

@vertex
fn vs_full(@builtin(vertex_index) index: u32) -> FullOut {
    let p = vec2<f32>(f32((index << 1u) & 2u), f32(index & 2u)) * 2.0 - vec2<f32>(1.0, 1.0);
    return FullOut(vec4<f32>(p, 0.0, 1.0), vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5));
}

@fragment
fn fs_down(v: FullOut) -> @location(0) vec4<f32> {
    return textureSampleLevel(above, above_sampler, v.uv, 0.0);
}
)";

// Divides the alpha out again, since this pipeline's blending multiplies by it. The lower bound
// handles fully transparent texels, and min caps quotients that rounding has pushed above 1.
inline constexpr const char* cab_screen_composite_wgsl = R"(
@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var image: texture_2d<f32>;
@group(1) @binding(1) var image_sampler: sampler;

struct CompositeOut {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
};

@vertex
fn vs_composite(@location(0) position: vec3<f32>, @location(1) uv: vec2<f32>) -> CompositeOut {
    return CompositeOut(lifted(position), uv);
}

@fragment
fn fs_composite(v: CompositeOut) -> @location(0) vec4<f32> {
    let texel = textureSampleBias(image, image_sampler, v.uv, -0.5);
    let straight = min(texel.rgb / max(texel.a, 0.00001), vec3<f32>(1.0));
    return vec4<f32>(srgb_encode(straight), texel.a);
}
)";

}  // namespace tarvelo::renderer
