// The train view's share of the interface pass: the car menu and the information windows, then
// the overlay with the locomotive-DLL cab window and the prompt line.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "tarvelo/viewer/shell/panels/screen_message_area.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

constexpr float kMessageSeconds = 12.0f;

}  // namespace

void TrainView::draw_info_windows() {
  draw_car_menu();
  const ImGuiIO& io = ImGui::GetIO();
  if (frame.cargo_text_time > 0 && !cargo_text.empty()) {
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.25f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("###cargo_info", nullptr, kFlags)) ImGui::TextUnformatted(cargo_text.c_str());
    ImGui::End();
  }
  Unit* unit = followed_unit();
  if (!unit) return;
  if (car_info_open) draw_car_info_window(*unit);
  if (limits_window_open) draw_limits_window(*unit);
  if (stations_window_open) draw_stations_window(*unit);
}

void TrainView::show_new_message(float dt) {
  if (status_text == screen_message) {
    screen_message_time = std::max(0.0f, screen_message_time - dt);
    return;
  }
  screen_message = status_text;
  screen_message_time = screen_message.empty() ? 0.0f : kMessageSeconds;
  if (screen_message.empty()) return;
  shown_messages.push_back(screen_message);
  // On standard error with the trains' other log lines: a probe's answers own the standard output.
  std::fprintf(stderr, "on screen: %s\n", screen_message.c_str());
  std::fflush(stderr);
}

void TrainView::post_screen_message() const {
  if (screen_message_time > 0 && !screen_message.empty())
    viewer::post_screen_message(screen_message, 0xFF40E0FFu);
}

void TrainView::draw_overlay() {
  if (legacy_dlls && legacy_dlls->consist && panel_visible())
    draw_legacy_cab_window(*legacy_dlls, [this] { draw_cab_section(); });
  if (!key_hints() || engineer.mode == kEngineerOff || car_view != 0) return;
  const std::string& prompt = boarding_prompt.empty() ? engineer.prompt : boarding_prompt;
  if (prompt.empty()) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 size = ImGui::CalcTextSize(prompt.c_str());
  const ImVec2 at((io.DisplaySize.x - size.x) * 0.5f, io.DisplaySize.y * 0.78f);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->AddRectFilled(ImVec2(at.x - 8, at.y - 4), ImVec2(at.x + size.x + 8, at.y + size.y + 4), 0xA0000000u,
                      4.0f);
  list->AddText(at, 0xFFFFFFFFu, prompt.c_str());
  // Drawn on the foreground, past the interface's log: the log is told apart.
  ImGui::LogText("%s", prompt.c_str());
}

}  // namespace tarvelo::viewer
