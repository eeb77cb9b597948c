/*
 * Turns scene colours into display colours, one pixel at a time. Curve 0 just clamps the texel.
 * The others decode it to linear light with a power of 2.2, apply the exposure and run a tone
 * curve: 1 is neutral, 3 is aces, 4 is neutral blended towards agx by night, and the remaining
 * values give agx. Saturation comes last, on the display colour, so it acts on curve 0 as well.
 */
#pragma once
// The tone curve's WGSL: one triangle over the screen, one texel read a pixel.

#include <string_view>

namespace tarvelo::renderer {

// Settings and the two bindings must match the block and layout on the C++ side. Vertices 0, 1 and
// 2 land on (-1, -1), (3, -1) and (-1, 3), so one triangle covers the screen. neutral leaves
// values under its 0.76 knee straight apart from the offset, grey 0.5 becoming 0.46, and bends
// brighter ones below 1: grey 1.5 drops to 1.46, then to about 0.94. Its test for top above 0
// keeps black from dividing by zero. agx already returns display values, so it skips encode, and
// curve 4 blends it with an encoded colour for that reason.
inline constexpr std::string_view tone_curve_wgsl = R"(
struct Settings {
    curve: u32,
    exposure: f32,
    night: f32,
    night_exposure: f32,
    saturation: f32,
    pad0: f32,
    pad1: f32,
    pad2: f32,
}

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var<uniform> settings: Settings;

const luma_weights = vec3<f32>(0.2126, 0.7152, 0.0722);

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let uv = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
    return vec4<f32>(uv * 2.0 - 1.0, 0.0, 1.0);
}

// Scaling the whole colour by the offset, not subtracting it from each channel, keeps the hue of
// dark tinted greys (DXT1 endpoints leave greys slightly green).
fn neutral(input: vec3<f32>) -> vec3<f32> {
    var c = input;
    let x = min(c.r, min(c.g, c.b));
    var offset = 0.04;
    if (x < 0.08) {
        offset = x - 6.25 * x * x;
    }
    let top = max(c.r, max(c.g, c.b));
    if (top > 0.0) {
        c = c * ((top - offset) / top);
    }
    let peak = max(c.r, max(c.g, c.b));
    if (peak < 0.76) {
        return c;
    }
    let d = 0.24;
    let new_peak = 1.0 - d * d / (peak + d - 0.76);
    c = c * (new_peak / peak);
    let g = 1.0 - 1.0 / (0.15 * (peak - new_peak) + 1.0);
    return mix(c, vec3<f32>(new_peak), g);
}

fn agx(colour: vec3<f32>) -> vec3<f32> {
    let inset = mat3x3<f32>(
        vec3<f32>(0.842479062253094, 0.0423282422610123, 0.0423756549057051),
        vec3<f32>(0.0784335999999992, 0.878468636469772, 0.0784336),
        vec3<f32>(0.0792237451477643, 0.0791661274605434, 0.879142973793104));
    let outset = mat3x3<f32>(
        vec3<f32>(1.19687900512017, -0.0528968517574562, -0.0529716355144438),
        vec3<f32>(-0.0980208811401368, 1.15190312990417, -0.0980434501171241),
        vec3<f32>(-0.0990297440797205, -0.0989611768448433, 1.15107367264116));
    let low = -12.47393;
    let high = 4.026069;
    var v = inset * max(colour, vec3<f32>(1e-10));
    v = (clamp(log2(v), vec3<f32>(low), vec3<f32>(high)) - low) / (high - low);
    let v2 = v * v;
    let v4 = v2 * v2;
    v = 15.5 * v4 * v2 - 40.14 * v4 * v + 31.96 * v4 - 6.868 * v2 * v + 0.4298 * v2 + 0.1191 * v - 0.00232;
    // The punchy look: plain AgX reads washed out on content painted for a plain display.
    v = pow(max(v, vec3<f32>(0.0)), vec3<f32>(1.35));
    let luma = dot(v, luma_weights);
    v = luma + 1.4 * (v - luma);
    return clamp(outset * v, vec3<f32>(0.0), vec3<f32>(1.0));
}

fn aces(colour: vec3<f32>) -> vec3<f32> {
    let input = mat3x3<f32>(
        vec3<f32>(0.59719, 0.07600, 0.02840),
        vec3<f32>(0.35458, 0.90834, 0.13383),
        vec3<f32>(0.04823, 0.01566, 0.83777));
    let output = mat3x3<f32>(
        vec3<f32>(1.60475, -0.10208, -0.00327),
        vec3<f32>(-0.53108, 1.10813, -0.07276),
        vec3<f32>(-0.07367, -0.00605, 1.07602));
    let v = input * colour;
    let a = v * (v + 0.0245786) - 0.000090537;
    let b = v * (0.983729 * v + 0.4329510) + 0.238081;
    return output * (a / b);
}

fn encode(c: vec3<f32>) -> vec3<f32> {
    return pow(clamp(c, vec3<f32>(0.0), vec3<f32>(1.0)), vec3<f32>(1.0 / 2.2));
}

@fragment
fn fs_main(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
    let drawn = textureLoad(scene, vec2<i32>(position.xy), 0).rgb;
    var colour: vec3<f32>;
    if (settings.curve == 0u) {
        colour = clamp(drawn, vec3<f32>(0.0), vec3<f32>(1.0));
    } else {
        let scene_linear = pow(max(drawn, vec3<f32>(0.0)), vec3<f32>(2.2));
        let linear = scene_linear * settings.exposure;
        if (settings.curve == 4u) {
            colour = encode(neutral(linear));
            if (settings.night > 0.0) {
                colour = mix(colour, agx(scene_linear * settings.night_exposure), settings.night);
            }
        } else if (settings.curve == 1u) {
            colour = encode(neutral(linear));
        } else if (settings.curve == 3u) {
            colour = encode(aces(linear));
        } else {
            colour = agx(linear);
        }
    }
    if (settings.saturation != 1.0) {
        let luma = dot(colour, luma_weights);
        colour = clamp(luma + (colour - luma) * settings.saturation, vec3<f32>(0.0), vec3<f32>(1.0));
    }
    return vec4<f32>(colour, 1.0);
}
)";

}  // namespace tarvelo::renderer
