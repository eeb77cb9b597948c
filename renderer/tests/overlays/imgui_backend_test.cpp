// Dear ImGui through our WebGPU back-end: a frame with a window, text and an image drawn offscreen.

#include "offscreen_target.h"

#include "tarvelo/renderer/overlays/imgui_webgpu_backend.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::Rgba;
using testing::test_gpu;

// An ImGui context for one test, with a fixed display and no settings file.
struct ImguiContext {
  ImGuiContext* context;
  ImguiContext(float width, float height) : context(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::StyleColorsDark();
  }
  ~ImguiContext() { ImGui::DestroyContext(context); }
};

// A solid-colour texture for ImGui::Image.
struct SolidTexture {
  WGPUTexture texture = nullptr;
  WGPUTextureView view = nullptr;
  SolidTexture(const GpuDevice& gpu, Rgba colour) {
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
    desc.size = {4, 4, 1};
    desc.format = WGPUTextureFormat_RGBA8Unorm;
    texture = wgpuDeviceCreateTexture(gpu.device, &desc);
    view = wgpuTextureCreateView(texture, nullptr);
    Rgba texels[16];
    for (Rgba& t : texels) t = colour;
    WGPUTexelCopyTextureInfo target = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    target.texture = texture;
    WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
    layout.bytesPerRow = 16;
    layout.rowsPerImage = 4;
    WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
    wgpuQueueWriteTexture(queue, &target, texels, sizeof texels, &layout, &desc.size);
    wgpuQueueRelease(queue);
  }
  ~SolidTexture() {
    wgpuTextureViewRelease(view);
    wgpuTextureRelease(texture);
  }
};

TEST(ImguiSmoke, DrawsWindowTextAndImageOffscreen) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  constexpr uint32_t width = 240, height = 160;
  ImguiContext imgui(width, height);
  ImguiWebgpuSetup setup;
  setup.device = gpu.device;
  setup.target_format = WGPUTextureFormat_RGBA8Unorm;
  std::string error;
  ASSERT_TRUE(imgui_webgpu_init(setup, error)) << error;
  EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "tarvelo_webgpu");

  SolidTexture green(gpu, {0, 255, 0, 255});
  OffscreenTarget target(gpu, width, height);
  const Rgba clear{0, 0, 0, 255};
  ImVec2 image_min, image_max;
  // Two frames: the second reuses the frame buffers and the atlas of the first.
  for (int frame = 0; frame < 2; ++frame) {
    imgui_webgpu_new_frame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(200, 130));
    ImGui::Begin("Tarvelo");
    ImGui::Text("Frame %d", frame);
    ImGui::Button("Start");
    ImGui::Image(imgui_texture_id(green.view), ImVec2(32, 32));
    image_min = ImGui::GetItemRectMin();
    image_max = ImGui::GetItemRectMax();
    ImGui::End();
    ImGui::Render();
    ASSERT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    ASSERT_TRUE(target.render(
        {0, 0, 0, 1}, [](WGPURenderPassEncoder pass) { imgui_webgpu_render(ImGui::GetDrawData(), pass); },
        error))
        << error;
  }

  int changed = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) changed += target.pixel(x, y) != clear;
  // The window covers 200 x 130 pixels; outside it stays clear.
  EXPECT_GT(changed, 200 * 130 / 2);
  EXPECT_EQ(target.pixel(5, 5), clear);
  EXPECT_EQ(target.pixel(230, 150), clear);
  const auto cx = static_cast<uint32_t>((image_min.x + image_max.x) / 2);
  const auto cy = static_cast<uint32_t>((image_min.y + image_max.y) / 2);
  EXPECT_EQ(target.pixel(cx, cy), (Rgba{0, 255, 0, 255})) << "image centre at " << cx << ", " << cy;

  // The window title is drawn with the font atlas: its row holds several different colours.
  int text_like = 0;
  const Rgba title_bg = target.pixel(200, 14);
  for (uint32_t x = 14; x < 120; ++x) text_like += target.pixel(x, 16) != title_bg;
  EXPECT_GT(text_like, 3);

  imgui_webgpu_shutdown();
  EXPECT_EQ(ImGui::GetIO().BackendRendererUserData, nullptr);
}

TEST(ImguiSmoke, InitRefusesBadSetups) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ImguiContext imgui(64, 64);
  std::string error;

  ImguiWebgpuSetup no_format;
  no_format.device = gpu.device;
  EXPECT_FALSE(imgui_webgpu_init(no_format, error));
  EXPECT_FALSE(error.empty());

  // A depth format that is not one makes the pipeline invalid; the failure is reported, not printed.
  ImguiWebgpuSetup bad_depth;
  bad_depth.device = gpu.device;
  bad_depth.target_format = WGPUTextureFormat_RGBA8Unorm;
  bad_depth.depth_format = WGPUTextureFormat_RGBA8Unorm;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(imgui_webgpu_init(bad_depth, error));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ImGui::GetIO().BackendRendererUserData, nullptr);

  ImguiWebgpuSetup good = bad_depth;
  good.depth_format = WGPUTextureFormat_Depth32Float;
  ASSERT_TRUE(imgui_webgpu_init(good, error)) << error;
  EXPECT_FALSE(imgui_webgpu_init(good, error));  // one renderer per context
  EXPECT_FALSE(error.empty());
  imgui_webgpu_shutdown();
}

}  // namespace
}  // namespace tarvelo::renderer
