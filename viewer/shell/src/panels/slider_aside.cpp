/*
 * Draws ImGui sliders whose value text stands beside the knob rather than over it. The public
 * functions format the value and work out the knob's fraction and width, then slider_aside runs
 * the real slider with transparent text and draw_beside_knob paints the visible one. Text and
 * fraction are taken before the slider runs, so they show the value as it stood at the call.
 */
#include "tarvelo/viewer/shell/panels/slider_aside.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvelo::viewer {

namespace {

// ImGui's slider keeps this much between the frame and the knob's travel.
constexpr float knob_padding = 2.0f;

// Reads the last item's rectangle, so it must run straight after the slider, with no other item
// between.
void draw_beside_knob(const char* text, float fraction, float knob) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const ImGuiStyle& style = ImGui::GetStyle();
  // A knob wider than the frame would make the travel negative.
  knob = std::min(knob, b.x - a.x - 2 * knob_padding);
  const float travel = (b.x - a.x) - 2 * knob_padding - knob;
  // For a frame from 0 to 204 and a knob of 20 the travel is 180, so fraction 0.5 puts the centre
  // at 2 + 10 + 90 = 102.
  const float centre = a.x + knob_padding + knob * 0.5f + std::clamp(fraction, 0.0f, 1.0f) * travel;
  const float knob_left = centre - knob * 0.5f - style.ItemInnerSpacing.x;
  const float knob_right = centre + knob * 0.5f + style.ItemInnerSpacing.x;
  const float left_room = knob_left - (a.x + style.FramePadding.x);
  const float right_room = (b.x - style.FramePadding.x) - knob_right;
  const float width = ImGui::CalcTextSize(text).x;
  // The roomier side wins, the right one on a tie; text wider than its room starts at the room's
  // left end.
  const float x = right_room >= left_room
                      ? knob_right + std::max((right_room - width) * 0.5f, 0.0f)
                      : a.x + style.FramePadding.x + std::max((left_room - width) * 0.5f, 0.0f);
  const float y = a.y + (b.y - a.y - ImGui::GetTextLineHeight()) * 0.5f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(a, b, true);
  list->AddText(ImVec2(x, y), ImGui::GetColorU32(ImGuiCol_Text), text);
  list->PopClipRect();
}

float fraction_of(double value, double min, double max, bool logarithmic) {
  if (max <= min) return 0.0f;
  // On a logarithmic range from 1 to 100 the value 10 lies at 0.5; a minimum or value that is not
  // positive falls through to the linear formula.
  if (logarithmic && min > 0.0 && value > 0.0) return float(std::log(value / min) / std::log(max / min));
  return float((value - min) / (max - min));
}

// The slider's own text is drawn transparent (the log still reads it); while it is typed into
// after a Ctrl+click it shows as usual.
template <class Draw>
bool slider_aside(const char* id, Draw draw, const char* text, float fraction, float knob) {
  const bool typing = ImGui::TempInputIsActive(ImGui::GetID(id));
  if (!typing) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
  const bool changed = draw();
  if (typing) return changed;
  ImGui::PopStyleColor();
  draw_beside_knob(text, fraction, knob);
  return changed;
}

}  // namespace

bool slider_float_aside(const char* id, float* value, float min, float max, const char* format, int flags) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<double>(*value));
  return slider_aside(
      id, [&] { return ImGui::SliderFloat(id, value, min, max, format, flags); }, text,
      fraction_of(*value, min, max, flags & ImGuiSliderFlags_Logarithmic), ImGui::GetStyle().GrabMinSize);
}

bool slider_int_aside(const char* id, int* value, int min, int max, const char* format, int flags) {
  char text[128];
  std::snprintf(text, sizeof text, format, *value);
  // Few steps make the knob wider: one step of the travel.
  const float width = ImGui::CalcItemWidth() - 2 * knob_padding;
  // A range of 0 to 4 has five steps, so 200 pixels give a knob of 40; an inverted range counts as
  // one step.
  const float knob = std::max(width / float(std::max(max - min, 0) + 1), ImGui::GetStyle().GrabMinSize);
  return slider_aside(
      id, [&] { return ImGui::SliderInt(id, value, min, max, format, flags); }, text,
      fraction_of(*value, min, max, false), knob);
}

}  // namespace tarvelo::viewer
