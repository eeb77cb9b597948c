// The depth passes recorded serially and on the worker pool, and the compute work after the
// camera's depth pre-pass: occlusion and light clusters.

#include "effects_fixture.h"
#include "gpu_compute_probe.h"
#include "tarvelo/renderer/models/model_shader.h"

#include "tarvelo/renderer/device/task_pool.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace tarvelo::renderer {
namespace {

using namespace testing;

// A ground square and a raised block over it, drawn with the pass's matrix from a 256-byte region
// of its own.
constexpr std::string_view caster_wgsl = R"(
@group(0) @binding(0) var<uniform> matrix: mat4x4<f32>;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var p = array<vec3<f32>, 12>(
        vec3<f32>(-30.0, 0.0, -40.0), vec3<f32>(30.0, 0.0, -40.0), vec3<f32>(-30.0, 0.0, 20.0),
        vec3<f32>(30.0, 0.0, -40.0), vec3<f32>(30.0, 0.0, 20.0), vec3<f32>(-30.0, 0.0, 20.0),
        vec3<f32>(-1.0, 2.5, -5.0), vec3<f32>(1.0, 2.5, -5.0), vec3<f32>(-1.0, 2.5, -1.0),
        vec3<f32>(1.0, 2.5, -5.0), vec3<f32>(1.0, 2.5, -1.0), vec3<f32>(-1.0, 2.5, -1.0));
    return matrix * vec4<f32>(p[i], 1.0);
}
)";

// A floor 0.6 m ahead of a camera at the origin looking down −z, and a plate 0.2 m ahead with a
// square hole 5 cm across: through the hole the floor lies at the bottom of a deep, narrow well.
constexpr std::string_view well_wgsl = R"(
@group(0) @binding(0) var<uniform> matrix: mat4x4<f32>;

fn quad(i: u32, low: vec2<f32>, high: vec2<f32>, z: f32) -> vec3<f32> {
    var corner = array<vec2<f32>, 6>(vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 0.0), vec2<f32>(0.0, 1.0),
                                     vec2<f32>(1.0, 0.0), vec2<f32>(1.0, 1.0), vec2<f32>(0.0, 1.0));
    return vec3<f32>(mix(low, high, corner[i]), z);
}

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    let a = 0.025;
    var low = array<vec2<f32>, 5>(vec2<f32>(-2.0, -2.0), vec2<f32>(-2.0, -2.0), vec2<f32>(a, -2.0),
                                  vec2<f32>(-a, -2.0), vec2<f32>(-a, a));
    var high = array<vec2<f32>, 5>(vec2<f32>(2.0, 2.0), vec2<f32>(-a, 2.0), vec2<f32>(2.0, 2.0),
                                   vec2<f32>(a, -a), vec2<f32>(a, 2.0));
    let q = i / 6u;
    var z = -0.2;
    if (q == 0u) {
        z = -0.6;
    }
    return matrix * vec4<f32>(quad(i % 6u, low[q], high[q], z), 1.0);
}
)";

// Draws its geometry into the passes of one kind with the pass's matrix, each pass from a 256-byte
// region of its own.
struct Casters {
  // Holds one region of 256 bytes per depth pass, with the pass's matrix in the first 64 bytes of
  // its region.
  WGPUBuffer uniforms = nullptr;
  WGPURenderPipeline pipeline = nullptr;
  WGPUBindGroup group = nullptr;
  // Vertices per draw. The shader picks positions by vertex index, so a smaller count draws just
  // the leading triangles of its geometry.
  uint32_t vertices = 12;
  // The kind of pass that receives the geometry. Passes of another kind are still counted and
  // noted, but stay empty.
  DepthPassKind drawn = DepthPassKind::shadow;
  // Atomic because the callback may run on several workers at once. It counts each call, including
  // passes that draw nothing.
  std::atomic<int> passes{0};
  // Guards the insertion into indices. The tests read and clear that set without the lock, between
  // recordings.
  std::mutex mutex;
  std::set<unsigned> indices;

  // By default the ground and block into the shadow maps; the camera's depth is reversed.
  Casters(std::string_view wgsl = caster_wgsl, uint32_t vertex_count = 12,
          DepthPassKind kind = DepthPassKind::shadow)
      : vertices(vertex_count), drawn(kind) {
    WGPUDevice device = test_gpu().device;
    WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
    desc.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    // 256 bytes is WebGPU's default alignment for dynamic uniform offsets, so the regions cannot
    // be packed to the matrix size of 64 without risking a validation error.
    desc.size = 256 * effects_depth_passes;
    uniforms = wgpuDeviceCreateBuffer(device, &desc);
    WGPUBindGroupLayoutEntry entry = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
    entry.binding = 0;
    entry.visibility = WGPUShaderStage_Vertex;
    entry.buffer.type = WGPUBufferBindingType_Uniform;
    // Lets the one bind group serve each pass; the region is chosen by the offset given when the
    // group is set.
    entry.buffer.hasDynamicOffset = true;
    entry.buffer.minBindingSize = 64;
    WGPUBindGroupLayoutDescriptor layout_desc = WGPU_BIND_GROUP_LAYOUT_DESCRIPTOR_INIT;
    layout_desc.entryCount = 1;
    layout_desc.entries = &entry;
    WGPUBindGroupLayout layout = wgpuDeviceCreateBindGroupLayout(device, &layout_desc);
    WGPUPipelineLayoutDescriptor pipeline_layout_desc = WGPU_PIPELINE_LAYOUT_DESCRIPTOR_INIT;
    pipeline_layout_desc.bindGroupLayoutCount = 1;
    pipeline_layout_desc.bindGroupLayouts = &layout;
    WGPUPipelineLayout pipeline_layout = wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_desc);
    WGPUShaderModule module = shader_module(device, wgsl);
    WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
    depth.format = WGPUTextureFormat_Depth32Float;
    depth.depthWriteEnabled = WGPUOptionalBool_True;
    // In a shadow map a smaller depth is nearer, while the camera's reversed depth puts the near
    // plane at 1 and the far plane at 0. With the wrong comparison the farther surface would win,
    // hiding the block or the plate.
    depth.depthCompare =
        kind == DepthPassKind::shadow ? WGPUCompareFunction_LessEqual : WGPUCompareFunction_GreaterEqual;
    // No fragment stage is set: the passes write depth alone.
    WGPURenderPipelineDescriptor d = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
    d.layout = pipeline_layout;
    d.vertex.module = module;
    d.vertex.entryPoint = {"vs_main", WGPU_STRLEN};
    d.depthStencil = &depth;
    pipeline = wgpuDeviceCreateRenderPipeline(device, &d);
    WGPUBindGroupEntry bound = WGPU_BIND_GROUP_ENTRY_INIT;
    bound.buffer = uniforms;
    // The size of the window that the dynamic offset moves along the buffer. Binding the whole
    // buffer instead would make each offset but 0 reach past its end.
    bound.size = 64;
    WGPUBindGroupDescriptor group_desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    group_desc.layout = layout;
    group_desc.entryCount = 1;
    group_desc.entries = &bound;
    group = wgpuDeviceCreateBindGroup(device, &group_desc);
    // The pipeline and the bind group keep what they need alive, so these local references can go.
    wgpuShaderModuleRelease(module);
    wgpuPipelineLayoutRelease(pipeline_layout);
    wgpuBindGroupLayoutRelease(layout);
  }
  ~Casters() {
    wgpuBindGroupRelease(group);
    wgpuRenderPipelineRelease(pipeline);
    wgpuBufferRelease(uniforms);
  }

  // Safe on several workers at once: each pass writes only its own region.
  DepthCallback callback() {
    // Captures this, so the Casters object has to outlive each recording that uses the callback.
    return [this](WGPURenderPassEncoder pass, unsigned index, const glm::mat4& m, DepthPassKind kind) {
      ++passes;
      {
        std::lock_guard lock(mutex);
        indices.insert(index);
      }
      if (kind != drawn) return;
      WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
      // Queue writes take effect before command buffers that are submitted later. If the passes
      // shared one region, the last matrix written would apply to all of them; pass 5 therefore
      // writes at byte 1280 and pass 6 at 1536.
      wgpuQueueWriteBuffer(queue, uniforms, uint64_t(index) * 256, &m, sizeof m);
      wgpuQueueRelease(queue);
      const uint32_t offset = index * 256;
      wgpuRenderPassEncoderSetPipeline(pass, pipeline);
      // The offset is the same region that was just written: index * 256.
      wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 1, &offset);
      wgpuRenderPassEncoderDraw(pass, vertices, 1, 0, 0);
    };
  }
};

// Submits the buffers in the order of the vector, which is the order the queue executes them in,
// then releases them. The caller must not use the handles afterwards.
void submit(const std::vector<WGPUCommandBuffer>& buffers) {
  WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
  wgpuQueueSubmit(queue, buffers.size(), buffers.data());
  wgpuQueueRelease(queue);
  for (WGPUCommandBuffer b : buffers) wgpuCommandBufferRelease(b);
}

// Records one frame into a single encoder and submits it. Call begin_frame first, and
// update_shadows where a test needs the focus map. Several tests pass an empty callback, which
// leaves the depth passes without geometry.
void record_and_submit(SceneEffects& effects, const DepthCallback& callback) {
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
  effects.record_serial(encoder, callback);
  submit({wgpuCommandEncoderFinish(encoder, nullptr)});
  wgpuCommandEncoderRelease(encoder);
}

// The occlusion term of one frame of the casters, with the shadows and clusters off; empty when
// recording raised a validation error.
std::vector<float> occlusion_alone(const EffectsCamera& camera, Casters& casters, uint8_t low) {
  // A new object for each call, so no state from an earlier frame or quality setting can reach the
  // result.
  SceneEffects effects(test_gpu().device);
  EffectSettings s;
  s.effect_shadows = 0;
  s.effect_clusters = 0;
  s.lamp_shadows = 0;
  s.ao_low = low;
  effects.set_settings(s);
  effects.begin_frame(camera, sunny_environment(), true, CloudShadow{});
  // Both recording and submission run inside the error check, so errors found at either step are
  // caught.
  const std::string errors =
      validation_errors(test_gpu(), [&] { record_and_submit(effects, casters.callback()); });
  EXPECT_EQ(errors, "") << int(low);
  if (!errors.empty()) return {};
  return read_depth_layers(test_gpu(), effects.occlusion_texture(), WGPUTextureAspect_All);
}

class DepthPassRecordingTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use the device
  // without checking it again.
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }
};

// Records the same frame twice, first into one encoder and then on a pool, and compares the maps
// read back. begin_frame and update_shadows run once for both, so the matrices are the same.
TEST_F(DepthPassRecordingTest, SerialAndParallelRecordingDrawTheSameMaps) {
  SceneEffects effects(test_gpu().device);
  EffectSettings s;
  // The comparison needs both recordings to draw their maps anew instead of keeping the earlier
  // ones; the index sets checked after each recording confirm it.
  s.shadow_cache = 0;
  s.shadow_quality = 1024;
  s.lamp_shadows = 2;
  s.effect_ao = 0;
  effects.set_settings(s);
  viewer::SceneEnvironment env = sunny_environment();
  // The last arguments, 41 and 42, are the ids expected back from lamp_shadow_slot. Slots 6 and 7
  // hold the two lamps and slot 8, with no lamp left, reports 0.
  env.lamps = {spot_lamp({0, 6, -3}, 12, 1, 41), spot_lamp({3, 6, -4}, 12, 0.9f, 42)};
  effects.begin_frame(effects_camera({0, 3, 6}), env, true, CloudShadow{});
  effects.update_shadows(ShadowFocus{{0, 1.5f, -3}, 4, {0, 1, 0}}, std::nullopt);
  ASSERT_EQ(effects.statistics().lamp_shadows, 2u);
  ASSERT_EQ(effects.statistics().focus_map, 1u);
  EXPECT_EQ(effects.lamp_shadow_slot(6), 41u);
  EXPECT_EQ(effects.lamp_shadow_slot(7), 42u);
  EXPECT_EQ(effects.lamp_shadow_slot(8), 0u);

  Casters casters;
  std::string errors = validation_errors(test_gpu(), [&] { record_and_submit(effects, casters.callback()); });
  ASSERT_EQ(errors, "");
  // Index 4 is missing because it is the camera's depth pass, as the occlusion test below shows,
  // and occlusion is off here.
  EXPECT_EQ(casters.indices, (std::set<unsigned>{0, 1, 2, 5, 6, 7}));
  const std::vector<float> sun = read_depth_layers(test_gpu(), effects.sun_shadow_map());
  const std::vector<float> lamps = read_depth_layers(test_gpu(), effects.lamp_shadow_map());
  // Four layers of 1024 x 1024. The check that follows looks at the first layer alone: a depth
  // below the cleared 1.0 proves that something was drawn, so the later comparison is not between
  // two blank maps.
  ASSERT_EQ(sun.size(), 1024u * 1024 * 4);
  EXPECT_LT(*std::min_element(sun.begin(), sun.begin() + 1024 * 1024), 1.0f);  // the casters are in it

  TaskPool pool(3);
  // Emptied so that the second check sees just what the pool records. No worker is running yet, so
  // the mutex is not needed.
  casters.indices.clear();
  errors = validation_errors(test_gpu(), [&] {
    effects.record_parallel(test_gpu().device, pool, casters.callback());
    // The buffers are taken from the effects and handed to submit, which releases them. This has
    // to come before the maps are read back.
    submit(effects.take_command_buffers(pool));
  });
  ASSERT_EQ(errors, "");
  EXPECT_EQ(casters.indices, (std::set<unsigned>{0, 1, 2, 5, 6, 7}));
  // Thirteen slots, of which 0 to 5 and 12 are recorded. They are not numbered like the callback's
  // pass indices: passes 6 and 7 were drawn, yet slots 6 and 7 are false.
  const std::vector<bool> expected_slots{true,  true,  true,  true,  true,  true, false,
                                         false, false, false, false, false, true};
  EXPECT_EQ(effects.recorded_slots(), expected_slots);
  // Compared without a tolerance: recording on the pool may not change a single texel.
  EXPECT_TRUE(read_depth_layers(test_gpu(), effects.sun_shadow_map()) == sun);
  EXPECT_TRUE(read_depth_layers(test_gpu(), effects.lamp_shadow_map()) == lamps);

  // Effects off: nothing recorded, no task started.
  effects.begin_frame(effects_camera(), env, false, CloudShadow{});
  // Reset because the two recordings above have already counted their passes.
  casters.passes = 0;
  effects.record_parallel(test_gpu().device, pool, casters.callback());
  EXPECT_TRUE(effects.take_command_buffers(pool).empty());
  EXPECT_EQ(casters.passes, 0);
}

TEST_F(DepthPassRecordingTest, OcclusionOfTheSkyIsOneAndLowQualityHalvesTheWidth) {
  SceneEffects effects(test_gpu().device);
  // One pixel is the smallest frame, where both the raw and the final occlusion texture must keep
  // a width of 1 instead of rounding to 0.
  effects.begin_frame(effects_camera({0, 2, 0}, {0, 0, -1}, 1, 1), sunny_environment(), true, CloudShadow{});
  EXPECT_EQ(wgpuTextureGetWidth(effects.occlusion_texture()), 1u);
  EXPECT_EQ(effects.raw_occlusion_width(), 1u);
  int pre_passes = 0;
  ASSERT_EQ(validation_errors(test_gpu(),
                              [&] {
                                record_and_submit(
                                    effects, [&](auto, unsigned index, auto&, DepthPassKind kind) {
                                      // Adds 1 just when pass 4 is recorded as the camera's depth,
                                      // so the total of 1 shows that the pre-pass ran exactly
                                      // once. The callback draws nothing, leaving the depth
                                      // cleared.
                                      pre_passes += index == 4 && kind == DepthPassKind::camera_depth;
                                    });
                              }),
            "");
  EXPECT_EQ(pre_passes, 1);
  const std::vector<float> ao =
      read_depth_layers(test_gpu(), effects.occlusion_texture(), WGPUTextureAspect_All);
  ASSERT_EQ(ao.size(), 1u);
  EXPECT_EQ(ao[0], 1.0f);  // nothing drawn: the sky

  EffectSettings s;
  s.ao_low = 1;
  effects.set_settings(s);
  effects.begin_frame(effects_camera({0, 2, 0}, {0, 0, -1}, 1919, 3), sunny_environment(), true,
                      CloudShadow{});
  // Halving rounds up: 1919 gives 960, not 959, so the last odd column has a raw texel too. The
  // final texture keeps the full width of 1919.
  EXPECT_EQ(effects.raw_occlusion_width(), 960u);
  EXPECT_EQ(wgpuTextureGetWidth(effects.occlusion_texture()), 1919u);
  // Recorded as well as sized, since a mismatch between the half and the full size could first
  // show as a validation error here.
  ASSERT_EQ(validation_errors(test_gpu(), [&] { record_and_submit(effects, {}); }), "");
}

TEST_F(DepthPassRecordingTest, OcclusionWorkgroupsCoverTheFrameAndNoMore) {
  // Groups of 8 x 8: a 1 x 1 frame runs one, and one pixel past a multiple of 8 takes one more.
  // Every texel of the sky stores 1, so a grid one group short would leave the last column 0.
  using Groups = std::pair<uint32_t, uint32_t>;
  // Turns the vector into a pair, whose values GoogleTest can print when a comparison fails.
  auto groups = [](glm::uvec2 g) { return Groups(g.x, g.y); };
  struct Case {
    uint32_t width, height;
    uint8_t low;
    Groups gtao, blur;
  };
  // The raw term and the blur are counted separately because low quality halves just the former.
  // For 17 x 9 the raw term is 9 x 5 and takes 2 x 1 groups, while the blur runs at full size and
  // takes 3 x 2. At full quality, 9 x 17 takes 2 x 3 for both.
  const Case cases[] = {{1, 1, 0, {1, 1}, {1, 1}},
                        {8, 8, 0, {1, 1}, {1, 1}},
                        {9, 17, 0, {2, 3}, {2, 3}},
                        {1, 1, 1, {1, 1}, {1, 1}},
                        {17, 9, 1, {2, 1}, {3, 2}}};  // the raw term at 9 x 5
  for (const Case& c : cases) {
    SceneEffects effects(test_gpu().device);
    EffectSettings s;
    s.ao_low = c.low;
    effects.set_settings(s);
    effects.begin_frame(effects_camera({0, 2, 0}, {0, 0, -1}, c.width, c.height), sunny_environment(), true,
                        CloudShadow{});
    // Element 0 is the raw occlusion dispatch and element 1 the blur.
    const auto dispatched = effects.occlusion_workgroups();
    EXPECT_EQ(groups(dispatched[0]), c.gtao) << c.width << " x " << c.height << " low " << int(c.low);
    EXPECT_EQ(groups(dispatched[1]), c.blur) << c.width << " x " << c.height << " low " << int(c.low);
    ASSERT_EQ(validation_errors(test_gpu(), [&] { record_and_submit(effects, {}); }), "");
    const std::vector<float> ao =
        read_depth_layers(test_gpu(), effects.occlusion_texture(), WGPUTextureAspect_All);
    // Checks the size and each texel at once: an uncovered column or row, or a failed read that
    // returns an empty vector, breaks the equality.
    EXPECT_EQ(ao, std::vector<float>(size_t(c.width) * c.height, 1.0f))
        << c.width << " x " << c.height << " low " << int(c.low);
  }

  // Occlusion off, or effects off: no dispatch.
  SceneEffects effects(test_gpu().device);
  EffectSettings s;
  s.effect_ao = 0;
  effects.set_settings(s);
  effects.begin_frame(effects_camera({0, 2, 0}, {0, 0, -1}, 1, 1), sunny_environment(), true, CloudShadow{});
  EXPECT_EQ(groups(effects.occlusion_workgroups()[0]), Groups(0, 0));
  // Occlusion is switched on again, so the zero that follows can come just from the false passed
  // to begin_frame.
  s.effect_ao = 1;
  effects.set_settings(s);
  effects.begin_frame(effects_camera({0, 2, 0}, {0, 0, -1}, 1, 1), sunny_environment(), false, CloudShadow{});
  EXPECT_EQ(groups(effects.occlusion_workgroups()[1]), Groups(0, 0));
}

TEST_F(DepthPassRecordingTest, TheBlurKeepsTheBottomOfADeepWellAtItsFloor) {
  // Every way out of the well climbs 0.4 m within a few centimetres: its occlusion comes out far
  // below 0.03, and the blur holds it there.
  EffectsCamera camera = effects_camera({0, 0, 0}, {0, 0, -1}, 64, 64);
  camera.near = 0.05f;
  camera.far = 100;
  // Far and near are passed in swapped places on purpose. This gives the reversed depth that the
  // casters' GreaterEqual test expects, 1 at the near plane and 0 at the far one, while
  // camera.near and camera.far keep their plain meaning.
  camera.projection = glm::perspectiveRH_ZO(camera.fov, camera.aspect, camera.far, camera.near);
  // 30 vertices are five squares of six: the floor, then the four strips of the plate that leave
  // the hole open.
  Casters well(well_wgsl, 30, DepthPassKind::camera_depth);
  // The hole spans pixels 25 to 38; from 28 to 36 every tap of either blur lies on the floor.
  const uint32_t inner_first = 28, inner_last = 36;
  // Low quality computes the raw term at half the width and height, so the floor value has to
  // survive that path too.
  for (const uint8_t low : std::initializer_list<uint8_t>{0, 1}) {
    const std::vector<float> ao = occlusion_alone(camera, well, low);
    ASSERT_EQ(ao.size(), 64u * 64) << int(low);
    // 0.03 is the lowest value the term may take anywhere in the frame.
    EXPECT_GE(*std::min_element(ao.begin(), ao.end()), 0.03f) << int(low);
    // Equality is exact on these 81 pixels. If the blur mixed in a single brighter texel from the
    // plate, the result would rise above 0.03.
    for (uint32_t y = inner_first; y <= inner_last; ++y)
      for (uint32_t x = inner_first; x <= inner_last; ++x)
        EXPECT_EQ(ao[y * 64 + x], 0.03f) << int(low) << ": " << x << ", " << y;
    // Guards against a term that is dark everywhere, which would pass the checks inside the hole.
    EXPECT_GT(ao[8 * 64 + 8], 0.8f) << int(low);  // the open plate
  }
}

TEST_F(DepthPassRecordingTest, AnOpenWallIsUnoccludedUpToTheFrameEdges) {
  // The well's floor alone, filling the frame: nothing occludes it, at the edges neither, where
  // a neighbour on one side lies outside the depth texture.
  EffectsCamera camera = effects_camera({0, 0, 0}, {0, 0, -1}, 64, 48);
  camera.near = 0.05f;
  camera.far = 100;
  camera.projection = glm::perspectiveRH_ZO(camera.fov, camera.aspect, camera.far, camera.near);
  // The first six vertices are square 0 of the well's shader, the floor at z = -0.6; the plate is
  // never drawn.
  Casters wall(well_wgsl, 6, DepthPassKind::camera_depth);
  for (const uint8_t low : std::initializer_list<uint8_t>{0, 1}) {
    const std::vector<float> ao = occlusion_alone(camera, wall, low);
    ASSERT_EQ(ao.size(), 64u * 48) << int(low);
    // Runs over the whole frame, including the first and last row and column, where a missing
    // neighbour read as an occluder would darken the result.
    for (uint32_t y = 0; y < 48; ++y)
      for (uint32_t x = 0; x < 64; ++x)
        EXPECT_GT(ao[y * 64 + x], 0.85f) << int(low) << ": " << x << ", " << y;
  }
}

TEST_F(DepthPassRecordingTest, ClustersKeepTheFirst64LampsAndEmptyWithoutLamps) {
  SceneEffects effects(test_gpu().device);
  EffectSettings s;
  s.effect_ao = 0;
  s.lamp_shadows = 0;
  effects.set_settings(s);
  viewer::SceneEnvironment env = sunny_environment();
  // The 100 lamps are identical and share one place, so a cluster reached by one is reached by all
  // and has to drop 36 of them.
  for (int i = 0; i < 100; ++i) env.lamps.push_back(sphere_lamp({0, 2, -10}, 0.3f));
  effects.begin_frame(effects_camera(), env, true, CloudShadow{});
  ASSERT_EQ(validation_errors(test_gpu(), [&] { record_and_submit(effects, {}); }), "");
  // 16 columns, 9 rows and 24 depth slices make 3456 clusters. Each has one 32-bit count and room
  // for 64 indices of 32 bits.
  const uint32_t clusters = 16 * 9 * 24;
  auto counts = read_buffer(test_gpu(), effects.cluster_count_buffer(), clusters * 4);
  const auto indices = read_buffer(test_gpu(), effects.cluster_index_buffer(), uint64_t(clusters) * 64 * 4);
  ASSERT_EQ(counts.size(), clusters * 4u);
  int full = 0;
  for (uint32_t k = 0; k < clusters; ++k) {
    uint32_t count;
    // Copied out with memcpy because the buffer comes back as plain bytes.
    std::memcpy(&count, counts.data() + k * 4, 4);
    EXPECT_LE(count, 64u);
    // A cluster that the lamps do not reach has nothing to check here.
    if (count != 64) continue;
    ++full;
    for (uint32_t i = 0; i < 64; ++i) {
      uint32_t index;
      std::memcpy(&index, indices.data() + (uint64_t(k) * 64 + i) * 4, 4);
      // Entry i must be lamp i: the list keeps scene order and stops at 63, so none of the lamps
      // 64 to 99 displaces an earlier one.
      EXPECT_EQ(index, i) << "cluster " << k;
    }
  }
  // Without a full cluster the index check above would never have run and the test would pass for
  // nothing.
  EXPECT_GT(full, 0);

  // The same object and buffers go on to a frame without lamps. The counts of the previous frame
  // must be overwritten with zeros, or shading would still find the removed lamps.
  env.lamps.clear();
  effects.begin_frame(effects_camera(), env, true, CloudShadow{});
  record_and_submit(effects, {});
  counts = read_buffer(test_gpu(), effects.cluster_count_buffer(), clusters * 4);
  EXPECT_EQ(counts, std::vector<uint8_t>(clusters * 4, 0));
}

// Calls effects_cluster with a fragment position in pixels and a point in the world. The points
// lie along the view direction, so the factor on forward is the depth in metres. The function and
// the effects block are not declared in this text and have to be joined to it in one module.
constexpr std::string_view cluster_probe = R"(

@group(0) @binding(0) var<storage, read_write> out: array<u32, 4>;

@compute @workgroup_size(1)
fn probe() {
    let eye = effects.eye.xyz;
    let forward = effects.forward.xyz;
    out[0] = effects_cluster(vec4<f32>(0.5, 0.5, 0.0, 1.0), eye + forward * 0.01);
    out[1] = effects_cluster(vec4<f32>(0.5, 0.5, 0.0, 1.0), eye + forward * 5000.0);
    out[2] = effects_cluster(vec4<f32>(63.5, 35.5, 0.0, 1.0), eye + forward * 5000.0);
    out[3] = effects_cluster(vec4<f32>(-4.0, 1000.0, 0.0, 1.0), eye + forward * 10.0);
}
)";

TEST_F(DepthPassRecordingTest, ClusterOfAFragmentClampsToTheGrid) {
  SceneEffects effects(test_gpu().device);
  EffectsCamera camera = effects_camera();
  // Must agree with the 0.1 in the expected slice at the end of the test.
  camera.near = 0.1f;  // where the slices start
  effects.begin_frame(camera, sunny_environment(), true, CloudShadow{});
  // The bytes of the uniform block as begin_frame left them, handed to the probe so that it sees
  // the same camera.
  const auto& block = effects.block_bytes();
  WGPUShaderModule module =
      shader_module(test_gpu().device, std::string(model_light_record_wgsl()) +
                                           std::string(effects_block_wgsl()) + std::string(cluster_probe));
  std::string error;
  const auto out = run_compute_probe(test_gpu(), module,
                                     {{2, 0, std::vector<uint8_t>(block.begin(), block.end()), true},
                                      {0, 0, std::vector<uint8_t>(16), false, 0, 0, true}},
                                     error);
  wgpuShaderModuleRelease(module);
  ASSERT_EQ(out.size(), 1u) << error;
  uint32_t k[4];
  std::memcpy(k, out[0].data(), 16);
  // A cluster's index is (slice * 9 + row) * 16 + column. The first tile of slice 23 is thus 3312,
  // and row 8, column 15 of that slice is 3455, the last of the 3456 clusters.
  EXPECT_EQ(k[0], 0u);                       // before the near plane: slice 0, the first tile
  EXPECT_EQ(k[1], 23u * 9 * 16);             // beyond the far plane: slice 23
  EXPECT_EQ(k[2], (23u * 9 + 8) * 16 + 15);  // the last tile of the last slice
  // At 10 m: the slice by the log rule, the tile clamped to column 0 and row 8.
  const uint32_t slice = uint32_t(24 * std::log(10 / 0.1) / std::log(2000 / 0.1));
  // The slice is 24 * ln(100) / ln(20000), about 11.2, cut to 11, so the expected index is (11 * 9
  // + 8) * 16 = 1712. The pixel at x -4, y 1000 lies outside the frame on both axes, which tests
  // the clamp at the low and the high end together.
  EXPECT_EQ(k[3], (slice * 9 + 8) * 16);
}

}  // namespace
}  // namespace tarvelo::renderer
