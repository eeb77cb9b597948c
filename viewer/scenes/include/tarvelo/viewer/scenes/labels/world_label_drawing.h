#pragma once
// World labels and lines on the interface's background draw list, behind every window.

#include <vector>

#include <glm/mat4x4.hpp>

#include "tarvelo/viewer/scenes/labels/world_labels.h"

struct ImDrawList;

namespace tarvelo::viewer {

// Each label over a dark box, its text drawn as it is (never as a format).
void draw_placed_labels(ImDrawList* list, const std::vector<PlacedLabel>& labels);
void draw_world_lines(ImDrawList* list, const std::vector<WorldLine>& lines, const glm::mat4& view_projection,
                      float width, float height);

}  // namespace tarvelo::viewer
