// The track control panel's fixed data and geometry on hand-made networks: node traces, station
// labels, platforms and sidings, the case folding of station names, distances to segments, the
// scale bar, stretch sampling and camera requests.

#include "network_builder.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/panels/track_control_panel.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tarvelo::viewer {
namespace {

using simulation::testing::at_end;
using simulation::testing::at_start;
using simulation::testing::NetworkBuilder;

// Gives null for a node without a trace. The pointer leads into the panel's own list, so it must
// not outlive the panel.
const TrackControlPanel::NodeTrace* trace_of(const TrackControlPanel& panel, std::uint32_t node) {
  for (const auto& t : panel.node_traces)
    if (t.node == node) return &t;
  return nullptr;
}

// Samples lie 10 m apart from the start, and the node's length is added as the last one. The three
// lengths cover a node shorter than a step, an exact multiple and a remainder.
TEST(TrackControlData, TracesSampleEveryTenMetresAndEndAtTheLength) {
  NetworkBuilder b;
  b.straight(1, 8).straight(2, 20).straight(3, 35);
  // Nodes stand 100 m apart in x and run along z from 0, so a trace's smallest x tells its node
  // and its largest z is its length.
  b.vector_node(1, {1}, {}, 0, 0);
  b.vector_node(2, {2}, {}, 100, 0);
  b.vector_node(3, {3}, {}, 200, 0);
  b.junction_shape(30, 0).junction(4, 30, {at_end(1), at_start(2)});
  const auto network = b.build();
  const TrackControlPanel panel(*network, formats::RoutePosition{});
  const struct {
    std::uint32_t node;
    // 20 m gives 0, 10, 20 with the end not repeated; 35 m gives a short last step from 30 to 35.
    std::vector<double> distances;
  } cases[] = {{1, {0, 8}}, {2, {0, 10, 20}}, {3, {0, 10, 20, 30, 35}}};
  for (const auto& c : cases) {
    const auto* trace = trace_of(panel, c.node);
    ASSERT_NE(trace, nullptr) << c.node;
    EXPECT_EQ(trace->distance, c.distances) << c.node;
    EXPECT_DOUBLE_EQ(trace->min_x, 100.0 * (c.node - 1)) << c.node;
    EXPECT_NEAR(trace->max_z, c.distances.back(), 1e-3) << c.node;
  }
  EXPECT_EQ(trace_of(panel, 4), nullptr) << "a junction has no trace";
}

// Works on UTF-8 bytes. Ё changes its lead byte as well, D0 81 to D1 91, while Л keeps it, D0 9B
// to D0 BB, so adding a fixed number to the second byte would not do for both.
TEST(TrackControlData, FoldsLatinAndCyrillicCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"Demo HALT", "demo halt"},
      {"\xD0\x81\xD0\x9B\xD0\x9A\xD0\x98", "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB8"},  // ЁЛКИ -> ёлки
      {"\xD1\x91\xD0\xB6", "\xD1\x91\xD0\xB6"},                                  // already lower
      {"\xC3\x84x", "\xC3\x84x"},                                                // Ä is left as it is
      {"end\xD0", "end\xD0"},  // a lead byte without its follower is copied
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fold_case_utf8(in), out) << in;
}

struct PlaceNetwork {
  NetworkBuilder b;
  std::unique_ptr<simulation::TrackNetwork> network;

  // Node and distance place the item on the track, while x and z are set apart from them. A test
  // can thus put an item off its track and see which of the two the panel uses.
  std::uint32_t platform(std::uint32_t node, float distance, const std::string& name,
                         const std::string& station, float x, float z) {
    const std::uint32_t id = b.item(node, distance, formats::TrackItemKind::Platform);
    auto& item = b.item_record(id);
    item.name = name;
    item.station = station;
    item.has_position = true;
    item.x = x;
    item.z = z;
    return id;
  }
  // Links both ways, as each item names its partner. The second parameter is c because b is the
  // builder.
  void pair(std::uint32_t a, std::uint32_t c) {
    b.item_record(a).linked_item = c;
    b.item_record(c).linked_item = a;
  }
};

TEST(TrackControlData, StationLabelsFoldCaseAndTakeTheMean) {
  PlaceNetwork n;
  n.b.straight(1, 200);
  n.b.vector_node(1, {1}, {}, 0, 0);
  // The two spellings differ in the case of every letter, yet fold to one key. Their z values 10
  // and 30 give the mean 20.
  n.platform(1, 10, "P1", "\xD0\x81lki", 0, 10);  // Ёlki
  n.platform(1, 30, "P2", "\xD1\x91LKI", 0, 30);  // ёLKI
  n.platform(1, 50, "P3", "Other", 0, 50);
  // Without its exclusion this one position would turn the whole mean of "Other" into a value that
  // is not a number.
  n.platform(1, 70, "P4", "Other", std::numeric_limits<float>::quiet_NaN(), 70);
  // The network is built once the items are complete, and the panel is made from the finished
  // network.
  n.network = n.b.build();
  const TrackControlPanel panel(*n.network, formats::RoutePosition{});
  ASSERT_EQ(panel.station_labels.size(), 2u);
  EXPECT_EQ(panel.station_labels[0].name, "\xD0\x81lki") << "as the first item writes it";
  EXPECT_EQ(panel.station_labels[0].count, 2u);
  EXPECT_DOUBLE_EQ(panel.station_labels[0].mean_z, 20.0);
  EXPECT_EQ(panel.station_labels[1].count, 1u) << "a position that is not a number is left out";
  EXPECT_DOUBLE_EQ(panel.station_labels[1].mean_z, 50.0);
}

TEST(TrackControlData, PlatformsAndSidingsBecomePolylines) {
  PlaceNetwork n;
  n.b.straight(1, 200);
  n.b.vector_node(1, {1}, {}, 0, 0);
  n.b.vector_node(2, {1}, {}, 500, 0);
  // On one node: sampled along it.
  const auto a = n.platform(1, 20, "Up", "Town", 0, 20);
  const auto c = n.platform(1, 75, "Up", "Town", 0, 75);
  n.pair(a, c);
  // On two nodes: a straight line between the items.
  const auto d = n.platform(1, 190, "Cross", "Cross", 0, 190);
  // Node 2 lies at x 500 but the item says 30, 230. From 0, 190 that is 30 across and 40 along, so
  // the expected 50 m can come only from the items' positions.
  const auto e = n.platform(2, 10, "Cross", "Cross", 30, 230);
  n.pair(d, e);
  // Without its partner: a point.
  const auto f = n.platform(2, 100, "Lone", "", 500, 100);
  // 999 is the number of no item, so the partner cannot be found; the platform is still listed,
  // with one point and length 0.
  n.b.item_record(f).linked_item = 999;
  const auto s = n.b.item(2, 150, formats::TrackItemKind::Siding);
  n.b.item_record(s).name = "Yard";
  n.b.item_record(s).has_position = true;
  n.b.item_record(s).x = 500;
  n.b.item_record(s).z = 150;
  n.network = n.b.build();
  const TrackControlPanel panel(*n.network, formats::RoutePosition{});
  // Six items make four places: each linked pair is listed once, not once for each end.
  ASSERT_EQ(panel.stopping_places.size(), 4u);
  const auto& up = panel.stopping_places[0];
  EXPECT_EQ(up.label, "Town (Up)");
  EXPECT_EQ(up.x.size(), 6u) << "55 m in 5 steps";
  EXPECT_DOUBLE_EQ(up.length, 55.0);
  EXPECT_NEAR(up.z.back(), 75.0, 1e-3);
  const auto& cross = panel.stopping_places[1];
  EXPECT_EQ(cross.label, "Cross") << "a station named as its platform";
  EXPECT_EQ(cross.x.size(), 2u);
  EXPECT_NEAR(cross.length, 50.0, 1e-3);
  const auto& lone = panel.stopping_places[2];
  EXPECT_EQ(lone.x.size(), 1u);
  EXPECT_EQ(lone.length, 0.0);
  // Sidings share the list with the platforms and are told apart only by this flag.
  EXPECT_FALSE(panel.stopping_places[3].platform);
  EXPECT_EQ(panel.stopping_places[3].label, "Yard");
}

TEST(TrackControlData, SegmentDistanceAndScaleBar) {
  // The offsets make 3-4-5 triangles, so distances come out whole. From -4, 3 the nearest point is
  // the start, 4 and 3 away, hence 5. The share t is held within 0 to 1, and a segment of no
  // length gives 0 without dividing by it.
  const struct {
    float px, py, ax, ay, bx, by, d, t;
  } segments[] = {
      {5, 3, 0, 0, 10, 0, 3, 0.5f},  // over the middle
      {-4, 3, 0, 0, 10, 0, 5, 0},    // before the start
      {13, 4, 0, 0, 10, 0, 5, 1},    // past the end
      {3, 4, 0, 0, 0, 0, 5, 0},      // a segment of no length
  };
  for (const auto& s : segments) {
    const auto [d, t] = segment_distance(s.px, s.py, s.ax, s.ay, s.bx, s.by);
    EXPECT_FLOAT_EQ(d, s.d);
    EXPECT_FLOAT_EQ(t, s.t);
  }
  // The scale is in pixels per metre and the bar's length is a round number of metres. The
  // products stay between 60 and 70 pixels, such as 0.06 * 1000 = 60 and 0.002 * 32000 = 64.
  const std::pair<double, double> bars[] = {{0.7, 100}, {0.06, 1000}, {0.03, 2000}, {60, 1}, {0.002, 32000}};
  for (const auto& [scale, metres] : bars) EXPECT_EQ(scale_bar_metres(scale), metres) << scale;
  EXPECT_NEAR(0.7 * scale_bar_metres(0.7), 70, 1e-9) << "the bar's length in pixels";
}

TEST(TrackControlData, SignalModesAreTruncatedThenClamped) {
  const std::pair<float, const char*> modes[] = {
      {0, "NORMAL"},  {1.9f, "SHUNT"},   {2, "FAILED"},  {3, "EXCL"},
      {7.9f, "EXCL"}, {-0.5f, "NORMAL"}, {-3, "NORMAL"}, {std::numeric_limits<float>::quiet_NaN(), "NORMAL"}};
  for (const auto& [mode, name] : modes) EXPECT_STREQ(signal_mode_name(mode), name) << mode;
}

TEST(TrackControlData, StretchesAreClampedIntoTheirNode) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(1, {1}, {}, 0, 0);
  const auto network = b.build();
  const TrackControlPanel panel(*network, formats::RoutePosition{});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double from, to;
    std::size_t points;
  } cases[] = {{0, 100, 11}, {-50, 1e12, 11}, {90, 1e300, 2}, {nan, 50, 0}, {0, INFINITY, 0}, {40, 40, 2}};
  for (const auto& c : cases) {
    std::vector<ImVec2> points;
    panel.sample_node_stretch(1, c.from, c.to, points);
    EXPECT_EQ(points.size(), c.points) << c.from << " " << c.to;
  }
}

TEST(TrackControlData, TeleportRequests) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(1, {1}, {});
  const auto network = b.build();
  TrackControlPanel panel(*network, formats::RoutePosition{3, -2, 100, 7, 50});
  // This has to be the first request: pending is still false here, so a refused target can be told
  // from an accepted one.
  panel.teleport_to(std::numeric_limits<double>::infinity(), 0, std::nullopt);
  EXPECT_FALSE(panel.teleport.pending) << "a target that is not a number is ignored";
  panel.camera_forward = {1, 0, 0};
  // Targets are relative to the position the panel was made with: 100 + 10 and 50 + 20. Without a
  // pose the height is that position's 7.
  panel.teleport_to(10, 20, std::nullopt);
  EXPECT_TRUE(panel.teleport.pending);
  EXPECT_EQ(panel.teleport.tile_x, 3);
  EXPECT_DOUBLE_EQ(panel.teleport.x, 110);
  EXPECT_DOUBLE_EQ(panel.teleport.z, 70);
  EXPECT_DOUBLE_EQ(panel.teleport.y, 7);
  EXPECT_FALSE(panel.teleport.face);
  // The yaw is atan2 of the negated x and z of the camera's direction; for 1, 0, 0 that is a
  // quarter turn, -pi / 2.
  EXPECT_FLOAT_EQ(panel.teleport.yaw, std::atan2(-1.0f, -0.0f)) << "keeps looking along the camera";
  simulation::WorldPose pose;
  pose.y = 12;
  pose.heading = 0.5f;
  // With a pose the height comes from it, 12 and not 7, and the yaw is its heading plus half a
  // turn, whatever the camera's direction.
  panel.teleport_to(0, 0, pose);
  EXPECT_TRUE(panel.teleport.face);
  EXPECT_DOUBLE_EQ(panel.teleport.y, 12);
  EXPECT_FLOAT_EQ(panel.teleport.yaw, 0.5f + std::numbers::pi_v<float>);
}

}  // namespace
}  // namespace tarvelo::viewer
