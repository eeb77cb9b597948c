// World labels: projection, derived identities, the occlusion boxes and their results, lines.

#include <gtest/gtest.h>

#include <cstdio>

#include "tarvelo/test_support/shell.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"

namespace {

using namespace tarvelo::viewer;

// clip = (x, y, z / 2, z): a label at (x w, y w, w) lands at x, y with depth 0.5.
glm::mat4 depth_view() {
  glm::mat4 m(1.0f);
  m[2] = glm::vec4(0, 0, 0.5f, 1.0f);
  m[3] = glm::vec4(0, 0, 0, 0);
  return m;
}

WorldLabel label(glm::vec3 at, std::string text = "L", bool tested = true) {
  return {at, std::move(text), 0xFFFFFFFFu, tested, 0};
}

TEST(WorldLabels, TheNearLimitAndTheEdgeOfTheDisplay) {
  WorldLabelOcclusion occlusion;
  std::vector<WorldLabel> labels = {label({0, 0, 0.1f}, "near"), label({2.3f, 0, 2}, "edge"),
                                    label({0, 0, 4}, "middle"), label({2.6f, 0, 2}, "off")};
  const auto placed = occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].label->text, "middle");  // farthest first
  EXPECT_EQ(placed[1].label->text, "edge");
  EXPECT_FLOAT_EQ(placed[1].screen.x, (1.15f * 0.5f + 0.5f) * 800);
  EXPECT_FLOAT_EQ(placed[0].screen.y, 300);
  ASSERT_EQ(occlusion.boxes().size(), 1u);  // the edge label asks for no box
  EXPECT_FLOAT_EQ(occlusion.boxes()[0].depth, 0.5f);
}

TEST(WorldLabels, DerivedKeysFollowTheQuarterMetreCells) {
  const std::uint64_t a = label_key(label({0.30f, 1, 2}, "J12"));
  EXPECT_EQ(a, label_key(label({0.40f, 1, 2}, "J12")));
  EXPECT_NE(label_key(label({0.20f, 1, 2}, "J12")), label_key(label({0.30f, 1, 2}, "J12")));
  EXPECT_NE(a, label_key(label({0.30f, 1, 2}, "J13")));
  WorldLabel own = label({0.3f, 1, 2}, "J12");
  own.key = 77;
  EXPECT_EQ(label_key(own), 77u);

  // The same hash written independently.
  const char* script =
      "import math,struct\n"
      "def f(b,h=14695981039346656037):\n"
      "  for c in b: h=((h^c)*1099511628211)%2**64\n"
      "  return h\n"
      "k=f(b'J12')\n"
      "for c in (0.30,1.0,-2.6):\n"
      "  u=math.floor(c*4)\n"
      "  k=f(struct.pack('<q',u))^((k*1000003)%2**64)\n"
      "print(k)\n";
  const auto python = tarvelo::test_support::output("python3 -c " + tarvelo::test_support::quote(script));
  ASSERT_EQ(python.code, 0);
  EXPECT_EQ(python.out, std::to_string(label_key(label({0.30f, 1.0f, -2.6f}, "J12"))) + "\n");
}

TEST(WorldLabels, DerivedKeysNearAndFarMatchAnIndependentHash) {
  // Either side of a million metres, negative cells, and coordinates past the saturation.
  const float coordinates[] = {0.0f,   -0.0f,   -0.01f,  1048575.9f, -1048575.9f, 1048576.0f, -1048576.0f,
                               5.0e6f, -3.0e6f, -2.0e9f, 1.0e30f,    -1.0e30f,    -7.3f};
  std::string script =
      "import math,struct\n"
      "def f(b,h=14695981039346656037):\n"
      "  for c in b: h=((h^c)*1099511628211)%2**64\n"
      "  return h\n"
      "def cell(c):\n"
      "  u=math.floor(struct.unpack('<f',struct.pack('<f',c))[0]*4)\n"
      "  return max(-2**63,min(2**63-1,u))\n"
      "for p in (";
  std::string expected;
  for (size_t i = 0; i < std::size(coordinates); ++i) {
    const glm::vec3 at(coordinates[i], coordinates[(i + 5) % std::size(coordinates)], -7.3f);
    char tuple[128];
    std::snprintf(tuple, sizeof tuple, "(%.9g,%.9g,%.9g),", at.x, at.y, at.z);
    script += tuple;
    expected += std::to_string(label_key(label(at, "J12 branch"))) + "\n";
  }
  script +=
      "):\n"
      "  k=f(b'J12 branch')\n"
      "  for c in p: k=f(struct.pack('<q',cell(c)))^((k*1000003)%2**64)\n"
      "  print(k)\n";
  const auto python = tarvelo::test_support::output("python3 -c " + tarvelo::test_support::quote(script));
  ASSERT_EQ(python.code, 0);
  EXPECT_EQ(python.out, expected);
}

TEST(WorldLabels, PlacedKeysAreTheLabelsKeys) {
  // Texts of differing lengths, own keys among derived ones, and a count that is no multiple of four,
  // all hidden by one result: each is then occluded under its own key.
  WorldLabelOcclusion occlusion;
  std::vector<WorldLabel> labels;
  for (int i = 0; i < 11; ++i) {
    labels.push_back(
        label({0.1f * float(i), 0, 2.0f + 0.5f * float(i)}, std::string(size_t(i * 3 % 7), 'x')));
    if (i % 4 == 1) labels.back().key = 1000u + unsigned(i);
  }
  occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true);
  ASSERT_EQ(occlusion.boxes().size(), labels.size());
  occlusion.apply_results(occlusion.finish_request(), std::vector<bool>(labels.size(), false));
  for (const WorldLabel& l : labels) EXPECT_TRUE(occlusion.occluded(label_key(l))) << l.text;
  EXPECT_TRUE(occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true).empty());
}

TEST(WorldLabels, EqualDistancesKeepTheListOrder) {
  WorldLabelOcclusion occlusion;
  // The same distance on both sides and straight ahead, between a farther and a nearer label.
  std::vector<WorldLabel> labels = {label({0.5f, 0, 1}, "a"),    label({0, 0, 3}, "far"),
                                    label({-0.5f, 0, 1}, "b"),   label({0, 0.5f, 1}, "c"),
                                    label({0, 0, 0.5f}, "near"), label({0, -0.5f, 1}, "d")};
  std::string order;
  for (const PlacedLabel& placed : occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, false))
    order += placed.label->text + " ";
  EXPECT_EQ(order, "far a b c d near ");
}

TEST(WorldLabels, AtMost1024BoxesButEveryLabelIsLookedUp) {
  WorldLabelOcclusion occlusion;
  std::vector<WorldLabel> labels;
  for (int i = 0; i < 1100; ++i)
    labels.push_back(label({0, 0, 2.0f + 0.01f * float(i)}, "n" + std::to_string(i)));
  occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true);
  ASSERT_EQ(occlusion.boxes().size(), 1024u);
  const std::uint64_t tag = occlusion.finish_request();
  EXPECT_EQ(occlusion.pending(), 1u);

  // A stale tag changes nothing; the matching one hides the labels whose boxes were not seen.
  occlusion.apply_results(tag + 5, std::vector<bool>(1024, false));
  EXPECT_EQ(occlusion.pending(), 0u);
  EXPECT_EQ(occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true).size(), 1100u);
  const std::uint64_t second = occlusion.finish_request();
  occlusion.apply_results(second - 1, std::vector<bool>(1024, false));
  EXPECT_EQ(occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true).size(), 1100u);
  occlusion.finish_request();

  std::vector<bool> seen(1024, true);
  seen[0] = false;  // the farthest label, n1099
  occlusion.apply_results(second, seen);
  const auto placed = occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true);
  EXPECT_EQ(placed.size(), 1099u);
  EXPECT_EQ(placed.front().label->text, "n1098");
  // Untested labels and a scene without queries draw everything.
  EXPECT_EQ(occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, false).size(), 1100u);
}

TEST(WorldLabels, PendingRequestsAreBounded) {
  WorldLabelOcclusion occlusion;
  std::vector<WorldLabel> labels = {label({0, 0, 2})};
  for (int i = 0; i < 12; ++i) {
    occlusion.place(labels, depth_view(), glm::vec3(0), 800, 600, true);
    occlusion.finish_request();
  }
  EXPECT_EQ(occlusion.pending(), max_pending_label_requests);
  std::vector<WorldLabel> none;
  occlusion.place(none, depth_view(), glm::vec3(0), 800, 600, true);
  occlusion.finish_request();  // no boxes: nothing kept pending
  EXPECT_EQ(occlusion.pending(), max_pending_label_requests);
}

TEST(WorldLabels, LinesBehindTheEyeAreDroppedOrClipped) {
  const glm::mat4 view = depth_view();
  EXPECT_FALSE(project_world_line({{0, 0, -1}, {0, 0, 0.05f}}, view, 800, 600));
  const auto clipped = project_world_line({{0, 0, -1}, {0.2f, 0, 1}}, view, 800, 600);
  ASSERT_TRUE(clipped);
  // At w = 0.1 the line has gone 1.1 / 2 of its way: x = 0.11, x / w = 1.1.
  EXPECT_NEAR(clipped->first.x, (1.1f * 0.5f + 0.5f) * 800, 1e-2f);
  EXPECT_FALSE(project_world_line({{-3, 0, 1}, {-2, 0, 1}}, view, 800, 600));  // beyond the left edge
  EXPECT_TRUE(project_world_line({{-3, 0, 1}, {3, 0, 1}}, view, 800, 600));
}

}  // namespace
