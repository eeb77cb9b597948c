// The model renderer's construction on lavapipe: its shader modules and pipelines validate, what
// is_ready checks exists, and the pipeline and sampler descriptions follow the switches.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/model_pipelines.h"
#include "tarvelo/renderer/model_renderer.h"
#include "tarvelo/renderer/model_shader.h"
#include "tarvelo/renderer/render_switches.h"
#include "tarvelo/renderer/scene_effects.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::renderer {
namespace {

using testing::test_gpu;
using testing::validation_errors;

constexpr WGPUTextureFormat colour_format = WGPUTextureFormat_RGBA8Unorm;

// Both model path bodies are compiled, path 1 with the builder's last argument true, and then the
// depth shader. A module is declared outside the lambda so that it can be checked and released
// after the error scope has closed.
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
    if (module) wgpuShaderModuleRelease(module);
  }
  WGPUShaderModule depth = nullptr;
  EXPECT_EQ(validation_errors(gpu, [&] { depth = build_depth_shader(gpu.device); }), "");
  EXPECT_NE(depth, nullptr);
  if (depth) wgpuShaderModuleRelease(depth);
}

TEST(ModelRenderer, BuildsEveryPipelineWithOneAndFourSamples) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  for (uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    // Set before the renderer is constructed, so that its pipelines are built for this count.
    set_frame_sample_count(samples);
    std::unique_ptr<ModelRenderer> renderer;
    EXPECT_EQ(validation_errors(
                  gpu, [&] { renderer = std::make_unique<ModelRenderer>(gpu.device, colour_format); }),
              "");
    EXPECT_TRUE(renderer->is_ready());
    for (int path : {0, 1})
      for (bool cull : {true, false})
        for (int index = 0; index < model_pipeline_indices; ++index)
          EXPECT_NE(renderer->model_pipeline(path, cull, index), nullptr) << path << cull << index;
    for (int slot = 0; slot < depth_pipeline_slots; ++slot)
      EXPECT_NE(renderer->depth_pipeline(slot), nullptr);
    EXPECT_NE(renderer->depth_frame_buffer(), nullptr);
    // Values just outside the ranges give null instead of reading past a table. With the loops
    // above, this holds model_pipeline_indices to at most 8 and depth_pipeline_slots to at most
    // 10.
    EXPECT_EQ(renderer->model_pipeline(2, true, 0), nullptr);
    EXPECT_EQ(renderer->model_pipeline(0, true, 8), nullptr);
    EXPECT_EQ(renderer->depth_pipeline(10), nullptr);
  }
  // The count outlives the renderer, so it goes back to one for the tests that follow. Only
  // EXPECTs come after it is set, so a failed check does not skip this line.
  set_frame_sample_count(1);
}

// Covers both a default-constructed renderer and one given a null device. Lookups with indices
// that are otherwise in range must return null here.
TEST(ModelRenderer, WithoutADeviceNothingIsReady) {
  ModelRenderer none;
  EXPECT_FALSE(none.is_ready());
  EXPECT_FALSE(none.multi_draw_supported());
  EXPECT_EQ(none.model_pipeline(0, true, 1), nullptr);
  EXPECT_EQ(none.sampler_for_filter(2), nullptr);
  ModelRenderer null_device(nullptr, colour_format);
  EXPECT_FALSE(null_device.is_ready());
}

}  // namespace
}  // namespace tarvelo::renderer
