// How cars are named in messages, the car information window's pages, and the overlay windows
// the player drags (in a headless interface).
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

#include "../train_view_fixture.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/windows/car_number_label.h"

namespace tarvelo::viewer {
namespace {

// Checks car labels and the F5 page cycle directly on the model, then drives saved overlay windows
// through ImGui frames without a real display. The overlay tests write a setting, draw frames
// through a shared fixture, feed mouse events between them and compare the window's place, kept as
// fractions of a 1000 by 800 display. Input queued between frames takes effect in the next one
// drawn.
TEST(CarLabel, TheSeriesOrTheFileNameThenTheNumber) {
  formats::WagonDefinition wagon, engine, series;
  engine.engine.emplace();
  series.engine.emplace();
  series.engine->locomotive_series = "ВЛ80с";
  const struct {
    const formats::WagonDefinition* definition;
    const char* label;
  } cases[] = {{&wagon, "DemoBoxcar[0002-0000-0005]"},
               {&engine, "DemoBoxcar[0002-0000-0005]"},
               {&series, "ВЛ80с[0002-0000-0005]"},
               {nullptr, "DemoBoxcar[0002-0000-0005]"}};
  for (const auto& c : cases) {
    ViewCar car;
    car.definition = c.definition;
    car.file = "demoboxcar";
    car.file_as_written = "DemoBoxcar";
    // The number holds three fields: the bits from 18 up, eight bits from 10, and the low ten.
    // Here they are 2, 0 and 5, each printed with four digits.
    car.number = (2u << 18) | 5u;
    EXPECT_EQ(car_number_label(car), c.label);
  }
  ViewCar plain;
  plain.file = "box";
  // 0xAB is 171 and 0x3FF is 1023, the low field full, so a wrong shift or mask would show in a
  // neighbour. With no file_as_written set, the label takes file.
  plain.number = (3u << 18) | (0xABu << 10) | 0x3FFu;
  EXPECT_EQ(car_number_label(plain), "box[0003-0171-1023]");
}

TEST(CarInfoPages, F5StepsThroughTheTrainAndShiftShowsTheWhole) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  const auto pages_key = [&](bool summary) {
    view.windows.cycle_car_info_pages(summary, view.followed_unit());
  };
  // No train: the window opens and the next press closes it.
  pages_key(false);
  EXPECT_TRUE(view.windows.is_open(InfoWindow::car_info));
  pages_key(false);
  EXPECT_FALSE(view.windows.is_open(InfoWindow::car_info));

  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  view.player_unit().cars.resize(31);  // the pages count the view's cars only
  std::vector<std::size_t> pages;
  // Fifteen cars make a page: three presses start at 0, 15 and 30, and the fourth closes the
  // window, so it adds no page.
  for (int press = 0; press < 4; ++press) {
    pages_key(false);
    if (view.windows.is_open(InfoWindow::car_info)) pages.push_back(view.windows.first_car_shown());
  }
  EXPECT_EQ(pages, (std::vector<std::size_t>{0, 15, 30}));
  EXPECT_FALSE(view.windows.is_open(InfoWindow::car_info));

  pages_key(false);
  // Shift turns an open page into the summary instead of closing the window; a plain press from
  // the summary then closes it.
  pages_key(true);
  EXPECT_TRUE(view.windows.is_open(InfoWindow::car_info));
  EXPECT_TRUE(view.windows.shows_whole_train());
  pages_key(false);
  EXPECT_FALSE(view.windows.is_open(InfoWindow::car_info));
  pages_key(true);
  EXPECT_TRUE(view.windows.shows_whole_train()) << "Shift+F5 opens on the summary";
}

TEST(SavedWindow, AStoredPlaceCountsOnlyAsTwoFiniteNumbers) {
  const struct {
    const char* text;
    // Numbers are limited to 0..1, so 2 and -1 become 1 and 0. Text after the second number is
    // ignored, but a decimal comma is refused.
    std::optional<glm::vec2> place;
  } cases[] = {{"2 -1", glm::vec2(1, 0)},
               {"0.25 0.5", glm::vec2(0.25f, 0.5f)},
               {" +0.5\t0.75 x", glm::vec2(0.5f, 0.75f)},
               {"0.5", std::nullopt},
               {"", std::nullopt},
               {"nan 0.5", std::nullopt},
               {"0.5 inf", std::nullopt},
               {"a b", std::nullopt},
               {"0,5 0,5", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(stored_window_position(c.text), c.place) << '"' << c.text << '"';
}

struct Overlay : ::testing::Test {
  Overlay() { testing::settings_home(); }
  ~Overlay() override { ImGui::DestroyContext(context); }
  // One frame of a window 300 pixels wide at its saved place; its place afterwards.
  glm::vec2 frame(SavedWindowPosition& window) {
    ImGui::NewFrame();
    if (begin_saved_window("##overlay", window, 0.5f, 0.25f)) {
      const ImGuiStyle& style = ImGui::GetStyle();
      // The window fits its content, so both side paddings are taken off to make it 300 wide in
      // all.
      ImGui::Dummy(ImVec2(300 - 2 * style.WindowPadding.x, 40));
    }
    end_saved_window();
    ImGui::Render();
    return {window.x, window.y};
  }
  ImGuiContext* context = create_headless_imgui(1000, 800);
};

TEST_F(Overlay, TheStoredPlaceIsReadOnceAndOneNumberKeepsTheDefault) {
  save_setting("hud_test_two", "2 -1");
  save_setting("hud_test_one", "0.7");
  SavedWindowPosition two{"hud_test_two"}, one{"hud_test_one"};
  EXPECT_EQ(frame(two), glm::vec2(1, 0));
  EXPECT_EQ(frame(one), glm::vec2(0.5f, 0.25f));
  // This window has already read its setting, so the later value must not move it.
  save_setting("hud_test_two", "0.1 0.1");
  EXPECT_EQ(frame(two), glm::vec2(1, 0));
}

TEST_F(Overlay, AWindowAnchoredRightIsDraggedWithinTheDisplay) {
  save_setting("hud_test_drag", "1 0.5");
  SavedWindowPosition window{"hud_test_drag"};
  window.anchor = 1.0f;
  for (int i = 0; i < 3; ++i) frame(window);  // the window takes its size
  ImGuiIO& io = ImGui::GetIO();
  // Its right edge stands at the display's: grab it 20 pixels left of that, then pull.
  io.AddMousePosEvent(980, 420);
  frame(window);
  io.AddMouseButtonEvent(0, true);
  frame(window);
  EXPECT_TRUE(window.dragged);
  io.AddMousePosEvent(-2000, 420);
  // x follows the right edge: with the left one stopped at 0, it stands at 300 / 1000 = 0.3.
  EXPECT_NEAR(frame(window).x, 0.3f, 1e-4);
  io.AddMousePosEvent(3000, 900);
  const glm::vec2 right = frame(window);
  EXPECT_NEAR(right.x, 1.0f, 1e-4);
  // y follows the top edge, so its limit is one window height above the display's bottom.
  EXPECT_NEAR(right.y, 1.0f - ImGui::FindWindowByName("##overlay")->Size.y / 800.0f, 1e-4);
  io.AddMouseButtonEvent(0, false);
  frame(window);
  EXPECT_FALSE(window.dragged);
  char stored[32];
  std::snprintf(stored, sizeof stored, "1.0000 %.4f", double{right.y});
  EXPECT_EQ(read_setting("hud_test_drag"), stored);
}

}  // namespace
}  // namespace tarvelo::viewer
