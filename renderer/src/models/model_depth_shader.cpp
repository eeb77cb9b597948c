// The depth passes' shader: shadow maps and the camera's depth pre-pass.

#include "model_shader_texts.h"

namespace tarvelo::renderer {

// Draw, Instance, Local, portal_index and portal_rule are used but not declared in this text, so
// it must be compiled together with text that declares them. The instance index, which includes
// the draw's first instance, selects a pair in instance_ids: x is the instance and y the draw
// record. A posed instance replaces the record's rest matrix: with instance.locals 40 and
// matrix_index 3, locals[43] is used; a negative value in either keeps the rest matrix.
// fs_cutout_portal samples the texture before any branch, because textureSample needs uniform
// control flow for its derivatives.
const std::string_view wgsl_depth_shader = R"(
struct DepthFrame {
    view_projection: mat4x4<f32>,
    portals: array<mat4x4<f32>, 2>,
    portal_doors: array<vec4<f32>, 2>,
}

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<storage, read> draws: array<Draw>;
@group(1) @binding(0) var<uniform> depth_frame: DepthFrame;
@group(1) @binding(1) var<storage, read> instances: array<Instance>;
@group(1) @binding(2) var<storage, read> instance_ids: array<vec2<u32>>;
@group(1) @binding(3) var<storage, read> locals: array<Local>;

struct DepthOut {
    @builtin(position) clip: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) world: vec3<f32>,
    @location(2) @interpolate(flat) portal: i32,
}

fn portal_keeps(code: i32, world: vec3<f32>) -> bool {
    if (code == 0) {
        return true;
    }
    let k = portal_index(code);
    return portal_rule(code, depth_frame.portals[k], depth_frame.portal_doors[k], world);
}

@vertex
fn vs_depth(@location(0) position: vec3<f32>, @location(2) uv: vec2<f32>,
            @builtin(instance_index) index: u32) -> DepthOut {
    let entry = instance_ids[index];
    let instance = instances[entry.x];
    let primitive = draws[entry.y];
    var local = primitive.local;
    if (instance.locals >= 0 && primitive.matrix_index >= 0) {
        local = locals[u32(instance.locals + primitive.matrix_index)].matrix;
    }
    let world = instance.transform * local * vec4<f32>(position, 1.0);
    var out: DepthOut;
    out.clip = depth_frame.view_projection * world;
    out.uv = uv;
    out.world = world.xyz;
    out.portal = instance.portal;
    return out;
}

fn cut_out(v: DepthOut) -> bool {
    return textureSample(source_texture, source_sampler, v.uv).a < 0.5;
}

@fragment
fn fs_cutout(v: DepthOut) {
    if (cut_out(v)) {
        discard;
    }
}

@fragment
fn fs_portal(v: DepthOut) {
    if (!portal_keeps(v.portal, v.world)) {
        discard;
    }
}

@fragment
fn fs_cutout_portal(v: DepthOut) {
    let cut = cut_out(v);
    if (cut || !portal_keeps(v.portal, v.world)) {
        discard;
    }
}
)";

}  // namespace tarvelo::renderer
