/*
 * Draws the clock controls, the frame rate counter and the loading screen, and runs a scene's
 * panel unseen. The clock panel edits the caller's ClockState in place, while both overlays only
 * read their state and paint on the foreground draw list, above the windows. The loading screen
 * places everything relative to the middle of the display.
 */
#include "tarvelo/viewer/shell/panels/time_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "tarvelo/viewer/shell/frame/frame_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

// A loaded font of exactly this size, else null.
ImFont* font_of_size(float size) {
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
    if (font->FontSize == size) return font;
  return nullptr;
}

// Centred text with its top at y, with the font at the size given.
void centred(ImDrawList* list, ImFont* font, float size, float y, ImU32 colour, const char* text) {
  // The huge maximum width and the wrap width of 0 keep the text on one line; text wider than the
  // display runs past both edges equally.
  const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, text);
  const float width = ImGui::GetIO().DisplaySize.x;
  list->AddText(font, size, ImVec2((width - extent.x) / 2.0f, y), colour, text);
}

}  // namespace

void draw_time_panel(ClockState& clock, bool has_environment) {
  // The time of day counts seconds: 3725 shows as 01:02:05.
  const long seconds = static_cast<long>(clock.time_of_day);
  ImGui::TextUnformatted(trf("Time %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                             static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60))
                             .c_str());
  if (!has_environment) {
    ImGui::SameLine();
    ImGui::TextUnformatted(tr("(no environment: fixed light)"));
  }
  float hours = static_cast<float>(clock.time_of_day / 3600.0);
  // Written back only when the slider moves, so the rounding to float hours does not disturb a
  // running clock.
  if (ImGui::SliderFloat("##time", &hours, 0.0f, 24.0f, "%.2f h")) clock.time_of_day = hours * 3600.0;
  ImGui::TextUnformatted(tr("Speed:"));
  static constexpr float speeds[] = {0.0f, 1.0f, 60.0f, 600.0f, 3600.0f};
  for (const float speed : speeds) {
    ImGui::SameLine();
    char label[32];
    if (speed == 0.0f)
      std::snprintf(label, sizeof label, "%s", tr("pause"));
    else
      std::snprintf(label, sizeof label, "x%d", static_cast<int>(speed));
    // The comparison is exact: a speed set elsewhere to a value outside the list leaves every
    // button unselected.
    if (ImGui::RadioButton(label, clock.speed == speed)) clock.speed = speed;
  }
  const char* seasons[] = {tr("Spring"), tr("Summer"), tr("Autumn"), tr("Winter")};
  // The combos store the index itself, so the order of these names is the meaning of clock.season
  // and clock.weather.
  ImGui::Combo(tr("Season"), &clock.season, seasons, 4);
  const char* weathers[] = {tr("Clear"), tr("Snow"), tr("Rain")};
  ImGui::Combo(tr("Weather"), &clock.weather, weathers, 3);
}

void draw_fps_overlay(const ViewerState& state) {
  if (!state.settings.fps_counter) return;
  char text[64];
  std::snprintf(text, sizeof text, "%.0f FPS  %.1f ms", state.stats.fps, state.stats.avg_ms);
  const ImVec2 size = ImGui::CalcTextSize(text);
  // Anchored at the right: on a display 1920 wide a text of 100 starts at 1808 and its box spans
  // 1802 to 1914.
  const float x = ImGui::GetIO().DisplaySize.x - size.x - 12.0f;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->AddRectFilled(ImVec2(x - 6.0f, 5.0f), ImVec2(x + size.x + 6.0f, size.y + 11.0f),
                      IM_COL32(0, 0, 0, 0x90), 3.0f);
  list->AddText(ImVec2(x, 8.0f), IM_COL32(0x80, 0xFF, 0x80, 0xFF), text);
}

void draw_loading_overlay(const SceneStatus& status) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float w = display.x;
  const float cy = display.y / 2.0f;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  // Opaque and drawn first: it hides what lies below, and the later calls paint over it.
  list->AddRectFilled(ImVec2(0, 0), display, IM_COL32(0x16, 0x18, 0x1D, 0xFF));
  ImFont* current = ImGui::GetFont();
  const float current_size = ImGui::GetFontSize();
  ImFont* large = font_of_size(34.0f);
  // Without a font loaded at this exact size the current one is scaled up instead.
  const float large_size = large ? 34.0f : current_size * 2.0f;
  centred(list, large ? large : current, large_size, cy - large_size - 48.0f,
          IM_COL32(0xE6, 0xEB, 0xF2, 0xFF), tr(status.title ? status.title : "Loading"));
  if (!status.detail.empty()) {
    ImFont* small = font_of_size(21.0f);
    centred(list, small ? small : current, small ? 21.0f : current_size * 1.3f, cy - 36.0f,
            IM_COL32(0xC8, 0xCE, 0xD8, 0xFF), status.detail.c_str());
  }
  // A display 1000 wide gets a bar of 500 starting at 250; from 1280 on the bar stays at 640.
  const float bar = std::min(640.0f, w / 2.0f);
  const float left = (w - bar) / 2.0f;
  list->AddRectFilled(ImVec2(left, cy + 4.0f), ImVec2(left + bar, cy + 14.0f),
                      IM_COL32(0x2B, 0x30, 0x3B, 0xFF), 5.0f);
  const float progress = std::clamp(status.progress, 0.0f, 1.0f);
  if (progress > 0.0f)
    list->AddRectFilled(ImVec2(left, cy + 4.0f), ImVec2(left + bar * progress, cy + 14.0f),
                        IM_COL32(0x5C, 0x94, 0xE6, 0xFF), 5.0f);
  if (status.message && status.message[0] != '\0')
    centred(list, current, current_size, cy + 28.0f, IM_COL32(0x8C, 0x94, 0xA3, 0xFF), tr(status.message));
}

void draw_scene_panel_hidden(ViewerScene& scene, ViewerCamera& camera) {
  // The result is ignored on purpose of the call pair: draw_panel runs even when the child is
  // clipped, and EndChild must follow BeginChild either way.
  ImGui::BeginChild("##scene_unseen", ImVec2(1, 1), ImGuiChildFlags_None,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground |
                        ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs);
  scene.draw_panel(camera);
  ImGui::EndChild();
}

}  // namespace tarvelo::viewer
