// Model requests on the demo: six loads at most in flight (freight too), one load per shape, a
// failed load told once and not waited for, far trains' models let go and loaded again, and the
// driven cab's shape loaded and bound once.
#include <gmock/gmock.h>

#include "../frame/frame_fixture.h"
#include "tarvelo/test_support/files.h"

namespace tarvelo::viewer {
namespace {

using ::testing::HasSubstr;

core::VirtualPath shape(const std::string& name) {
  return *core::VirtualPath::parse("TRAINS/TRAINSET/" + name);
}

TEST(ModelRequests, NoMoreThanSixLoadsStartAndFreightWaitsItsTurn) {
  testing::FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  auto& cars = view.player_unit().cars;
  for (auto& car : cars) car.freight_shapes.clear();
  for (int i = 0; i < 10; ++i)
    cars[0].freight_shapes.push_back(shape("Missing/Load" + std::to_string(i) + ".s"));
  cars[0].freight_loads.resize(10);
  view.request_models(v.models);
  EXPECT_EQ(view.model_requests.state_for_tests().requested_keys.size(),
            6u);                            // started, some perhaps finished already
  EXPECT_FALSE(cars[0].freight_requested);  // the rest wait for a free load
  v.settle_models();
  EXPECT_TRUE(cars[0].freight_requested);
  EXPECT_EQ(view.model_requests.state_for_tests().requested_keys.size(),
            3u + 10u);                          // the three car shapes once each
  EXPECT_EQ(v.models.statistics().models, 4u);  // and the driven cab's
}

TEST(ModelRequests, AFailedShapeIsToldOnceAndItsTrainStillGetsReady) {
  const std::filesystem::path root = testing::demo_root().copy("failed-shape");
  std::filesystem::remove(root / "TRAINS/TRAINSET/DemoFlat/DemoFlat.s");
  testing::FrameView v(root);
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  view.player_start.wait_for_path_start();
  ::testing::internal::CaptureStdout();
  v.settle_models();
  for (int i = 0; i < 5; ++i) v.frame(0.0f);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string line = "train shape 'TRAINS/TRAINSET/demoflat/demoflat.s': ";  // as the consist gives it
  ASSERT_THAT(out, HasSubstr(line));
  EXPECT_EQ(out.find(line), out.rfind(line));
  EXPECT_TRUE(view.player_models_settled(v.models));
  EXPECT_FALSE(view.player_start.awaits_path_start());
}

TEST(ModelRequests, FarTrainsLetTheirModelsGoAndGetThemBackWhenNear) {
  testing::FrameView v;
  ASSERT_NE(v.place("Demo_Light", 450, kRoleDriven), 0u);
  ASSERT_NE(v.place("Demo_Goods", 300), 0u);
  TrainModel& view = *v.view;
  v.settle_models();
  const core::VirtualPath boxcar = view.units[1].cars[1].shape_path;
  ASSERT_NE(boxcar.key, view.player_unit().cars[0].shape_path.key);
  ASSERT_NE(v.models.find(boxcar), nullptr);

  // The goods train far from the player's train and from the eye.
  auto& far = view.units[1];
  for (auto& pose : far.current_positions)
    for (auto& end : pose) end.tile_x += 4;
  far.previous_positions = far.current_positions;
  view.frame.forget_eye_for_tests();
  view.model_requests.forget_last_release_for_tests();
  ::testing::internal::CaptureStdout();
  view.release_far_models(v.models);
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::MatchesRegex("trains: [12] shapes of trains farther than 6000 m let go\n"));
  v.models.update(1);
  EXPECT_EQ(v.models.find(boxcar), nullptr);
  EXPECT_FALSE(far.cars[1].shape_requested);
  EXPECT_NE(v.models.find(view.player_unit().cars[0].shape_path), nullptr);  // the player's own stay
  // While it stays far, no load is started for it again.
  view.request_models(v.models);
  EXPECT_FALSE(far.cars[1].shape_requested);

  far.reset_track_history();
  v.settle_models();
  EXPECT_NE(v.models.find(boxcar), nullptr);
}

}  // namespace
}  // namespace tarvelo::viewer

namespace tarvelo::viewer {
namespace {

// A model that keeps the shape's nodes and animations, as the renderer's models do.
renderer::RenderModel model_with_nodes(const renderer::ModelRenderer&,
                                       const renderer::StreamedModelAsset& asset) {
  auto impl = std::make_shared<renderer::RenderModel::Impl>();
  impl->path = asset.path;
  impl->animation = std::make_shared<formats::ShapeModel>(asset.shape);
  return renderer::RenderModel(impl);
}

using ::testing::Not;

TEST(ModelRequests, TheDrivenCabsShapeIsLoadedAndBoundOnceOrItsFailureToldOnce) {
  const std::filesystem::path broken = testing::demo_root().copy("broken-cab");
  test_support::write_file(broken / "TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.s", "not a shape");
  for (const bool fails : {false, true}) {
    testing::FrameView v(fails ? broken : testing::demo_root().root());
    v.models.set_model_factory(model_with_nodes);
    ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
    TrainModel& view = *v.view;
    view.view_driven_cab();
    ASSERT_TRUE(view.cabs.driven());
    ::testing::internal::CaptureStdout();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!view.cabs.driven()->bound && std::chrono::steady_clock::now() < end &&
           (!view.model_requests.state_for_tests().driven_cab.requested ||
            view.model_requests.state_for_tests().driven_cab.load.valid() ||
            v.models.statistics().loading > 0)) {
      v.frame(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 5; ++i) v.frame(0.0f);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string line = "cab shape '" + view.cabs.driven()->path.text + "': ";
    EXPECT_EQ(view.cabs.driven()->bound, !fails);
    if (fails) {
      ASSERT_THAT(out, HasSubstr(line));
      EXPECT_EQ(out.find(line), out.rfind(line));
    } else {
      EXPECT_THAT(out, Not(HasSubstr("cab shape '")));
      EXPECT_EQ(view.cabs.driven()->animated_switches, 3u);  // the throttle, the key, the brake handle
      EXPECT_NE(v.models.find(view.cabs.driven()->path), nullptr);
    }
  }
}

}  // namespace
}  // namespace tarvelo::viewer
