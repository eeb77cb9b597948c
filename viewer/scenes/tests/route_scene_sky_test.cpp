// The route scene over the demo route on lavapipe, looking up into a noon sky: with "native_sky"
// on the program's own sky fills the background over a black clear and records its clouds; with
// it off the content's sky layers draw in full over the fog colour and no cloud pass is recorded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "gpu_errors.h"
#include "isolated_settings.h"
#include "offscreen_target.h"
#include "route_scene_peer.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"

#include <webgpu/wgpu.h>

namespace tarvelo::viewer {
namespace {

using renderer::testing::OffscreenTarget;
using renderer::testing::Rgba;
using renderer::testing::test_gpu;

constexpr WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
constexpr std::uint32_t width = 96, height = 64;

demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("viewer-scene-sky");
  return root;
}

// The demo with its clear weather's sky layer given an edge down to below the horizon, so that
// the layer has a dome to draw; the demo's own layer is a top alone, which makes none.
const std::filesystem::path& layered_root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path copy = demo_root().copy("layered");
    const std::filesystem::path env = copy / "ROUTES/Demo/ENVFILES/demo_clear.env";
    std::ifstream in(env, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string top = "World_Sky_Layer_Top (";
    const std::size_t at = text.find(top);
    if (at == std::string::npos) return std::filesystem::path();
    text.insert(
        at,
        "World_Sky_Layer_Edge ( World_Sky_Layer_Edge_Steps ( 1 World_Sky_Layer_Edge_Step_Height ( -200 ) "
        "World_Sky_Layer_Edge_Step_Radius ( 6000 ) ) )\r\n\t\t\t\t");
    std::ofstream(env, std::ios::binary) << text;
    return copy;
  }();
  return root;
}

void publish_native_sky(bool on) {
  FrameSettings settings;
  settings.native_sky = on;
  settings.cloud_shadows = false;  // the 1024² shadow march is slow on lavapipe
  publish_frame_switches(settings);
}

struct SkyScene : ::testing::Test {
  std::unique_ptr<renderer::ModelRenderer> models;
  std::unique_ptr<ViewerScene> scene;
  ViewerCamera camera;
  SceneEnvironment environment;
  std::optional<glm::vec4> clear;  // in place of the frame's clear colour

  void SetUp() override {
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    ASSERT_TRUE(demo_root().ok());
    ASSERT_FALSE(layered_root().empty());
    testing::empty_settings();
    SceneSetup setup;
    setup.vfs = std::make_shared<core::Vfs>();
    setup.vfs->mount_folder(layered_root(), {});
    setup.vfs->rebuild_index();
    const formats::EnvironmentFile env = formats::load_environment(
        *setup.vfs, *core::VirtualPath::parse("ROUTES/Demo/ENVFILES/demo_clear.env"));
    ASSERT_EQ(env.error, "");
    ASSERT_EQ(env.sky_layers.size(), 1u);
    ASSERT_EQ(env.sky_layers[0].edge_steps.size(), 1u);
    auto [made, error] = make_route_scene(setup, *core::VirtualPath::parse("ROUTES/Demo"));
    ASSERT_TRUE(made) << error;
    scene = std::move(made);
    models = std::make_unique<renderer::ModelRenderer>(test_gpu().device, format);
    const SceneGpu gpu{test_gpu().device, format, models.get(), nullptr};
    ASSERT_EQ(scene->attach(gpu, camera), "");
    camera.pitch = -0.6f;  // well above the horizon
  }
  void TearDown() override {
    if (scene) scene->detach();
    wgpuDevicePoll(test_gpu().device, true, nullptr);
    publish_native_sky(true);
  }
  RouteScene& route() { return static_cast<RouteScene&>(*scene); }

  FrameView frame_view() const {
    FrameView view;
    view.eye = camera.eye();
    view.view = camera.view_matrix();
    view.fov = 0.9f;
    view.width = float(width);
    view.height = float(height);
    view.aspect = view.width / view.height;
    view.projection = reverse_depth_projection(view.fov, view.aspect, 0.5f, camera.far_plane());
    return view;
  }

  // One noon frame through the slots the window loop calls, in its order; the main pass is read
  // back.
  void frame(OffscreenTarget& target) {
    SceneClock clock;
    clock.time_of_day = 12.0 * 3600.0;
    clock.seconds = 12 * 3600;
    clock.dt = 0.02f;
    scene->update(*models, camera, clock, SceneInput{});
    environment = scene->environment();
    const FrameView view = frame_view();
    scene->submit(*models, view);
    WGPUDevice device = test_gpu().device;
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
    scene->record_offscreen(encoder, view);
    renderer::testing::submit_encoder(device, encoder);
    const glm::vec4 c = clear ? *clear : environment.clear_color;
    std::string error;
    ASSERT_TRUE(target.render(
        {c.r, c.g, c.b, c.a},
        [&](WGPURenderPassEncoder pass) {
          scene->draw_background(pass, view);
          scene->draw_after_opaque(pass, view);
          scene->draw_late(pass, view);
          scene->draw_after_models(pass, view);
        },
        error))
        << error;
    encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
    scene->after_main_pass(encoder);
    renderer::testing::submit_encoder(device, encoder);
    scene->after_submit();
  }
  // A few frames, so that the sky has its tables and clouds; no validation error on the way.
  void frames(OffscreenTarget& target) {
    const std::string errors = renderer::testing::validation_errors(test_gpu(), [&] {
      for (int i = 0; i < 3; ++i) frame(target);
    });
    EXPECT_EQ(errors, "");
  }
};

// The picture beside the build's other test pictures, to look at.
void keep_picture(const OffscreenTarget& target, const std::string& name) {
  std::ofstream out(test_support::binary_dir() + "/viewer/" + name, std::ios::binary);
  out << "P6\n" << target.width() << " " << target.height() << "\n255\n";
  for (std::uint32_t y = 0; y < target.height(); ++y)
    for (std::uint32_t x = 0; x < target.width(); ++x) {
      const Rgba p = target.pixel(x, y);
      out.put(char(p.r)).put(char(p.g)).put(char(p.b));
    }
}

bool is(const Rgba& p, int r, int g, int b) {
  return std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b) <= 3;
}

// Of the top third of the picture, every other pixel.
int sky_pixels_like(const OffscreenTarget& target, int r, int g, int b) {
  int n = 0;
  for (std::uint32_t y = 0; y < height / 3; y += 2)
    for (std::uint32_t x = 0; x < width; x += 2) n += is(target.pixel(x, y), r, g, b) ? 1 : 0;
  return n;
}

TEST_F(SkyScene, TheOwnSkyFillsTheBackgroundAndRecordsItsClouds) {
  publish_native_sky(true);
  OffscreenTarget target(test_gpu(), width, height, format, true);
  RouteScenePeer peer{route()};
  ASSERT_NE(peer.sky(), nullptr);
  frames(target);
  keep_picture(target, "scene_sky_native.ppm");
  ASSERT_TRUE(environment.from_environment);
  // The own sky is the background: the frame clears to black and fogs to its atmosphere.
  EXPECT_EQ(environment.clear_color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(environment.fog_start, 1638.4f);
  EXPECT_EQ(environment.fog_end, 4096.0f);
  EXPECT_EQ(glm::vec3(environment.fog_colour), peer.sky()->fog_colour());
  EXPECT_EQ(peer.sky()->cloud_width(), width / 2);  // the cloud pass at half size
  EXPECT_EQ(sky_pixels_like(target, 0, 0, 0), 0);
  EXPECT_EQ(sky_pixels_like(target, 89, 89, 89), 0);
  // The demo's tile row keeps its sun under the horizon: a dark blue sky with stars.
  const Rgba top = target.pixel(width / 2, 1);
  EXPECT_GT(top.b, top.r) << top;
}

TEST_F(SkyScene, WithoutTheOwnSkyTheSkyLayersDrawInFullAndNoCloudsAreRecorded) {
  publish_native_sky(false);
  OffscreenTarget target(test_gpu(), width, height, format, true);
  RouteScenePeer peer{route()};
  ASSERT_NE(peer.sky(), nullptr);
  clear = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);  // red, so that what the layers cover shows
  frames(target);
  keep_picture(target, "scene_sky_layers.ppm");
  ASSERT_TRUE(environment.from_environment);
  EXPECT_NE(peer.sky()->cloud_width(), width / 2);   // its target never sized for a cloud pass
  EXPECT_EQ(environment.fog_end, 3000.0f);           // the file's fog, not the own sky's
  EXPECT_EQ(sky_pixels_like(target, 255, 0, 0), 0);  // the layer dome covers the view
  // The layer's own blue texture, not the own sky's dark one nor the grey clear.
  const Rgba top = target.pixel(width / 2, 1);
  EXPECT_GT(int(top.b), int(top.r) + 30) << top;
  EXPECT_GT(int(top.r) + top.g + top.b, 300) << top;
  EXPECT_EQ(sky_pixels_like(target, 89, 89, 89), 0);
}

}  // namespace
}  // namespace tarvelo::viewer
