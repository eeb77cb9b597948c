// The message area: each text where no window is and clear of the others.

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/screen_message_area.h"

namespace {

using namespace tarvelo::viewer;

// Checks where messages are placed, first by calling free_message_place with hand-made boxes and
// then by running real ImGui frames without a display. In the frames, messages are posted between
// begin_interface_frame and end_interface_frame, and the boxes they got and the windows they had
// to avoid are read back afterwards. Both tests use this helper to require that a box lies wholly
// within the display, edges included.
bool inside(const MessageBox& box, float width, float height) {
  return box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height;
}

TEST(ScreenMessageArea, ABoxTakesTheHighestFreePlaceNearestTheCentre) {
  constexpr float W = 1280, H = 720, top = 86;
  struct Case {
    const char* what;
    std::vector<MessageBox> taken;
    MessageBox size;
    std::optional<MessageBox> place;
  };
  // The places keep a gap of 6 from a window. Beside the one spanning 500 to 800, the left place
  // starts at 500 - 6 - 400 = 94 and its middle is 346 from the centre at 640; the right one would
  // start at 806 and be 366 away, so the left wins. Under the window across the top, y is 60 + 200
  // + 6 = 266. With the window down to 500, a box would end at 506 + 40 = 546, past the limit of
  // 540.
  const Case cases[] = {
      {"a free display: centred at the top", {}, {0, 0, 400, 40}, MessageBox{440, top, 400, 40}},
      {"a window at the top centre: beside it, on the side nearer the centre",
       {{500, 50, 300, 300}},
       {0, 0, 400, 40},
       MessageBox{94, top, 400, 40}},
      {"a window across the top: under it",
       {{0, 60, 1280, 200}},
       {0, 0, 400, 40},
       MessageBox{440, 266, 400, 40}},
      {"the panel on the left: centred in what is left",
       {{0, 0, 520, 720}},
       {0, 0, 400, 40},
       MessageBox{526, top, 400, 40}},
      {"no room down to three quarters of the display", {{0, 0, 1280, 500}}, {0, 0, 400, 40}, std::nullopt},
      {"wider than the display", {}, {0, 0, 1300, 40}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the width and height of the size are passed on; its zero x and y mean nothing.
    const std::optional<MessageBox> place =
        free_message_place(W, top, H * 0.75f, c.size.width, c.size.height, c.taken);
    // Stops the case here when just one side has a place, since the lines below read both.
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (!place) continue;
    for (const MessageBox& t : c.taken) EXPECT_FALSE(place->overlaps(t));
    EXPECT_TRUE(inside(*place, W, H));
    EXPECT_NEAR(place->x, c.place->x, 0.01);
    EXPECT_NEAR(place->y, c.place->y, 0.01);
  }
}

// Real windows of a frame: the car page under the top centre, the tape's bar across the top, and
// three messages, one of them long enough to wrap.
TEST(ScreenMessageArea, TheFrameKeepsItsMessagesOffItsWindowsAndOffEachOther) {
  constexpr float W = 1280, H = 720;
  ImGuiContext* context = create_headless_imgui(W, H, true);
  // ImGui applies the position and size to the next Begin, so they are set before it, and again in
  // each frame.
  const auto window = [](const char* name, ImVec2 at, ImVec2 size) {
    ImGui::SetNextWindowPos(at);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("Car  Type  Mass  Brake");
    ImGui::End();
  };
  const std::string long_text(
      "The locomotive DLLs stopped: tarvelo-dllhost32 ended (exit code 3) while calling drive.dll._Run. "
      "The train is braked.");
  // The checks after the loop see the last of these frames, and its three messages, not nine,
  // since each frame starts its list anew.
  for (int frame = 0; frame < 3; ++frame) {
    begin_interface_frame();
    window("Car information", ImVec2(390, 80), ImVec2(500, 260));
    window("Tape", ImVec2(0, 0), ImVec2(1280, 70));
    post_screen_message("PAUSE (Pause)", 0xFF40E0FFu);
    post_screen_message(long_text, 0xFFFFFFFFu);
    post_screen_message("Report with F8", 0xFF40E0FFu);
    end_interface_frame();
  }
  const std::vector<ShownScreenMessage>& shown = last_screen_messages();
  ASSERT_EQ(shown.size(), 3u);
  // The two windows alone are obstacles; the messages are kept apart from each other separately,
  // which the inner loop checks.
  EXPECT_EQ(last_message_obstacles().size(), 2u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i].text);
    EXPECT_TRUE(inside(shown[i].box, W, H));
    for (const MessageBox& obstacle : last_message_obstacles()) EXPECT_FALSE(shown[i].box.overlaps(obstacle));
    // Comparing with the earlier messages only covers each pair once and never a box with itself.
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(shown[i].box.overlaps(shown[j].box)) << shown[j].text;
  }
  // Posted outside a frame: not carried into the next one.
  post_screen_message("stale", 0xFFFFFFFFu);
  begin_interface_frame();
  end_interface_frame();
  EXPECT_TRUE(last_screen_messages().empty());
  ImGui::DestroyContext(context);
}

}  // namespace
