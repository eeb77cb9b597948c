/*
 * Holds the shader source as one string: two vertex stages, one for layer domes and one for
 * satellite quads, feed a shared fragment stage that multiplies the texture by a colour and mixes
 * in fog.
 */
#pragma once
// WGSL of the content's sky layers and satellites.

#include <string_view>

namespace tarvelo::renderer {

// Draw and Frame have to match SkyDrawBlock and FrameBlock in layout. Fog is off when its end is 0
// or less; with start 100, end 500 and fog alpha 1, a distance of 200 gives 0.25. Flag bit 1
// enlarges a satellite by its projected offset: a length of 1400 gives 1 + 1000 * 0.0008 = 1.8,
// and the limit of 2.7 is reached at 2525. Flag bit 2 sets clip z to 0, the far end of reversed
// depth, which the Equal pipelines rely on. Shader kinds 1, 3 and 6 ignore light, and only the
// fragment's rgb takes fog, so alpha still drives blending.
inline constexpr std::string_view sky_layers_wgsl = R"(
struct Draw {
    mvp: mat4x4<f32>,
    shift: vec4<f32>,
    colour: vec4<f32>,
    azimuth: vec4<f32>,
    half_size: f32,
    named_shader: i32,
    draw_flags: i32,
    padding: f32,
};

struct Frame {
    light_diffuse: vec4<f32>,
    light_ambient: vec4<f32>,
    fog_colour: vec4<f32>,
    fog_distance: vec4<f32>,
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(1) @binding(0) var<uniform> draw: Draw;
@group(1) @binding(1) var<uniform> frame: Frame;

struct VertexIn {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
};

struct VertexOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) colour: vec4<f32>,
    @location(2) fog: vec4<f32>,
};

fn fog_for(distance: f32) -> vec4<f32> {
    let start = frame.fog_distance.x;
    let end = frame.fog_distance.y;
    if (end <= 0.0) { return vec4<f32>(0.0); }
    if (end > start) {
        return vec4<f32>(frame.fog_colour.rgb, clamp(frame.fog_colour.a * (distance - start) / (end - start), 0.0, 1.0));
    }
    return frame.fog_colour;
}

fn unlit(shader: i32) -> bool { return shader == 1 || shader == 3 || shader == 6; }

@vertex fn vs_sky(in: VertexIn) -> VertexOut {
    var out: VertexOut;
    out.clip = draw.mvp * vec4<f32>(in.position, 1.0);
    out.uv = in.uv + draw.shift.xy;
    var colour = vec4<f32>(1.0);
    if (!unlit(draw.named_shader)) {
        colour = max(max(frame.light_diffuse, vec4<f32>(0.0)), max(frame.light_ambient, vec4<f32>(0.0, 0.0, 0.0, 1.0)));
    }
    colour.a = draw.shift.z;
    out.colour = colour;
    out.fog = fog_for(length(in.position));
    return out;
}

@vertex fn vs_satellite(in: VertexIn) -> VertexOut {
    let corner = vec3<f32>(in.position.xy * draw.half_size, in.position.z);
    let ca = cos(-draw.azimuth.x);
    let sa = sin(-draw.azimuth.x);
    let ce = cos(draw.azimuth.y);
    let se = sin(draw.azimuth.y);
    var scale = 1.0;
    var fog = vec4<f32>(0.0);
    if ((draw.draw_flags & 1) != 0) {
        let centre = corner.z * vec3<f32>(sa * ce, se, ca * ce);
        let projected = draw.mvp * vec4<f32>(centre, 1.0);
        let l = length(projected.xy);
        if (l > 400.0) { scale = min(1.0 + (l - 400.0) * 0.0008, 2.7); }
        fog = fog_for(length(corner));
    }
    let x = corner.x * scale;
    let y = corner.y * scale;
    let z = corner.z;
    let placed = vec3<f32>((x * ca + z * sa) * ce, y * ce + z * se, (-x * sa + z * ca) * ce);
    var out: VertexOut;
    out.clip = draw.mvp * vec4<f32>(placed, 1.0);
    if ((draw.draw_flags & 2) != 0) { out.clip.z = 0.0; }
    out.uv = in.uv;
    out.colour = select(draw.colour, vec4<f32>(1.0), unlit(draw.named_shader));
    out.fog = fog;
    return out;
}

@fragment fn fs_main(in: VertexOut) -> @location(0) vec4<f32> {
    var colour = textureSample(source_texture, source_sampler, in.uv) * in.colour;
    if (in.fog.a > 0.0) {
        colour = vec4<f32>((1.0 - in.fog.a) * colour.rgb + in.fog.a * in.fog.rgb, colour.a);
    }
    return colour;
}
)";

}  // namespace tarvelo::renderer
