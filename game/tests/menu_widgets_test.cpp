// The menu's theme, its form and graphics tables drawn headless, and which links it opens.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "headless_ui.h"
#include "tarvelo/game/graphics_table.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/open_url.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

using namespace tarvelo::game;

// Puts language 1 in force for a scope. The language outlives the test, so the destructor sets 0
// again, even when a failed assertion leaves the test early.
struct English {
  English() { tarvelo::viewer::set_language(1); }
  ~English() { tarvelo::viewer::set_language(0); }
};

// Exact, with no tolerance: the colours pass through ImGui's stack as unchanged floats.
bool same(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

TEST(MenuStyle, PushesTheThemeForItsScopeAndLeavesTheStyleAsItWas) {
  tarvelo::viewer::testing::HeadlessUi ui;
  ImGui::NewFrame();
  const ImVec4 window_before = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  const ImVec2 padding_before = ImGui::GetStyle().WindowPadding;
  {
    const MenuStyle style;
    EXPECT_TRUE(same(ImGui::GetStyleColorVec4(ImGuiCol_WindowBg), ImVec4(0.085f, 0.095f, 0.115f, 1)));
    EXPECT_TRUE(
        same(ImGui::GetStyleColorVec4(ImGuiCol_TabSelected), MenuStyle::colour(ImGuiCol_TabSelected)));
    EXPECT_TRUE(same(ImGui::GetStyleColorVec4(ImGuiCol_PopupBg), ImVec4(0.115f, 0.125f, 0.15f, 0.98f)));
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, 22.0f);
    EXPECT_EQ(ImGui::GetStyle().TabRounding, 5.0f);
    // Both stacks are empty before the block, so their sizes here are what MenuStyle pushed. ImGui
    // pops by number, so the pushes and these two constants must change together.
    EXPECT_EQ(GImGui->ColorStack.Size, MenuStyle::colour_count);
    EXPECT_EQ(GImGui->StyleVarStack.Size, MenuStyle::style_count);
  }
  EXPECT_EQ(GImGui->ColorStack.Size, 0);
  EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
  EXPECT_TRUE(same(ImGui::GetStyleColorVec4(ImGuiCol_WindowBg), window_before));
  EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, padding_before.x);
  ImGui::EndFrame();
}

TEST(MenuTables, FormAndGraphicsRowsShowTheirTranslatedLabelsAndRatings) {
  const English english;
  tarvelo::viewer::testing::HeadlessUi ui;
  const std::string log = ui.frame([] {
    // ImGui wants EndTable only after a begin that returned true, hence the call inside the
    // condition.
    if (begin_form_table("##form", 200)) {
      form_row("Sound volume");
      ImGui::TextUnformatted("value");
      ImGui::EndTable();
    }
    if (begin_graphics_table("##g", 220)) {
      graphics_row("Shadow distance", Load::Medium, Load::AboveMedium);
      ImGui::TextUnformatted("control");
      // 9 lies outside Load: the row must still draw its label, with an empty CPU rating instead
      // of a read past the known texts.
      graphics_row("HDR", static_cast<Load>(9), Load::VeryHigh);
      ImGui::EndTable();
    }
  });
  for (const char* text : {"Sound volume", "value", "CPU", "GPU", "Shadow distance", "medium", "above medium",
                           "control", "HDR", "very high"})
    EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
  EXPECT_STREQ(load_text(static_cast<Load>(9)), "");
  EXPECT_TRUE(same(load_colour(static_cast<Load>(-1)), load_colour(Load::NotApplicable)));
  // The same row in the other language: the frame's text must hold what tr gives now, so the label
  // is looked up while drawing.
  tarvelo::viewer::set_language(0);
  EXPECT_NE(ui.frame([] {
                if (begin_form_table("##form", 200)) {
                  form_row("Sound volume");
                  ImGui::EndTable();
                }
              }).find(tarvelo::viewer::tr("Sound volume")),
            std::string::npos);
}

// A stand-in opener first on PATH records the arguments it was given.
TEST(OpenUrl, HandsOnlyHttpsLinksWithoutControlCharactersToTheOpenerAsOneArgument) {
  const tarvelo::test_support::TempDir dir;
  tarvelo::test_support::write_file(
      dir / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" +
                            (dir / "opened").string() + "\"\necho >> \"" + (dir / "opened").string() +
                            "\"\n");
  ::chmod((dir / "xdg-open").c_str(), 0755);
  // Copied into a string before setenv, which may invalidate the pointer that getenv returns.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);
  for (const char* refused : {"", "https:/", "http://example.org", "ftp://example.org", "HTTPS://example.org",
                              "https://example.org/\nfile:///etc", "https://a\tb", "https://a\x7f"})
    EXPECT_FALSE(open_url(refused)) << refused;
  EXPECT_TRUE(open_url("https://example.org/a b;c"));
  ::setenv("PATH", path.c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  // The stand-in writes its line in two steps: wait for the whole line.
  const auto whole_line = [&] {
    const std::string opened = tarvelo::test_support::read_file(dir / "opened");
    return !opened.empty() && opened.back() == '\n';
  };
  // The opener runs on its own after open_url returns. The wait ends after 10 seconds at the
  // latest, and the comparison below then fails instead of the test hanging.
  while (!whole_line() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(tarvelo::test_support::read_file(dir / "opened"), "[https://example.org/a b;c]\n");
}

}  // namespace
