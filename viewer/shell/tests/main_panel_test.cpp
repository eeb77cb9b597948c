// The main panel and the time panel in a headless interface context with scripted input: what the
// player's actions store and show.

#define IMGUI_DEFINE_MATH_OPERATORS
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "isolated_settings.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/panels/time_panel.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

using namespace tarvelo::viewer;
using namespace tarvelo::viewer::testing;

// Drives the main panel frame by frame with scripted input and checks what the player's actions
// change. A scripted scene supplies the status and the train panel flag, and the fixture gives
// each test a fresh ImGui context and an empty settings file. A test queues input events or sets
// state, calls frame(), which draws the whole panel once, and then reads the state, the settings
// file, the logged texts or the window's geometry. Input takes effect at the next frame, and
// widgets can be found only after the panel has been shown. Language, panel visibility and key
// hints live outside the fixture, so they are reset both before and after a test.
class FakeScene : public ViewerScene {
 public:
  std::string_view display_name() const override { return "fake scene"; }
  std::string attach(const SceneGpu&, ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(tarvelo::renderer::ModelRenderer&, ViewerCamera&, const SceneClock&,
              const SceneInput&) override {}
  void submit(tarvelo::renderer::ModelRenderer&, const FrameView&) override {}
  SceneStatus status() const override { return status_; }
  // Read from a field so that a test can take the train panel away between two frames.
  bool has_train_panel() const override { return train_panel; }
  void draw_panel(ViewerCamera&) override {
    // Counted before the early return, so a call that draws nothing still counts.
    ++panel_calls;
    if (!edit_text) return;
    // A text field that takes the keyboard, as a scene's search box would.
    static char text[16] = "";
    // Inside the 4000 high display that SetUp makes, so the mouse can reach the field.
    ImGui::SetNextWindowPos(ImVec2(20, 3000));
    ImGui::Begin("scene text");
    ImGui::InputText("##scene_text", text, sizeof text);
    ImGui::End();
  }
  // Tests write here directly; clearing ready makes the scene look as if it were loading again.
  SceneStatus status_;
  bool train_panel = true;
  bool edit_text = false;
  int panel_calls = 0;
};

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests compare the whole file's text, so nothing saved by an earlier test may remain.
    empty_settings();
    create_headless_imgui(1280, 4000);  // room for a whole tab
    set_language(0);
    set_panel_visible(false);
    set_key_hints(true);
    // The MSAA test expects the restart note after choosing 8 samples and none after going back to
    // 4, so the running count must start at 4.
    state.settings.msaa_asked = state.settings.msaa_used = 4;
  }
  void TearDown() override {
    // Windows, focus and queued input go with the context, so none of them reach the next test.
    ImGui::DestroyContext();
    set_language(0);
    set_panel_visible(false);
    set_key_hints(true);
  }
  void frame(float seconds = 1.0f / 60.0f) {
    // ImGui adds DeltaTime to its clock at each new frame, so a test skips time by passing a
    // longer step, as frame(1.0f) does to get past the fade.
    ImGui::GetIO().DeltaTime = seconds;
    draw_main_panel(scene, camera, clock, nullptr, state, true);
  }
  // The release gets a frame of its own, so that a second call is a new key press and not a held
  // key. One call moves the clock by 2/60 s.
  void press_escape() {
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    frame();
  }
  // ImGui hashes a window name from "###" on, so this finds the panel whatever title stands before
  // it in either language.
  ImGuiWindow* panel_window() { return ImGui::FindWindowByName("###viewer"); }
  // Selects a tab by its id instead of a click. The label is the English text; tr() turns it into
  // the language being drawn, whose hash is the tab's id. The panel must have been drawn before,
  // or its window and tab bar do not exist yet.
  void open_tab(const char* label) {
    ImGuiWindow* window = panel_window();
    ASSERT_NE(window, nullptr);
    ImGuiTabBar* bar = ImGui::GetCurrentContext()->TabBars.GetByKey(ImHashStr("##panel_tabs", 0, window->ID));
    ASSERT_NE(bar, nullptr);
    // The tab bar takes this id over at its next layout, so the tab changes only with the frames
    // below.
    bar->NextSelectedTabId = ImHashStr(tr(label), 0, bar->ID);
    ImGui::SetWindowPos(window, ImVec2(10, 10));
    // Nearly fills the 1280 by 4000 display, so a tall tab fits without scrolling and its widgets
    // stay within the mouse's reach.
    ImGui::SetWindowSize(window, ImVec2(1200, 3900));
    frame();
    frame();
  }
  // The screen rectangle of a widget of the panel window, found through keyboard navigation.
  ImRect rect_of(ImGuiID id) {
    ImGuiWindow* window = panel_window();
    ImGui::FocusWindow(window);
    // ImGui records the rectangle of the focused item while drawing it, hence the frame before
    // reading. An id that no widget has would leave an older rectangle in place.
    ImGui::SetFocusID(id, window);
    frame();
    // The recorded rectangle is relative to the window, while mouse events need screen positions.
    // Index 0 is the window's main layer.
    return ImGui::WindowRectRelToAbs(window, window->NavRectRel[0]);
  }
  // Right only for widgets drawn with no further id pushed, since ImGui seeds a label's hash with
  // the top of the window's id stack.
  ImGuiID id_in_panel(const char* label) { return ImHashStr(label, 0, panel_window()->ID); }
  // Presses the mouse at a point, moves it to another and lets go.
  void drag(ImVec2 from, ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(from.x, from.y);
    // The pointer rests on the widget for a frame before the button goes down; press, move and
    // release then get one frame each, so no step hides another.
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMousePosEvent(to.x, to.y);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
  }
  void click(ImVec2 at) { drag(at, at); }
  // The middle of a list popup's item, one line of text each.
  ImVec2 item_in_popup(ImGuiWindow* popup, int index) {
    frame();  // a new popup takes its size a frame later
    frame();
    // Items are one text line plus the spacing apart. With a font of 16 and a spacing of 4, the
    // middle of item 2 lies 2 * 20 + 8 = 48 below the first item's top.
    const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    return ImVec2(
        popup->Pos.x + popup->Size.x / 2.0f,
        popup->DC.CursorStartPos.y + static_cast<float>(index) * line + ImGui::GetFontSize() / 2.0f);
  }
  // The texts one frame renders into its windows, through the interface's own text log.
  std::string logged_frame() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // The panel begins and ends the ImGui frame itself, so logging has to be switched on and off
    // from hooks inside that frame.
    ImGuiContextHook start;
    start.Type = ImGuiContextHookType_NewFramePost;
    start.Callback = [](ImGuiContext*, ImGuiContextHook*) { ImGui::LogToBuffer(); };
    ImGuiContextHook finish;
    finish.Type = ImGuiContextHookType_EndFramePre;
    finish.UserData = &logged_;
    // The callback is a plain function pointer and cannot capture, so the target string comes
    // through UserData. The copy is made before LogFinish, which clears the buffer.
    finish.Callback = [](ImGuiContext* g, ImGuiContextHook* hook) {
      *static_cast<std::string*>(hook->UserData) = g->LogBuffer.c_str();
      ImGui::LogFinish();
    };
    const ImGuiID a = ImGui::AddContextHook(context, &start);
    const ImGuiID b = ImGui::AddContextHook(context, &finish);
    frame();
    // A hook left in place would log every later frame as well.
    ImGui::RemoveContextHook(context, a);
    ImGui::RemoveContextHook(context, b);
    return logged_;
  }
  std::string logged_;

  FakeScene scene;
  ViewerCamera camera;
  ClockState clock;
  ViewerState state;
};

TEST_F(Panel, EscapeShowsAndHidesThePanelButNotWhileATextFieldEdits) {
  frame();
  EXPECT_FALSE(panel_visible());
  press_escape();
  EXPECT_TRUE(panel_visible());
  EXPECT_NE(panel_window(), nullptr);
  press_escape();
  EXPECT_FALSE(panel_visible());
  scene.edit_text = true;
  frame();
  ImGuiWindow* field = ImGui::FindWindowByName("scene text");
  ASSERT_NE(field, nullptr);
  // A little inside the field: 20 to the right of the content's start, and half a text line plus
  // some padding down.
  click(ImVec2(field->DC.CursorStartPos.x + 20.0f,
               field->DC.CursorStartPos.y + ImGui::GetFontSize() / 2.0f + 3.0f));
  // Without the keyboard in the field, the next Escape would open the panel and the check below
  // would test something else.
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  press_escape();
  EXPECT_FALSE(panel_visible());
  EXPECT_GT(scene.panel_calls, 0);  // the scene's section ran unseen
}

TEST_F(Panel, TheEscapeHintShowsTenSecondsThenEightAfterEachHideAndNeverWithoutKeyHints) {
  frame();
  const double start = ImGui::GetTime();
  // The tolerance covers the frame of 1/60 s between setting the hint's end and reading the clock.
  EXPECT_NEAR(state.settings.esc_hint_until, start + 10.0, 0.05);
  press_escape();
  press_escape();
  // The first press showed the panel and the second hid it. The release frame has since moved the
  // clock by about 0.017 s, hence the wider tolerance.
  EXPECT_NEAR(state.settings.esc_hint_until, ImGui::GetTime() + 8.0, 0.1);
  // Loading again resets the hint's clock and the fade.
  scene.status_.ready = false;
  frame();
  // -1 stands for a time not set yet.
  EXPECT_EQ(state.settings.esc_hint_until, -1.0);
  EXPECT_EQ(state.settings.fade_start, -1.0);
  scene.status_.ready = true;
  set_key_hints(false);
  frame();
  // Adds up the vertices of the last frame's draw lists, a measure that grows with anything extra
  // on the screen.
  const auto commands = [] {
    std::size_t n = 0;
    for (ImDrawList* list : ImGui::GetDrawData()->CmdLists) n += list->VtxBuffer.Size;
    return n;
  };
  // Past the fade, a frame without the hint draws less than one with it.
  frame(1.0f);
  const std::size_t without = commands();
  set_key_hints(true);
  frame();
  EXPECT_GT(commands(), without);
}

TEST_F(Panel, TheFpsSlidersEndStoresNoLimitAsZero) {
  press_escape();
  open_tab("Graphics");
  ASSERT_EQ(state.settings.tab, 1);
  const ImRect slider = rect_of(id_in_panel(tr("FPS limit")));
  ASSERT_GT(slider.GetWidth(), 10.0f);
  // Let go 200 past the right edge, so the value stops at the slider's maximum whatever its width.
  drag(slider.GetCenter(), ImVec2(slider.Max.x + 200.0f, slider.GetCenter().y));
  EXPECT_EQ(state.settings.fps_limit, 0);
  // The "?" tells a missing key from a stored "0".
  EXPECT_EQ(read_setting("fps_limit").value_or("?"), "0");
}

TEST_F(Panel, TheMatchingPresetWritesNothingAndAnotherAntiAliasingCountAsksForARestart) {
  press_escape();
  open_tab("Graphics");
  const ImRect preset = rect_of(id_in_panel(tr("Graphics preset")));
  click(preset.GetCenter());
  ASSERT_FALSE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
  ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
  ASSERT_NE(popup, nullptr);
  // The popup's third item is the High preset, which the defaults already match.
  click(item_in_popup(popup, 2));
  EXPECT_TRUE(ImGui::GetCurrentContext()->OpenPopupStack.empty());  // an item was chosen
  EXPECT_EQ(settings_text_now(), "");
  // Low, then High again: only the keys whose texts change are written.
  click(rect_of(id_in_panel(tr("Graphics preset"))).GetCenter());
  click(item_in_popup(ImGui::GetCurrentContext()->OpenPopupStack.back().Window, 0));
  EXPECT_EQ(state.settings.shadow_distance, 150.0f);
  EXPECT_NE(settings_text_now().find("shadow_distance=150.000000\n"), std::string::npos);
  EXPECT_EQ(settings_text_now().find("msaa_samples"), std::string::npos);
  // The state keeps the Low preset; only the file is emptied, so the exact comparisons below see
  // the MSAA key alone.
  empty_settings();

  const ImGuiID msaa = id_in_panel(tr("Anti-aliasing (MSAA)"));
  // Looks the widget's place up anew at each call, as the layout may have moved. A failed ASSERT
  // leaves only this lambda, not the test.
  const auto choose_samples = [&](int item) {
    click(rect_of(msaa).GetCenter());
    ASSERT_FALSE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
    ImGuiWindow* list = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
    ASSERT_NE(list, nullptr);
    const ImVec2 at = item_in_popup(list, item);
    click(at);
  };
  choose_samples(3);
  EXPECT_EQ(state.settings.graphics.msaa_samples, 8);
  EXPECT_EQ(settings_text_now(), "msaa_samples=8\n");
  EXPECT_NE(logged_frame().find("(со следующего запуска)"), std::string::npos);
  choose_samples(2);
  EXPECT_EQ(logged_frame().find("(со следующего запуска)"), std::string::npos);
  EXPECT_EQ(state.settings.graphics.msaa_samples, 4);
  // The whole file is one line: the second choice replaced the value 8 instead of adding another
  // line.
  EXPECT_EQ(settings_text_now(), "msaa_samples=4\n");
}

TEST_F(Panel, TheTrainTabFallsBackToGeneralWhenTheTrainPanelGoes) {
  press_escape();
  open_tab("Train");
  EXPECT_EQ(state.settings.tab, 2);
  scene.train_panel = false;
  frame();
  // One frame is enough to leave the index of a tab that is no longer drawn.
  EXPECT_EQ(state.settings.tab, 0);
}

TEST_F(Panel, TheWindowKeepsItsPlaceAcrossALanguageSwitch) {
  press_escape();
  ImGuiWindow* window = panel_window();
  ASSERT_NE(window, nullptr);
  ImGui::SetWindowPos(window, ImVec2(300, 200));
  frame();
  set_language(1);
  frame();
  EXPECT_EQ(panel_window(), window);
  EXPECT_EQ(window->Pos.x, 300.0f);
  EXPECT_EQ(window->Pos.y, 200.0f);
}

TEST_F(Panel, TheGeneralTabShowsTheTimePanelInTheLanguageChosen) {
  press_escape();
  // 13 * 3600 + 5 * 60 + 9 = 47109 seconds, shown as 13:05:09; 47109 / 3600 = 13.086 gives the
  // 13.09 h.
  clock.time_of_day = 47109.0;
  clock.speed = 2.0f;
  std::string text = logged_frame();
  EXPECT_NE(text.find("Время 13:05:09"), std::string::npos) << text;
  EXPECT_NE(text.find("13.09 h"), std::string::npos) << text;
  EXPECT_NE(text.find("Язык / Language"), std::string::npos);
  EXPECT_NE(text.find("Чувствительность мыши"), std::string::npos);
  set_language(1);
  text = logged_frame();
  EXPECT_NE(text.find("Time 13:05:09"), std::string::npos) << text;
  EXPECT_NE(text.find("Mouse sensitivity"), std::string::npos);
  EXPECT_NE(text.find("Язык / Language"), std::string::npos);
  EXPECT_EQ(clock.speed, 2.0f);
  // The log marks each radio button "(x)" or "( )": speed 2 is none of the five, speed 60 one.
  const auto speed_buttons = [&] {
    const std::string log = logged_frame();
    // Cuts the row from its line's start up to the last label. That button's own mark stands
    // before its label, so all five marks are kept. Without the label the result is empty and the
    // counts below fail.
    const size_t end = log.find("x3600");
    const size_t start = log.rfind('\n', end) + 1;
    return end == std::string::npos ? std::string() : log.substr(start, end - start);
  };
  const auto count = [](const std::string& line, const std::string& mark) {
    size_t n = 0;
    for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + 1)) ++n;
    return n;
  };
  std::string buttons = speed_buttons();
  EXPECT_EQ(count(buttons, "( )"), 5u) << buttons;
  EXPECT_EQ(count(buttons, "(x)"), 0u) << buttons;
  // Drawing the row with no button matching must not change the speed.
  EXPECT_EQ(clock.speed, 2.0f);
  clock.speed = 60.0f;
  buttons = speed_buttons();
  EXPECT_EQ(count(buttons, "( )"), 4u) << buttons;
  EXPECT_EQ(count(buttons, "(x) x60"), 1u) << buttons;
}

}  // namespace
