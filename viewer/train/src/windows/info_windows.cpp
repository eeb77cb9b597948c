// The train view's share of the interface pass: the car menu and the information windows, then
// the overlay with the locomotive-DLL cab window and the prompt line.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/panels/screen_message_area.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "windows/train_windows.h"

namespace tarvelo::viewer {
namespace {

// Seconds a new message stays up; show_new_message counts them down.
constexpr float kMessageSeconds = 12.0f;

}  // namespace

// The car menu and the cargo text are drawn even when no train is followed; the three information
// windows need one, hence the return between them.
void TrainWindows::draw_info_windows(TrainModel& model) {
  model.car_menu.draw(model);
  const ImGuiIO& io = ImGui::GetIO();
  if (model.car_menu.cargo_time() > 0 && !model.car_menu.cargo_text().empty()) {
    // The pivot of 0.5 puts the window's middle, not its left edge, at half the display's width,
    // whatever the text's length.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.25f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("###cargo_info", nullptr, kFlags))
      ImGui::TextUnformatted(model.car_menu.cargo_text().c_str());
    // Called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
  }
  ViewUnit* unit = model.followed_unit();
  if (!unit) return;
  if (is_open(InfoWindow::car_info)) draw_car_info_window(model, *unit);
  if (is_open(InfoWindow::limits)) draw_limits_window(model, *unit);
  if (is_open(InfoWindow::stations)) draw_stations_window(model, *unit);
}

// A change is found by comparing texts, so posting the same text again neither restarts its time
// nor adds it to the shown ones. While nothing changes, the time runs down by dt and stops at 0.
void TrainWindows::show_new_message(float dt) {
  if (message_ == screen_message_) {
    screen_message_time_ = std::max(0.0f, screen_message_time_ - dt);
    return;
  }
  screen_message_ = message_;
  // An empty message takes the old one off at once and is not recorded.
  screen_message_time_ = screen_message_.empty() ? 0.0f : kMessageSeconds;
  if (screen_message_.empty()) return;
  shown_messages_.push_back(screen_message_);
  // On standard error with the trains' other log lines: a probe's answers own the standard output.
  std::fprintf(stderr, "on screen: %s\n", screen_message_.c_str());
  std::fflush(stderr);
}

void TrainWindows::post_screen_message() const {
  // The qualified name below is needed: inside the class the plain one would find this method
  // itself, not the shell's function.
  if (screen_message_time_ > 0 && !screen_message_.empty())
    viewer::post_screen_message(screen_message_, 0xFF40E0FFu);
}

// Two independent parts: the DLL cab window depends on the panel alone, while the prompt line has
// its own conditions. Hiding the hints therefore leaves the cab window in place.
void TrainModel::draw_overlay() {
  if (panel_visible()) dlls.draw_cab_window([this] { draw_cab_section(); });
  if (!key_hints() || engineer.state().mode == kEngineerOff || car_views.current() != 0) return;
  // A boarding prompt goes before the engineer's own, so one line at most is shown.
  const std::string& prompt =
      engineer_walk.boarding_prompt().empty() ? engineer.state().prompt : engineer_walk.boarding_prompt();
  if (prompt.empty()) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 size = ImGui::CalcTextSize(prompt.c_str());
  // Centred by the measured width: a 200 pixel prompt on a 1920 display starts at 860.
  const ImVec2 at((io.DisplaySize.x - size.x) * 0.5f, io.DisplaySize.y * 0.78f);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  // The box goes in before the text because the list paints in order; it reaches 8 pixels past the
  // text at the sides and 4 above and below.
  list->AddRectFilled(ImVec2(at.x - 8, at.y - 4), ImVec2(at.x + size.x + 8, at.y + size.y + 4), 0xA0000000u,
                      4.0f);
  list->AddText(at, 0xFFFFFFFFu, prompt.c_str());
  // Drawn on the foreground, past the interface's log: the log is told apart.
  ImGui::LogText("%s", prompt.c_str());
}

}  // namespace tarvelo::viewer
