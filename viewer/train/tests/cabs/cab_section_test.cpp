// The 3D cab section in a headless interface frame over the demo's driven train: the cab's
// switch puts the engineer in and out, the options and the walking speeds follow the mouse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../train_view_fixture.h"
#include "headless_ui.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct CabSection : ::testing::Test {
  CabSection() { set_language(1); }
  ~CabSection() override { set_language(0); }

  std::string frame() {
    return ui.frame([this] { view().draw_cab_section(); });
  }
  TrainModel& view() { return *demo.view; }
  // The screen rectangle of a widget of the section, found through keyboard navigation.
  ImRect rect_of(const char* label, bool wrapped_box = false) {
    ImGuiWindow* window = ImGui::FindWindowByName("panel");
    EXPECT_NE(window, nullptr);
    ImGui::FocusWindow(window);
    // A check box whose label wraps is its box under the label's id.
    const ImGuiID id = wrapped_box ? ImHashStr("##box", 0, ImHashStr(label, 0, window->ID))
                                   : ImHashStr(label, 0, window->ID);
    ImGui::SetFocusID(id, window);
    frame();
    return ImGui::WindowRectRelToAbs(window, window->NavRectRel[0]);
  }
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(at.x, at.y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
  }
  void click(const char* label) { click(rect_of(label).GetCenter()); }
  void click_box(const char* label) { click(rect_of(label, true).GetCenter()); }

  testing::DemoView demo;
  testing::HeadlessUi ui;
};

TEST_F(CabSection, TheCabSwitchTheOptionsAndTheSpeeds) {
  EXPECT_EQ(frame(), "") << "no driven cab";
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  ASSERT_TRUE(view().cabs.driven());
  EXPECT_EQ(frame(), "[ ] 3D cab view");

  click("3D cab view");
  EXPECT_NE(view().engineer.state().mode, kEngineerOff);
  std::string text = frame();
  EXPECT_THAT(text, HasSubstr("[x] 3D cab view (loading the cab)"));
  EXPECT_THAT(text, HasSubstr("Alt: captions of the controls"));
  EXPECT_THAT(text, HasSubstr("Num0: the window, Num1: head out"));
  EXPECT_THAT(text, HasSubstr("[x] On foot outside: collide with objects"));
  EXPECT_THAT(text, HasSubstr("[x] Through an open passage door"));
  EXPECT_THAT(text, HasSubstr("[ ] And through a shut one"));
  EXPECT_THAT(text, HasSubstr("{ 1.6 } Walk, m/s\n{ 5.0 } With Shift, m/s"));
  EXPECT_THAT(text, HasSubstr("From config.ini (engineer.velocity, engineer.velocity1)."));

  // Once the shape is bound the section counts the switches that have a node in it.
  view().cabs.driven()->bound = true;
  view().cabs.driven()->switch_parts = {{3, 1}, {-1, 0}, {5, 2}};
  EXPECT_THAT(frame(), HasSubstr("[x] 3D cab view (2 controls in the shape)"));

  click_box("On foot outside: collide with objects (off: only the ground and trains)");
  click_box("And through a shut one (its glass)");
  EXPECT_FALSE(view().settings.walk_collides_objects());
  EXPECT_TRUE(view().settings.see_through_open_passage());
  EXPECT_TRUE(view().settings.see_through_shut_passage());

  // The ends of the sliders: walking at most 10 m/s, running at least 1 m/s.
  const ImRect walk = rect_of("Walk, m/s");
  EXPECT_NEAR(walk.GetWidth(), 160.0f, 1.0f);
  click(ImVec2(walk.Max.x - 1, walk.GetCenter().y));
  EXPECT_FLOAT_EQ(view().engineer.state().walk_speed, 10.0f);
  EXPECT_FLOAT_EQ(view().engineer.state().run_speed, 5.0f);
  const ImRect run = rect_of("With Shift, m/s");
  click(ImVec2(run.Min.x + 1, run.GetCenter().y));
  EXPECT_FLOAT_EQ(view().engineer.state().run_speed, 1.0f);
  EXPECT_FLOAT_EQ(view().engineer.state().walk_speed, 10.0f);

  click("3D cab view");
  EXPECT_EQ(view().engineer.state().mode, kEngineerOff);
  EXPECT_THAT(frame(), Not(HasSubstr("Walk")));
}

TEST(EngineerSpeeds, AreKeptWithinTheirLimits) {
  Engineer engineer;
  const std::tuple<float, float, float, float> cases[] = {
      {2, 7, 2, 7},
      {0, 400, 0.1f, 300},
      {-5, 0.05f, 0.1f, 0.1f},
      // No number keeps the pace there was.
      {std::numeric_limits<float>::quiet_NaN(), 3, 0.1f, 3}};
  for (const auto& [walk, run, walk_is, run_is] : cases) {
    engineer.set_speeds(walk, run);
    EXPECT_FLOAT_EQ(engineer.state().walk_speed, walk_is) << walk;
    EXPECT_FLOAT_EQ(engineer.state().run_speed, run_is) << run;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
