// Names from content on the background draw list of a headless Dear ImGui frame: a "%" in a
// station, platform or siding name is drawn as it stands, never taken as a format.

#include <gtest/gtest.h>

#include <algorithm>

#include "headless_ui.h"
#include "network_builder.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/labels/track_overlay.h"
#include "tarvelo/viewer/scenes/labels/world_label_drawing.h"

namespace {

using namespace tarvelo;
using formats::TrackItemKind;
using simulation::testing::NetworkBuilder;

// What one label added to the list: its vertices and their width.
struct Drawn {
  int vertices = 0;
  float width = 0.0f;
};

Drawn draw_one(const viewer::WorldLabel& label) {
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const int before = list->VtxBuffer.Size;
  viewer::draw_placed_labels(list, {viewer::PlacedLabel{&label, glm::vec2(600, 400)}});
  Drawn d;
  d.vertices = list->VtxBuffer.Size - before;
  float left = 1e9f, right = -1e9f;
  for (int i = before; i < list->VtxBuffer.Size; ++i) {
    left = std::min(left, list->VtxBuffer[i].pos.x);
    right = std::max(right, list->VtxBuffer[i].pos.x);
  }
  d.width = right - left;
  return d;
}

TEST(WorldLabelDrawing, PercentSignsInContentNamesAreDrawnAsTheyStand) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(1, {1}, {});
  const std::uint32_t platform = b.item(1, 10, TrackItemKind::Platform);
  const std::uint32_t siding = b.item(1, 60, TrackItemKind::Siding);
  b.item_record(platform).name = "Platform %d";
  b.item_record(platform).station = "50% Central";
  b.item_record(siding).name = "Yard 100%s%n";
  const test_support::TempDir dir;
  viewer::TrackOverlay overlay(b.build(), formats::RoutePosition{}, dir.path() / "viewer_state.ini");
  std::vector<viewer::WorldLabel> labels;
  std::vector<viewer::WorldLine> lines;
  overlay.platform_labels(labels, lines, glm::vec3(0), 2000.0f);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "50% Central (Platform %d)");
  EXPECT_EQ(labels[1].text, "Yard 100%s%n");

  viewer::testing::HeadlessUi ui;
  ui.frame([&] {
    viewer::WorldLabel empty = labels[0];
    empty.text.clear();
    const Drawn box = draw_one(empty);
    for (const viewer::WorldLabel& label : labels) {
      const Drawn drawn = draw_one(label);
      // One quad per visible glyph of the text itself, over a box as wide as that text.
      const auto glyphs =
          std::count_if(label.text.begin(), label.text.end(), [](char c) { return c != ' '; });
      EXPECT_EQ(drawn.vertices - box.vertices, 4 * glyphs) << label.text;
      EXPECT_NEAR(drawn.width - box.width, ImGui::CalcTextSize(label.text.c_str()).x, 0.01f) << label.text;
    }
  });
}

}  // namespace
