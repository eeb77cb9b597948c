// The model renderer's construction on lavapipe: its shader modules and pipelines validate, what
// is_ready checks exists, and the pipeline and sampler descriptions follow the switches.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/models/model_pipelines.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/model_shader.h"

#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/models/model_gpu_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::Rgba;
using testing::test_gpu;
using testing::validation_errors;

// A render pipeline only fits a target of its own format, so the renderers, pipelines and
// depth-backed target here are built with this one. It is unorm and not sRGB, so a shader output
// of 1.0 reads back as 255 with no further encoding.
constexpr WGPUTextureFormat colour_format = WGPUTextureFormat_RGBA8Unorm;

// The error text is the real check. WebGPU can hand back a non-null module handle even when the
// source fails to validate, so the null test alone would not notice a broken shader.
TEST(ModelRenderer, ShaderModulesCompileWithoutErrors) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  for (int path : {0, 1}) {
    WGPUShaderModule module = nullptr;
    EXPECT_EQ(validation_errors(
                  gpu, [&] { module = build_model_shader(gpu.device, model_path_body(path), path == 1); }),
              "")
        << "path " << path;
    EXPECT_NE(module, nullptr);
    // A failed EXPECT does not end the test, so a null handle can get this far and must not be
    // released.
    if (module) wgpuShaderModuleRelease(module);
  }
  WGPUShaderModule depth = nullptr;
  EXPECT_EQ(validation_errors(gpu, [&] { depth = build_depth_shader(gpu.device); }), "");
  EXPECT_NE(depth, nullptr);
  if (depth) wgpuShaderModuleRelease(depth);
}

// The parameter is the sample count. It is set through a free function and outlives the test, so
// TearDown puts it back to 1 even when an ASSERT returns early; later tests would otherwise build
// with 4.
class ModelRendererSamples : public ::testing::TestWithParam<uint32_t> {
 protected:
  void TearDown() override { set_frame_sample_count(1); }
};

TEST_P(ModelRendererSamples, BuildsEveryPipeline) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  // The constructor takes no sample count, so it has to be set before the renderer is made.
  set_frame_sample_count(GetParam());
  std::unique_ptr<ModelRenderer> renderer;
  EXPECT_EQ(
      validation_errors(gpu, [&] { renderer = std::make_unique<ModelRenderer>(gpu.device, colour_format); }),
      "");
  EXPECT_TRUE(renderer->is_ready());
  // Two paths, two cull settings and eight indices give 32 pipelines.
  for (int path : {0, 1})
    for (bool cull : {true, false})
      for (int index = 0; index < model_pipeline_indices; ++index)
        EXPECT_NE(renderer->model_pipeline(path, cull, index), nullptr) << path << cull << index;
  // An opaque, depth-writing, cull-back draw of path 1 has its own pipeline at index 1.
  EXPECT_NE(renderer->model_pipeline(1, true, 1), renderer->model_pipeline(0, true, 1));
  for (int slot = 0; slot < depth_pipeline_slots; ++slot) EXPECT_NE(renderer->depth_pipeline(slot), nullptr);
  EXPECT_NE(renderer->depth_frame_buffer(), nullptr);
  EXPECT_NE(renderer->fallback_view(), nullptr);
  // These arguments are out of range: paths are 0 and 1, indices 0 to 7, and depth slots stop
  // below 10. Each lookup must answer null and not read past its table.
  EXPECT_EQ(renderer->model_pipeline(2, true, 0), nullptr);
  EXPECT_EQ(renderer->model_pipeline(0, true, 8), nullptr);
  EXPECT_EQ(renderer->depth_pipeline(10), nullptr);
}

// WebGPU accepts 1 and 4 as sample counts, so these two runs cover what a frame can use.
INSTANTIATE_TEST_SUITE_P(Samples, ModelRendererSamples, ::testing::Values(1u, 4u));

// A renderer without a device can still be asked for things and answers null. The path, index and
// filter kind used here are valid ones, so the null comes from the missing device and not from a
// range check.
TEST(ModelRenderer, WithoutADeviceNothingIsReady) {
  ModelRenderer none;
  EXPECT_FALSE(none.is_ready());
  EXPECT_FALSE(none.multi_draw_supported());
  EXPECT_EQ(none.model_pipeline(0, true, 1), nullptr);
  EXPECT_EQ(none.sampler_for_filter(2), nullptr);
  ModelRenderer null_device(nullptr, colour_format);
  EXPECT_FALSE(null_device.is_ready());
}

// The descriptions are plain data built with null handles, so this test needs no GPU. The index is
// three bits: 4 for alpha-tested, 2 for blended, 1 for depth-writing, hence 4 + 2 + 1 = 7.
TEST(ModelRenderer, PipelineDescriptionsFollowTheSwitches) {
  EXPECT_EQ(pipeline_index(true, true, true), 7);    // alpha-tested, blended, depth-writing
  EXPECT_EQ(pipeline_index(false, false, true), 1);  // opaque, depth-writing
  for (uint32_t samples : {1u, 4u})
    for (bool hdr : {false, true})
      for (int index = 0; index < model_pipeline_indices; ++index) {
        // This undoes pipeline_index: index 5 is 4 + 1, so alpha-tested and depth-writing but not
        // blended.
        const bool alpha_test = index & 4, blended = index & 2, depth_write = index & 1;
        // The last field asks for back-face culling. Using index % 3 turns it on for 0, 3 and 6,
        // which mixes it with different switch bits. The description stays a named object because
        // the descriptor is read through pointers below.
        const ModelPipelineDescription d(
            {nullptr, nullptr, colour_format, samples, hdr, index, index % 3 == 0});
        SCOPED_TRACE(std::to_string(samples) + " samples, index " + std::to_string(index));
        const WGPURenderPipelineDescriptor& p = d.descriptor;
        // With one sample nothing uses alpha-to-coverage; with four every alpha-tested pipeline does,
        // in the pipeline and in the shader.
        EXPECT_EQ(bool(p.multisample.alphaToCoverageEnabled), samples > 1 && (alpha_test || blended));
        EXPECT_EQ(p.multisample.count, samples);
        // The loop below reads four constants by position, so a wrong count has to end the test
        // here.
        ASSERT_EQ(p.fragment->constantCount, 4u);
        // Names and order both count, because entry i is compared with constant i. WebGPU passes
        // override constants as doubles, so a switch arrives as 1.0 or 0.0.
        const std::pair<const char*, bool> constants[] = {{"alpha_test", alpha_test},
                                                          {"alpha_to_coverage", alpha_test && samples > 1},
                                                          {"hdr_output", hdr},
                                                          {"blended", blended}};
        for (size_t i = 0; i < 4; ++i) {
          EXPECT_EQ(std::string(p.fragment->constants[i].key.data), constants[i].first);
          EXPECT_EQ(p.fragment->constants[i].value, constants[i].second ? 1.0 : 0.0) << constants[i].first;
        }
        EXPECT_EQ(p.depthStencil->depthWriteEnabled,
                  depth_write ? WGPUOptionalBool_True : WGPUOptionalBool_False);
        // A fragment passes when its depth is at least the stored one, so a surface drawn again at
        // equal depth still passes.
        EXPECT_EQ(p.depthStencil->depthCompare, WGPUCompareFunction_GreaterEqual);
        EXPECT_EQ(p.primitive.cullMode, index % 3 == 0 ? WGPUCullMode_Back : WGPUCullMode_None);
        EXPECT_EQ(p.primitive.frontFace, WGPUFrontFace_CW);
        EXPECT_EQ(p.fragment->targets[0].blend != nullptr, blended);
        // A vertex is position 12, normal 12, uv 8 and two 4-byte colours, 40 bytes in all. The
        // last colour therefore starts at 12 + 12 + 8 + 4 = 36.
        EXPECT_EQ(p.vertex.buffers[0].arrayStride, 40u);
        EXPECT_EQ(p.vertex.buffers[0].attributes[4].offset, 36u);
      }

  for (int slot = 0; slot < depth_pipeline_slots; ++slot) {
    const DepthPipelineDescription d(slot, nullptr, nullptr);
    const DepthPipelineSlot& s = depth_pipeline_slots_table()[size_t(slot)];
    // Slots 0 and 1 compare the opposite way from the other slots, and they alone carry a depth
    // bias. With less-or-equal, a positive bias pushes the written depth away from the viewer.
    EXPECT_EQ(d.descriptor.depthStencil->depthCompare,
              slot < 2 ? WGPUCompareFunction_LessEqual : WGPUCompareFunction_GreaterEqual);
    EXPECT_EQ(d.descriptor.depthStencil->depthBias, slot < 2 ? 2 : 0);
    // A slot that neither cuts out nor tests portals writes depth from the vertex stage alone and
    // has no fragment state.
    EXPECT_EQ(d.descriptor.fragment != nullptr, s.cutout || s.portal) << slot;
    EXPECT_EQ(d.descriptor.vertex.buffers[0].attributeCount, 2u);
  }
  EXPECT_STREQ(depth_pipeline_slots_table()[7].fragment_entry, "fs_cutout_portal");
  EXPECT_EQ(DepthPipelineDescription(6, nullptr, nullptr).descriptor.primitive.cullMode, WGPUCullMode_Back);
}

TEST(ModelRenderer, SamplersByFilterKind) {
  // Kinds 7, 0 and -1 get the same description as kind 6. WebGPU allows anisotropy above 1 only
  // when all three filters are linear, so these values have to change together.
  for (int kind : {7, 0, -1, 6}) {
    const WGPUSamplerDescriptor d = sampler_descriptor(kind);
    EXPECT_EQ(d.magFilter, WGPUFilterMode_Linear) << kind;
    EXPECT_EQ(d.minFilter, WGPUFilterMode_Linear) << kind;
    EXPECT_EQ(d.mipmapFilter, WGPUMipmapFilterMode_Linear) << kind;
    EXPECT_EQ(d.maxAnisotropy, 16) << kind;
    EXPECT_EQ(d.lodMaxClamp, 32.0f) << kind;
    EXPECT_EQ(d.addressModeV, WGPUAddressMode_Repeat);
  }
  // A clamp of 0 keeps kind 2 on level 0 however small the texture appears; the GPU part below
  // relies on this.
  const WGPUSamplerDescriptor linear = sampler_descriptor(2);
  EXPECT_EQ(linear.lodMaxClamp, 0.0f);
  EXPECT_EQ(linear.mipmapFilter, WGPUMipmapFilterMode_Nearest);
  EXPECT_EQ(linear.maxAnisotropy, 1);
  EXPECT_EQ(sampler_descriptor(3).minFilter, WGPUFilterMode_Nearest);
  EXPECT_EQ(sampler_descriptor(5).mipmapFilter, WGPUMipmapFilterMode_Linear);
  EXPECT_EQ(sampler_descriptor(5).maxAnisotropy, 1);

  // On the GPU: a texture read at about level 4, red in level 0 and green below it.
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ModelRenderer renderer(gpu.device, colour_format);
  ASSERT_TRUE(renderer.is_ready());
  EXPECT_EQ(renderer.sampler_for_filter(2), renderer.sampler_for_filter(2));  // made once
  std::vector<uint8_t> level0;
  std::vector<std::vector<uint8_t>> levels;
  // Level 0 goes into its own vector and sizes 32 down to 1 become six more levels. The loop ends
  // because 1 / 2 is 0. The reference is taken anew each round, since emplace_back may move the
  // earlier elements.
  for (uint32_t size = 64; size >= 1; size /= 2) {
    std::vector<uint8_t>& level = size == 64 ? level0 : levels.emplace_back();
    for (uint32_t i = 0; i < size * size; ++i)
      level.insert(level.end(), {uint8_t(size == 64 ? 255 : 0), uint8_t(size == 64 ? 0 : 255), 0, 255});
  }
  TextureUpload up =
      upload_texture_rgba8(gpu.device, {64, 64, &level0, &levels}, "levels", texture_format_rgba8);
  ASSERT_TRUE(up.error.empty()) << up.error;
  // A null descriptor makes a view of the whole mip chain, without which no sampler could leave
  // level 0.
  WGPUTextureView view = wgpuTextureCreateView(up.texture.texture, nullptr);
  // One pixel to the right moves the coordinate by 0.25, which is 16 of the 64 texels, and
  // log2(16) = 4 gives the level.
  const char* minified = R"(
@group(0) @binding(0) var source: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@fragment
fn fs_main(@builtin(position) at: vec4<f32>) -> @location(0) vec4<f32> {
    return textureSample(source, source_sampler, at.xy * 0.25);
}
)";
  WGPURenderPipeline pipeline =
      testing::shader_pipeline(gpu.device, std::string(testing::whole_target_wgsl) + minified, colour_format);
  // Kinds 2 and 1 must stay on the red level 0, while 6, 4 and -1 must reach the green levels.
  for (auto [kind, level0_seen] : {std::pair{2, true}, {1, true}, {6, false}, {4, false}, {-1, false}}) {
    WGPUBindGroupEntry entries[2] = {WGPU_BIND_GROUP_ENTRY_INIT, WGPU_BIND_GROUP_ENTRY_INIT};
    entries[0].binding = 0;
    entries[0].textureView = view;
    entries[1].binding = 1;
    entries[1].sampler = renderer.sampler_for_filter(kind);
    WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    // This call returns a reference of our own, so it is released once the bind group has been
    // made.
    desc.layout = wgpuRenderPipelineGetBindGroupLayout(pipeline, 0);
    desc.entryCount = 2;
    desc.entries = entries;
    WGPUBindGroup group = wgpuDeviceCreateBindGroup(gpu.device, &desc);
    wgpuBindGroupLayoutRelease(desc.layout);
    OffscreenTarget target(gpu, 4, 4);
    std::string error;
    ASSERT_TRUE(target.render(
        {0, 0, 0, 1},
        [&](WGPURenderPassEncoder pass) {
          wgpuRenderPassEncoderSetPipeline(pass, pipeline);
          wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
          wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        },
        error))
        << error;
    const Rgba seen = target.pixel(1, 1);
    // Exact colours can be expected because each level is one solid colour. Near level 4 a linear
    // mip filter blends green with green, and red is too far up the chain to mix in.
    const Rgba expected = level0_seen ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    EXPECT_EQ(seen, expected) << "filter kind " << kind;
    wgpuBindGroupRelease(group);
  }
  wgpuRenderPipelineRelease(pipeline);
  wgpuTextureViewRelease(view);
}

// One triangle over the whole target through the renderer's own layouts and pipelines.
class ModelTriangle {
 public:
  // Makes the buffers first, then writes the frame record, then binds them in frame_group_. The
  // draw buffer is only allocated here, because draw() fills it for each call.
  ModelTriangle(GpuDevice& gpu, ModelRenderer& renderer) : gpu_(gpu), renderer_(renderer) {
    struct Vertex {
      float position[3], normal[3], uv[2];
      uint32_t colour1, colour2;
    };
    // The pipelines step 40 bytes per vertex, so padding in this struct would shift the second and
    // third vertices.
    static_assert(sizeof(Vertex) == 40);
    // With identity matrices these corners reach past the clip square, so the triangle covers each
    // pixel. The normals point to -z, towards the eye at z = -5, and the shared uv keeps the texel
    // constant.
    const Vertex vertices[3] = {{{-1, -1, 0.5f}, {0, 0, -1}, {0.5f, 0.5f}, 0xFFFFFFFF, 0},
                                {{-1, 3, 0.5f}, {0, 0, -1}, {0.5f, 0.5f}, 0xFFFFFFFF, 0},
                                {{3, -1, 0.5f}, {0, 0, -1}, {0.5f, 0.5f}, 0xFFFFFFFF, 0}};
    const uint32_t indices[3] = {0, 1, 2};
    const GpuInstance instance = pack_instance(glm::mat4(1), -1, 0, false, 0);
    const GpuLocal local = pack_local(glm::mat4(1));
    // The pair selects an instance and a draw; both are element 0 of their buffers.
    const uint32_t ids[2] = {0, 0};
    vertices_ = buffer(WGPUBufferUsage_Vertex, vertices, sizeof vertices);
    indices_ = buffer(WGPUBufferUsage_Index, indices, sizeof indices);
    draws_ = buffer(WGPUBufferUsage_Storage, nullptr, sizeof(GpuDraw));
    instances_ = buffer(WGPUBufferUsage_Storage, &instance, sizeof instance);
    ids_ = buffer(WGPUBufferUsage_Storage, ids, sizeof ids);
    locals_ = buffer(WGPUBufferUsage_Storage, &local, sizeof local);
    // A white texel leaves the lighting result unchanged, so the expected pixels are those of the
    // light alone.
    const std::vector<uint8_t> white{255, 255, 255, 255};
    white_ = upload_texture_rgba8(gpu.device, {1, 1, &white, nullptr}, "white", texture_format_rgba8);
    white_view_ = wgpuTextureCreateView(white_.texture.texture, nullptr);

    lighting_.sun_diffuse = {0.5f, 0.5f, 0.5f, 1};
    lighting_.sun_ambient = {0.2f, 0.2f, 0.2f, 1};
    // The sun travels along +z, straight into the normals, so its diffuse counts in full.
    lighting_.sun_direction = {0, 0, 1};
    const GpuFrame frame = pack_frame({glm::mat4(1), {0, 0, -5}, &lighting_}, {});
    // The frame buffer belongs to the renderer, so it is written here but not released in the
    // destructor.
    write(renderer.frame_buffer(), &frame, sizeof frame);
    frame_group_ =
        group(renderer.frame_group_layout(),
              {entry(0, renderer.frame_buffer(), sizeof frame), entry(1, instances_, sizeof instance),
               entry(2, ids_, sizeof ids), entry(3, locals_, sizeof local)});
  }

  ~ModelTriangle() {
    if (frame_group_) wgpuBindGroupRelease(frame_group_);
    wgpuTextureViewRelease(white_view_);
    for (WGPUBuffer b : {vertices_, indices_, draws_, instances_, ids_, locals_}) wgpuBufferRelease(b);
  }

  // The pixel in the middle of the target.
  Rgba draw(int path, const GpuDraw& record, WGPUBindGroup effects) {
    // Queue writes keep their order with submitted work, so the record is in place before the pass
    // below reads it, and an earlier draw is not changed.
    write(draws_, &record, sizeof record);
    WGPUBindGroupEntry texture = WGPU_BIND_GROUP_ENTRY_INIT;
    texture.binding = 0;
    texture.textureView = white_view_;
    WGPUBindGroupEntry sampler = WGPU_BIND_GROUP_ENTRY_INIT;
    sampler.binding = 1;
    sampler.sampler = renderer_.sampler_for_filter(6);
    WGPUBindGroup model =
        group(renderer_.model_group_layout(), {texture, sampler, entry(2, draws_, sizeof record)});
    // The pipelines have depth state, so a target without a depth attachment would not match them.
    // Clearing to all zeros makes a draw that produced nothing show up as alpha 0.
    OffscreenTarget target(gpu_, 8, 8, colour_format, /*with_depth=*/true);
    std::string error;
    const bool drawn = target.render(
        {0, 0, 0, 0},
        [&](WGPURenderPassEncoder pass) {
          // Index 1 is opaque and depth-writing. Culling is off, so the winding of the triangle
          // does not matter.
          wgpuRenderPassEncoderSetPipeline(
              pass, renderer_.model_pipeline(path, false, pipeline_index(false, false, true)));
          // Three vertices of 40 bytes make 120, and three 32-bit indices make 12.
          wgpuRenderPassEncoderSetVertexBuffer(pass, 0, vertices_, 0, 120);
          wgpuRenderPassEncoderSetIndexBuffer(pass, indices_, WGPUIndexFormat_Uint32, 0, 12);
          wgpuRenderPassEncoderSetBindGroup(pass, 0, model, 0, nullptr);
          wgpuRenderPassEncoderSetBindGroup(pass, 1, frame_group_, 0, nullptr);
          // Only path 1 has a third group, so callers of path 0 may pass null effects.
          if (path == 1) wgpuRenderPassEncoderSetBindGroup(pass, 2, effects, 0, nullptr);
          wgpuRenderPassEncoderDrawIndexed(pass, 3, 1, 0, 0, 0);
        },
        error);
    wgpuBindGroupRelease(model);
    EXPECT_TRUE(drawn) << error;
    return target.pixel(4, 4);
  }

 private:
  // CopyDst is added because write() fills the buffer through the queue. Null data leaves it
  // zeroed, as WebGPU guarantees for new buffers.
  WGPUBuffer buffer(WGPUBufferUsage usage, const void* data, uint64_t size) {
    WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
    desc.usage = usage | WGPUBufferUsage_CopyDst;
    // Rounds up to a multiple of four, so 10 becomes 13 / 4 * 4 = 12.
    desc.size = (size + 3) / 4 * 4;
    WGPUBuffer b = wgpuDeviceCreateBuffer(gpu_.device, &desc);
    if (data) write(b, data, size);
    return b;
  }
  // The queue copies the data during the call, so the constructor may pass its local arrays. The
  // queue handle is a new reference and is released each time.
  void write(WGPUBuffer b, const void* data, uint64_t size) {
    WGPUQueue queue = wgpuDeviceGetQueue(gpu_.device);
    wgpuQueueWriteBuffer(queue, b, 0, data, size);
    wgpuQueueRelease(queue);
  }
  static WGPUBindGroupEntry entry(uint32_t binding, WGPUBuffer b, uint64_t size) {
    WGPUBindGroupEntry e = WGPU_BIND_GROUP_ENTRY_INIT;
    e.binding = binding;
    e.buffer = b;
    e.size = size;
    return e;
  }
  WGPUBindGroup group(WGPUBindGroupLayout layout, const std::vector<WGPUBindGroupEntry>& entries) {
    WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    desc.layout = layout;
    desc.entryCount = entries.size();
    desc.entries = entries.data();
    return wgpuDeviceCreateBindGroup(gpu_.device, &desc);
  }

  // Both are held by reference and must outlive the triangle.
  GpuDevice& gpu_;
  ModelRenderer& renderer_;
  FrameLighting lighting_;
  WGPUBuffer vertices_, indices_, draws_, instances_, ids_, locals_;
  TextureUpload white_;
  WGPUTextureView white_view_ = nullptr;
  WGPUBindGroup frame_group_ = nullptr;
};

// Rounds to the nearest byte: 0.2 gives 51, and 0.5 gives 127.5, which becomes 128.
int channel(float linear_display) { return int(std::lround(linear_display * 255)); }

TEST(ModelRenderer, BothPathsDrawThroughTheirLayouts) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ModelRenderer renderer(gpu.device, colour_format);
  ASSERT_TRUE(renderer.is_ready());
  SceneEffects effects(gpu.device);
  ASSERT_TRUE(effects.is_ready());
  // The triangle lives inside the lambda, so errors from its buffers and bind groups are caught
  // together with those from the draws.
  std::string errors = validation_errors(gpu, [&] {
    ModelTriangle triangle(gpu, renderer);
    // Path 0: an unlit shader shows the texel; a lit one the sun's diffuse facing it (0.5, above the
    // ambient 0.2); DarkShade takes the ambient as its diffuse.
    EXPECT_EQ(triangle.draw(0, pack_draw(glm::mat4(1), -5, 1, 0, 0), nullptr), (Rgba{255, 255, 255, 255}));
    const Rgba lit = triangle.draw(0, pack_draw(glm::mat4(1), -5, 2, 0, 0), nullptr);
    // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(lit.r, 128, 1);
    EXPECT_EQ(lit.a, 255);
    EXPECT_NEAR(triangle.draw(0, pack_draw(glm::mat4(1), -12, 2, 0, 0), nullptr).g, 51, 1);
    // Path 1 with every effect off: unlit, the texel through the highlight shoulder; lit, the sun
    // and sky in linear light.
    const float shouldered = 0.6f + 0.4f * (1 - std::exp(-0.4f / 0.4f));
    // The shoulder gives 0.6 + 0.4 * 0.632 = 0.853, and raised to 1 / 2.2 that is 0.930, or 237 of
    // 255.
    EXPECT_NEAR(triangle.draw(1, pack_draw(glm::mat4(1), -5, 1, 0, 0), effects.bind_group()).r,
                channel(std::pow(shouldered, 1 / 2.2f)), 1);
    // The colours are taken to linear light first: 0.5 becomes about 0.218 and 0.2 about 0.029.
    // The sky term then comes to 0.019, the sum to 0.246, and encoding that gives 0.528, or 135 of
    // 255.
    const float sun = std::pow(0.5f, 2.2f), sky = std::pow(0.2f, 2.2f);
    const float ambient = sky * (1 - 0.65f * sun) * 0.775f;
    const float linear = ambient + sun + sun * 0.04f;  // facing the sun and the eye: the highlight is whole
    EXPECT_NEAR(triangle.draw(1, pack_draw(glm::mat4(1), -5, 2, 0, 0), effects.bind_group()).r,
                channel(std::pow(linear, 1 / 2.2f)), 2);
  });
  EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace tarvelo::renderer
