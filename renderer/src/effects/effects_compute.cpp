/*
 * Builds the compute pipelines for ambient occlusion, its blur and the cluster light lists, sizes
 * the occlusion targets and records the dispatches. make_compute_objects comes first, because
 * ensure_ao_targets checks whether the low pipelines exist before it picks half size. The choice
 * is kept in ao_half, which record_occlusion reads, so that the pipelines it dispatches agree with
 * the size of the raw target. Raw occlusion is written first and the blur then turns it into a
 * full-size result. With occlusion off, a single texel of 1 takes the place of the targets.
 */
#include "effects_compute.h"

#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "device/wgsl_module.h"
#include "models/pipeline_parts.h"

#include "tarvelo/renderer/device/gpu_timer.h"

#include <string>

namespace tarvelo::renderer {

namespace {

// Bindings 0 and 1 are the same for the GTAO and the blur kernel, which both start with this text.
// The assignment kernel declares its own set, since its binding 1 is a storage buffer. The Effects
// struct text has to be joined on as well, or the type is undeclared.
constexpr std::string_view kernels_wgsl = R"(
@group(0) @binding(0) var<uniform> effects: Effects;
@group(0) @binding(1) var depth_texture: texture_depth_2d;
)";

constexpr std::string_view gtao_wgsl = R"(
@group(0) @binding(2) var ao_out: texture_storage_2d<r32float, write>;

override slices: u32 = 2u;
override steps: u32 = 6u;
override scale: u32 = 1u;
override max_radius: f32 = 96.0;

const pi = 3.14159265;

fn view_position(pixel: vec2<i32>) -> vec3<f32> {
    let size = vec2<i32>(textureDimensions(depth_texture));
    let p = clamp(pixel, vec2<i32>(0), size - 1);
    let depth = textureLoad(depth_texture, p, 0);
    let uv = (vec2<f32>(p) + 0.5) / vec2<f32>(size);
    let h = effects.inv_projection * vec4<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
    return h.xyz / h.w;
}

fn on_frame(pixel: vec2<i32>, size: vec2<i32>) -> f32 {
    return select(0.0, 1.0, all(pixel >= vec2<i32>(0)) && all(pixel < size));
}

@compute @workgroup_size(8, 8)
fn gtao(@builtin(global_invocation_id) id: vec3<u32>) {
    let out_size = textureDimensions(ao_out);
    if (id.x >= out_size.x || id.y >= out_size.y) {
        return;
    }
    let texel = vec2<i32>(id.xy);
    let size = vec2<i32>(textureDimensions(depth_texture));
    let pixel = min(texel * i32(scale), size - 1);
    if (textureLoad(depth_texture, pixel, 0) <= 0.0) {
        textureStore(ao_out, texel, vec4<f32>(1.0));
        return;
    }
    let p = view_position(pixel);
    let l = view_position(pixel + vec2<i32>(-1, 0));
    let r = view_position(pixel + vec2<i32>(1, 0));
    let u = view_position(pixel + vec2<i32>(0, -1));
    let d = view_position(pixel + vec2<i32>(0, 1));
    // At the frame's edge the outer neighbour clamps onto the pixel itself: a zero tangent, and
    // without this the edge texel reads fully occluded.
    let last = size - 1;
    var dx = p - l;
    if (pixel.x == 0 || (pixel.x < last.x && abs(r.z - p.z) < abs(p.z - l.z))) {
        dx = r - p;
    }
    var dy = p - u;
    if (pixel.y == 0 || (pixel.y < last.y && abs(d.z - p.z) < abs(p.z - u.z))) {
        dy = d - p;
    }
    let v = normalize(-p);
    let across = cross(dy, dx);
    var n = v;
    if (dot(across, across) > 0.0) {
        n = normalize(across);
    }
    if (dot(n, v) < 0.0) {
        n = -n;
    }
    let radius = effects.ao.x;
    let per_metre = f32(size.y) * 0.5 / (effects.ao.z * max(-p.z, 0.01));
    let radius_pixels = min(radius * per_metre, max_radius);
    if (radius_pixels < 1.0) {
        textureStore(ao_out, texel, vec4<f32>(1.0));
        return;
    }
    let noise = fract(52.9829189 * fract(0.06711056 * f32(texel.x) + 0.00583715 * f32(texel.y)));
    let noise2 = fract(noise * 7.13 + 0.37);
    let range = 0.615 * radius;
    let start = radius * (1.0 - 0.615);
    var sum = 0.0;
    for (var s = 0u; s < slices; s = s + 1u) {
        let phi = (f32(s) + noise) * pi / f32(slices);
        let omega = vec2<f32>(cos(phi), -sin(phi));
        let direction = vec3<f32>(omega.x, -omega.y, 0.0);
        let ortho = direction - dot(direction, v) * v;
        let axis = normalize(cross(ortho, v));
        let projected = n - axis * dot(n, axis);
        let length_n = length(projected);
        if (length_n < 0.0001) {
            continue;
        }
        let cos_n = clamp(dot(projected, v) / length_n, 0.0, 1.0);
        let angle_n = sign(dot(ortho, projected)) * acos(cos_n);
        let low0 = cos(angle_n + pi / 2.0);
        let low1 = cos(angle_n - pi / 2.0);
        var horizon0 = low0;
        var horizon1 = low1;
        for (var k = 0u; k < steps; k = k + 1u) {
            let t = pow((f32(k) + noise2) / f32(steps), 2.0);
            let offset = omega * max(t * radius_pixels, f32(k) + 1.0);
            let step = vec2<i32>(round(offset));
            let q0 = view_position(pixel + step);
            let q1 = view_position(pixel - step);
            let dist0 = length(q0 - p);
            let dist1 = length(q1 - p);
            // A tap off the frame would read the edge's depth instead: it does not count.
            let w0 = clamp(dist0 * (-1.0 / range) + start / range + 1.0, 0.0, 1.0) * on_frame(pixel + step, size);
            let w1 = clamp(dist1 * (-1.0 / range) + start / range + 1.0, 0.0, 1.0) * on_frame(pixel - step, size);
            horizon0 = max(horizon0, mix(low0, dot((q0 - p) / max(dist0, 0.0001), v), w0));
            horizon1 = max(horizon1, mix(low1, dot((q1 - p) / max(dist1, 0.0001), v), w1));
        }
        let h0 = clamp(-acos(clamp(horizon1, -1.0, 1.0)), angle_n - pi / 2.0, angle_n + pi / 2.0);
        let h1 = clamp(acos(clamp(horizon0, -1.0, 1.0)), angle_n - pi / 2.0, angle_n + pi / 2.0);
        let sn = sin(angle_n);
        sum = sum + length_n * ((cos_n + 2.0 * h0 * sn - cos(2.0 * h0 - angle_n)) / 4.0 +
                                (cos_n + 2.0 * h1 * sn - cos(2.0 * h1 - angle_n)) / 4.0);
    }
    let visibility = max(sum / f32(slices), 0.0);
    textureStore(ao_out, texel, vec4<f32>(pow(visibility, effects.ao.y)));
}
)";

// Averages (2 * reach + 1) squared taps, 25 by default, weighted by how near their depth is to the
// centre's. The tolerance is 3% of the centre depth, at least 0.02: at depth 10 a tap 0.3 away
// weighs exp(-1), about 0.37. The output is full size, and pixel / scale finds the input texel. At
// scale 2 no input texel may match the centre's depth, so a floor weight of 0.001 keeps the sum
// from vanishing; at scale 1 the centre tap itself weighs 1. The result stays within 0.03 to 1.
constexpr std::string_view blur_wgsl = R"(
@group(0) @binding(2) var ao_in: texture_2d<f32>;
@group(0) @binding(3) var ao_out: texture_storage_2d<r32float, write>;

override scale: u32 = 1u;
override reach: i32 = 2;

fn linear_depth(pixel: vec2<i32>) -> f32 {
    let h = effects.inv_projection * vec4<f32>(0.0, 0.0, textureLoad(depth_texture, pixel, 0), 1.0);
    return -h.z / h.w;
}

@compute @workgroup_size(8, 8)
fn blur(@builtin(global_invocation_id) id: vec3<u32>) {
    let out_size = textureDimensions(ao_out);
    if (id.x >= out_size.x || id.y >= out_size.y) {
        return;
    }
    let pixel = vec2<i32>(id.xy);
    let depth_size = vec2<i32>(textureDimensions(depth_texture));
    let in_size = vec2<i32>(textureDimensions(ao_in));
    let centre = linear_depth(min(pixel, depth_size - 1));
    let at = pixel / i32(scale);
    var least = 0.0;
    if (scale > 1u) {
        least = 0.001;
    }
    var sum = 0.0;
    var weights = 0.0;
    for (var y = -reach; y <= reach; y = y + 1) {
        for (var x = -reach; x <= reach; x = x + 1) {
            let q = clamp(at + vec2<i32>(x, y), vec2<i32>(0), in_size - 1);
            let depth = linear_depth(min(q * i32(scale), depth_size - 1));
            let weight = max(exp(-abs(depth - centre) / max(centre * 0.03, 0.02)), least);
            sum = sum + textureLoad(ao_in, q, 0).r * weight;
            weights = weights + weight;
        }
    }
    textureStore(ao_out, pixel, vec4<f32>(clamp(sum / max(weights, 0.0001), 0.03, 1.0)));
}
)";

// One invocation fills one cluster. With a 4 x 3 grid per slice, k = 17 gives x = 1, y = 1, z = 1,
// the numbering effects_cluster computes when shading, so both must change together. The slice
// bounds invert that function's log(depth) * p.z + p.w. The cluster's corners at near and far are
// enclosed in a view-space box, with z negative ahead of the eye, and a sphere is listed if its
// centre lies within its radius of that box. Each cluster owns grid.w entries from k * grid.w;
// once they are full, later spheres are dropped, so low indices win.
constexpr std::string_view assign_wgsl = R"(
@group(0) @binding(0) var<uniform> effects: Effects;
@group(0) @binding(1) var<storage, read> spheres: array<vec4<f32>>;
@group(0) @binding(2) var<storage, read_write> counts: array<u32>;
@group(0) @binding(3) var<storage, read_write> indices: array<u32>;

@compute @workgroup_size(64)
fn assign(@builtin(global_invocation_id) id: vec3<u32>) {
    let grid = effects.clusters;
    let k = id.x;
    if (k >= grid.x * grid.y * grid.z) {
        return;
    }
    let x = k % grid.x;
    let y = (k / grid.x) % grid.y;
    let z = k / (grid.x * grid.y);
    let p = effects.cluster_params;
    let near = exp((f32(z) - p.w) / p.z);
    let far = exp((f32(z) + 1.0 - p.w) / p.z);
    let x0 = min(f32(x) * p.x * effects.screen.z, 1.0) * 2.0 - 1.0;
    let x1 = min(f32(x + 1u) * p.x * effects.screen.z, 1.0) * 2.0 - 1.0;
    let y0 = 1.0 - min(f32(y + 1u) * p.y * effects.screen.w, 1.0) * 2.0;
    let y1 = 1.0 - min(f32(y) * p.y * effects.screen.w, 1.0) * 2.0;
    let tx = effects.ao.z * effects.ao.w;
    let ty = effects.ao.z;
    let xs = vec4<f32>(x0 * near, x1 * near, x0 * far, x1 * far) * tx;
    let ys = vec4<f32>(y0 * near, y1 * near, y0 * far, y1 * far) * ty;
    let low = vec3<f32>(min(min(xs.x, xs.y), min(xs.z, xs.w)), min(min(ys.x, ys.y), min(ys.z, ys.w)), -far);
    let high = vec3<f32>(max(max(xs.x, xs.y), max(xs.z, xs.w)), max(max(ys.x, ys.y), max(ys.z, ys.w)), -near);
    var count = 0u;
    for (var i = 0u; i < effects.flags.w; i = i + 1u) {
        let sphere = spheres[i];
        let nearest = clamp(sphere.xyz, low, high);
        let off = nearest - sphere.xyz;
        if (dot(off, off) <= sphere.w * sphere.w && count < grid.w) {
            indices[k * grid.w + count] = i;
            count = count + 1u;
        }
    }
    counts[k] = count;
}
)";

// The entry holds a view of the key and does not own the text; the callers here pass literals. The
// value is a double whatever the type of the override, and WebGPU converts it to the u32, i32 or
// f32 declared in the shader.
WGPUConstantEntry override_value(const char* key, double value) {
  WGPUConstantEntry c = WGPU_CONSTANT_ENTRY_INIT;
  c.key = pipeline_text(key);
  c.value = value;
  return c;
}

// Replaces whatever visibility the entry came with. The texture entries below are made without
// naming a stage, so this is where they become usable in a compute pipeline.
WGPUBindGroupLayoutEntry compute_entry(WGPUBindGroupLayoutEntry e) {
  e.visibility = WGPUShaderStage_Compute;
  return e;
}

// Access, format and dimension have to agree with texture_storage_2d<r32float, write> in the GTAO
// and blur kernels; a mismatch fails validation when the pipeline is created.
WGPUBindGroupLayoutEntry storage_texture_entry(uint32_t binding) {
  WGPUBindGroupLayoutEntry e = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  e.binding = binding;
  e.visibility = WGPUShaderStage_Compute;
  e.storageTexture.access = WGPUStorageTextureAccess_WriteOnly;
  e.storageTexture.format = WGPUTextureFormat_R32Float;
  e.storageTexture.viewDimension = WGPUTextureViewDimension_2D;
  return e;
}

// Gives each dispatch a compute pass of its own, so that the timestamps asked for under kind
// bracket that work alone. The bind group goes to index 0, the only group the three kernels
// declare.
void dispatch(WGPUCommandEncoder encoder, uint8_t kind, WGPUComputePipeline pipeline, WGPUBindGroup group,
              uint32_t x, uint32_t y) {
  const auto writes = GpuTimer::pass_writes(kind);
  WGPUComputePassDescriptor desc = WGPU_COMPUTE_PASS_DESCRIPTOR_INIT;
  // The descriptor points into the local optional, which therefore has to stay alive until the
  // pass has begun. Without timestamp writes the pass runs untimed.
  desc.timestampWrites = writes ? &*writes : nullptr;
  WGPUComputePassEncoder pass = wgpuCommandEncoderBeginComputePass(encoder, &desc);
  wgpuComputePassEncoderSetPipeline(pass, pipeline);
  wgpuComputePassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
  wgpuComputePassEncoderDispatchWorkgroups(pass, x, y, 1);
  wgpuComputePassEncoderEnd(pass);
  wgpuComputePassEncoderRelease(pass);
}

// Workgroups of 8 x 8 over a target, the last ones partly outside it.
glm::uvec2 groups_over(const EffectTarget& target) {
  // Rounds up so that a partial tile still gets a group: a width of 1920 gives 240 groups, 1921
  // gives 241. The kernels return early for the invocations that fall outside the target.
  return {(target.width + 7) / 8, (target.height + 7) / 8};
}

// Makes a single-channel float target that can always be bound as a texture and copied from. The
// caller adds the usage that fills it: storage for the kernels, copy destination for the fallback
// texel.
EffectTarget make_colour_target(WGPUDevice device, uint32_t width, uint32_t height, WGPUTextureUsage usage,
                                const char* label) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = pipeline_text(label);
  desc.usage = usage | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopySrc;
  desc.size = {width, height, 1};
  desc.format = WGPUTextureFormat_R32Float;
  EffectTarget t;
  t.texture = wgpuDeviceCreateTexture(device, &desc);
  // No view can be made without a texture. ensure_ao_targets tests for the view or the texture
  // afterwards, so a failure is reported through the returned target.
  if (!t.texture) return t;
  t.view = wgpuTextureCreateView(t.texture, nullptr);
  t.width = width;
  t.height = height;
  t.layers = 1;
  return t;
}

}  // namespace

// The entry name serves three purposes: label of the module, label of the pipeline and the
// function to run. It must therefore match a @compute function in the source exactly. An empty
// list of constants keeps the defaults written in the WGSL.
WGPUComputePipeline create_compute_pipeline(WGPUDevice device, WGPUBindGroupLayout layout,
                                            std::string_view source, const char* entry,
                                            const std::vector<WGPUConstantEntry>& constants) {
  WGPUShaderModule module = create_wgsl_module(device, source, entry);
  WGPUPipelineLayout pipeline_layout = make_pipeline_layout(device, {layout});
  WGPUComputePipeline pipeline = nullptr;
  if (module && pipeline_layout) {
    WGPUComputePipelineDescriptor desc = WGPU_COMPUTE_PIPELINE_DESCRIPTOR_INIT;
    desc.label = pipeline_text(entry);
    desc.layout = pipeline_layout;
    desc.compute.module = module;
    desc.compute.entryPoint = pipeline_text(entry);
    desc.compute.constantCount = constants.size();
    desc.compute.constants = constants.data();
    pipeline = wgpuDeviceCreateComputePipeline(device, &desc);
  }
  // The pipeline keeps what it needs of the module and layout, so the local handles are given up
  // on success and failure alike.
  release_handle(module, wgpuShaderModuleRelease);
  release_handle(pipeline_layout, wgpuPipelineLayoutRelease);
  return pipeline;
}

// Creates the layouts before the pipelines that are built against them. The binding numbers and
// types here repeat the declarations in the WGSL above and have to change with them.
void make_compute_objects(SceneEffects::Impl& e) {
  WGPUDevice device = e.device;
  const auto block = compute_entry(
      buffer_layout_entry(0, WGPUShaderStage_Compute, WGPUBufferBindingType_Uniform, effects_block_bytes));
  const auto depth =
      compute_entry(texture_layout_entry(1, WGPUTextureSampleType_Depth, WGPUTextureViewDimension_2D));
  e.gtao_layout = make_layout(device, "effects-gtao", {block, depth, storage_texture_entry(2)});
  // R32Float is not filterable in WebGPU without an optional feature, hence the unfilterable
  // sample type. That suffices because the blur reads occlusion with textureLoad and no sampler.
  e.blur_layout = make_layout(device, "effects-gtao-blur",
                              {block, depth,
                               compute_entry(texture_layout_entry(2, WGPUTextureSampleType_UnfilterableFloat,
                                                                  WGPUTextureViewDimension_2D)),
                               storage_texture_entry(3)});
  // The sizes 16, 4 and 4 are those of one array element in the shader: a vec4<f32> sphere, a u32
  // count and a u32 index.
  e.assign_layout = make_layout(
      device, "effects-clusters",
      {block, buffer_layout_entry(1, WGPUShaderStage_Compute, WGPUBufferBindingType_ReadOnlyStorage, 16),
       buffer_layout_entry(2, WGPUShaderStage_Compute, WGPUBufferBindingType_Storage, 4),
       buffer_layout_entry(3, WGPUShaderStage_Compute, WGPUBufferBindingType_Storage, 4)});
  const std::string head = std::string(effects_struct_wgsl()) + std::string(kernels_wgsl);
  const std::string gtao = head + std::string(gtao_wgsl);
  const std::string blur = head + std::string(blur_wgsl);
  const std::string assign = std::string(effects_struct_wgsl()) + std::string(assign_wgsl);
  e.gtao_high = create_compute_pipeline(device, e.gtao_layout, gtao, "gtao", {});
  // The low variant takes 1 slice x 4 steps x 2 sides = 8 horizon taps per texel, against 2 x 6 x
  // 2 = 24 with the defaults. Its scale of 2 has to match the halved raw target from
  // ensure_ao_targets.
  e.gtao_low = create_compute_pipeline(device, e.gtao_layout, gtao, "gtao",
                                       {override_value("slices", 1), override_value("steps", 4),
                                        override_value("scale", 2), override_value("max_radius", 64)});
  e.blur_high = create_compute_pipeline(device, e.blur_layout, blur, "blur", {});
  // This scale must equal that of the low GTAO pipeline, as both convert between raw texels and
  // depth pixels with it. A reach of 1 gives 9 taps, spaced two pixels apart.
  e.blur_low = create_compute_pipeline(device, e.blur_layout, blur, "blur",
                                       {override_value("scale", 2), override_value("reach", 1)});
  e.assign = create_compute_pipeline(device, e.assign_layout, assign, "assign", {});
}

// Switches between the full set of targets and the one-texel fallback; one set is released before
// the other is made. Repeated calls that change nothing return early, while a failed creation is
// tried again on the next call.
void SceneEffects::Impl::ensure_ao_targets(bool on, uint32_t width, uint32_t height, bool low) {
  // Half size needs both low pipelines. If either is absent the request falls back to full size,
  // before the comparison with ao_half, so the fallback does not recreate the targets on every
  // call.
  low = low && gtao_low && blur_low;
  if (on) {
    if (ao_targets && depth_target.width == width && depth_target.height == height && ao_half == low) return;
    for (EffectTarget* t : {&depth_target, &raw_ao, &blurred_ao, &ao_fallback}) release_target(*t);
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    desc.label = pipeline_text("effects-depth-pre-pass");
    desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
    desc.size = {width, height, 1};
    desc.format = WGPUTextureFormat_Depth32Float;
    depth_target.texture = wgpuDeviceCreateTexture(device, &desc);
    if (depth_target.texture) depth_target.view = wgpuTextureCreateView(depth_target.texture, nullptr);
    depth_target.width = width;
    depth_target.height = height;
    depth_target.layers = 1;
    // Halves are rounded up so that an odd last column or row is covered: a width of 1921 gives
    // 961 raw texels, and texel 960 maps to pixel 1920, the last one.
    const uint32_t raw_w = low ? (width + 1) / 2 : width, raw_h = low ? (height + 1) / 2 : height;
    raw_ao = make_colour_target(device, raw_w, raw_h, WGPUTextureUsage_StorageBinding, "effects-gtao-raw");
    blurred_ao = make_colour_target(device, width, height, WGPUTextureUsage_StorageBinding, "effects-gtao");
    ao_targets = depth_target.view && raw_ao.view && blurred_ao.view;
    ao_half = low;
    // Marks that the textures and views were replaced, so anything bound to the old ones is stale.
    // The early returns leave the flag as it was.
    dirty = true;
    return;
  }
  if (ao_fallback.texture && !ao_targets) return;
  for (EffectTarget* t : {&depth_target, &raw_ao, &blurred_ao, &ao_fallback}) release_target(*t);
  ao_fallback = make_colour_target(device, 1, 1, WGPUTextureUsage_CopyDst, "effects-gtao-off");
  if (ao_fallback.texture) {
    // A value of 1 means unoccluded and leaves shading unchanged. effects_ao clamps its
    // coordinates to the texture, so every fragment can read this one texel.
    const float one = 1.0f;
    WGPUTexelCopyTextureInfo where = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    where.texture = ao_fallback.texture;
    WGPUTexelCopyBufferLayout row_layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
    row_layout.bytesPerRow = 4;
    row_layout.rowsPerImage = 1;
    const WGPUExtent3D size{1, 1, 1};
    WGPUQueue queue = wgpuDeviceGetQueue(device);
    // The queue copies the data during the call, so passing the address of a local is fine. Four
    // bytes are one R32Float texel.
    wgpuQueueWriteTexture(queue, &where, &one, 4, &row_layout, &size);
    wgpuQueueRelease(queue);
  }
  ao_targets = false;
  ao_half = false;
  dirty = true;
}

// At 1920 x 1080 in half mode the raw target is 960 x 540 and takes 120 x 68 groups, while the
// blur covers the full size with 240 x 135.
std::array<glm::uvec2, 2> occlusion_workgroups(const SceneEffects::Impl& e) {
  return {groups_over(e.raw_ao), groups_over(e.blurred_ao)};
}

// Expects the pipelines and bind groups to exist and checks neither. GTAO has to be recorded
// before the blur that smooths its output. The variant follows ao_half, the size the targets
// really have, and not the quality last asked for.
void record_occlusion(const SceneEffects::Impl& e, WGPUCommandEncoder encoder) {
  const bool half = e.ao_half;
  const auto groups = occlusion_workgroups(e);
  dispatch(encoder, pass_kind::gtao, half ? e.gtao_low : e.gtao_high, e.gtao_group, groups[0].x, groups[0].y);
  dispatch(encoder, pass_kind::gtao_blur, half ? e.blur_low : e.blur_high, e.blur_group, groups[1].x,
           groups[1].y);
}

// The divisor is the kernel's workgroup size of 64. The division rounds down, so cluster_count has
// to be a multiple of 64 for every cluster to be visited.
void record_cluster_assignment(const SceneEffects::Impl& e, WGPUCommandEncoder encoder) {
  dispatch(encoder, pass_kind::light_clusters, e.assign, e.assign_group, cluster_count / 64, 1);
}

}  // namespace tarvelo::renderer
