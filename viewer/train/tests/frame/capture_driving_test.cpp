// A capture run's driving steps on the demo's goods train, frame after frame as the window loop
// works them: every step that cannot finish ends the steps within its bound, saying why.
#include <string>

#include "frame_fixture.h"

namespace tarvelo::viewer {
namespace {

using testing::FrameView;

// The steps worked until none remain; the frames are bounded far beyond any step's wait.
std::string drive(FrameView& v, const std::string& plan) {
  for (int i = 0; i < 200000; ++i) {
    SceneInput input;
    const bool more = v.view->capture_driving(plan, input);
    if (!more) return v.view->capture_drive.failure();
    v.frame(static_cast<float>(kStepSeconds), input);
  }
  return "the steps never ended";
}

TEST(CaptureDriving, AStepThatCannotFinishEndsTheStepsWithWhy) {
  struct Case {
    const char* name;
    const char* plan;
    bool on_foot;
    const char* failure;
  } cases[] = {
      {"driven from the cab", "release; forward; notch 4; run 30", false, ""},
      {"on foot beside the train", "release; forward; notch 4; run 30", true,
       "driving: the reverser is not forward after 30 s; the driving keys work only in the driven cab"},
      {"no throttle", "release; forward; run 30", false,
       "driving: the train has stood for 120 s after 0 m of 30 m"},
      {"never moved", "release; stopped", false, "driving: the train has not moved in 120 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameView v;
    ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
    v.frame(static_cast<float>(kStepSeconds));
    if (c.on_foot) v.view->engineer.place_outside(v.camera.eye() - glm::vec3(0.0f, 1.7f, 0.0f));
    EXPECT_EQ(drive(v, c.plan), c.failure);
    // Once ended, the steps stay ended.
    SceneInput input;
    EXPECT_FALSE(v.view->capture_driving(c.plan, input));
  }
}

}  // namespace
}  // namespace tarvelo::viewer
