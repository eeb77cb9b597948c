// The route scene's cab screen slots on lavapipe, with a fake train view listing the screens:
// images read through the content file system once per texture, forgotten by detach.

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_scene_trains.h"
#include "offscreen_target.h"
#include "route_scene_peer.h"

namespace tarvelo::viewer {
namespace {

using renderer::testing::test_gpu;

// Runs the two cab screen slots of a scene whose content file system is empty, so every image load
// fails and prints one line to stdout; the cases count those lines to see which loads were tried.
// The screens and the train view are put in through the peer by give_parts, which must come before
// frame and again after a detach. Capture starts after the parts are in place, so only the frames'
// output is counted.
CabScreen screen(const char* texture) {
  CabScreen s;
  s.texture = *core::VirtualPath::parse(texture);
  s.vertices.resize(6);
  return s;
}

struct CabScene : ::testing::Test {
  // A fatal failure in SetUp skips the test body, so no case goes on without a device.
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }
  std::unique_ptr<RouteScene> scene = [] {
    SceneSetup setup;
    setup.vfs = std::make_shared<core::Vfs>();
    return std::make_unique<RouteScene>(setup, *core::VirtualPath::parse("ROUTES/T"),
                                        formats::RoutePosition{}, EnvironmentEntries{}, nullptr);
  }();
  RouteScenePeer peer{*scene};
  FrameView view;

  void give_parts() {
    peer.cab_screens() =
        std::make_unique<renderer::CabScreens>(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
    ASSERT_TRUE(peer.cab_screens()->is_ready());
    auto trains = std::make_unique<testing::FakeSceneTrains>();
    // Three screens but two textures: the repeated one shows that loads are remembered by texture,
    // not by screen.
    trains->screens = {screen("CABVIEW/gauges.ace"), screen("CABVIEW/gauges.ace"), screen("CABVIEW/map.ace")};
    trains->areas = {{glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(1, -1, 0)}};
    peer.trains() = std::move(trains);
  }
  // One frame's two slots; nothing is drawn, since no image loads.
  void frame() {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
    scene->record_offscreen(encoder, view);
    // The null render pass is only usable because no screen has an image to draw.
    scene->draw_after_models(nullptr, view);
    renderer::testing::submit_encoder(test_gpu().device, encoder);
  }
};

TEST_F(CabScene, EachMissingScreenImageIsReportedOnceUntilDetach) {
  give_parts();
  ::testing::internal::CaptureStdout();
  frame();
  frame();
  const std::string first = ::testing::internal::GetCapturedStdout();
  // Three screens over two frames ask six times, yet only the two distinct textures are reported.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2) << first;
  EXPECT_EQ(first.find("cab screen texture CABVIEW/gauges.ace: "), 0u) << first;
  EXPECT_NE(first.find("\ncab screen texture CABVIEW/map.ace: "), std::string::npos) << first;

  scene->detach();
  EXPECT_EQ(peer.cab_screens(), nullptr);
  // Detach dropped the screens, so new ones go in; two lines again show that the earlier failures
  // were not remembered.
  give_parts();
  ::testing::internal::CaptureStdout();
  frame();
  const std::string again = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 2) << again;
}

TEST_F(CabScene, WithoutATrainViewTheSlotsLoadNothing) {
  give_parts();
  // The cab screens stay in place, so the silence comes from the absent train view alone.
  peer.trains().reset();
  ::testing::internal::CaptureStdout();
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tarvelo::viewer
