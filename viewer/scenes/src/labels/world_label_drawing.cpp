/*
 * Paints labels and lines already worked out elsewhere into an ImGui draw list, in the order
 * given, so later entries cover earlier ones.
 */
#include "tarvelo/viewer/scenes/labels/world_label_drawing.h"

#include <imgui.h>

namespace tarvelo::viewer {

// The screen point is the bottom centre of the text. Each PlacedLabel points at its WorldLabel,
// which must still be alive and unmoved here.
void draw_placed_labels(ImDrawList* list, const std::vector<PlacedLabel>& labels) {
  if (!list) return;
  for (const PlacedLabel& placed : labels) {
    const WorldLabel& label = *placed.label;
    const char* begin = label.text.data();
    const char* end = begin + label.text.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    const float left = placed.screen.x - size.x / 2, top = placed.screen.y - size.y;
    // The backing box fades with the text: alpha 255 gives 176 and alpha 128 gives 88, over black.
    const std::uint32_t alpha = ((label.colour >> 24) * 176u) / 255u;
    list->AddRectFilled(ImVec2(left - 3, top - 2), ImVec2(left + size.x + 3, placed.screen.y + 2),
                        alpha << 24, 3.0f);
    list->AddText(ImVec2(left, top), label.colour, begin, end);
  }
}

void draw_world_lines(ImDrawList* list, const std::vector<WorldLine>& lines, const glm::mat4& view_projection,
                      float width, float height) {
  if (!list) return;
  for (const WorldLine& line : lines) {
    // Gives nothing for a line behind the camera or off the view.
    const auto ends = project_world_line(line, view_projection, width, height);
    if (!ends) continue;
    list->AddLine(ImVec2(ends->first.x, ends->first.y), ImVec2(ends->second.x, ends->second.y), line.colour,
                  line.thickness);
  }
}

}  // namespace tarvelo::viewer
