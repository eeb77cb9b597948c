// The track overlay without the GPU: its line lists, blades, labels and the saved T switch.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include "network_builder.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/labels/track_overlay.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::simulation::testing;
using formats::TrackItemKind;
using viewer::TrackOverlay;

// Members are destroyed in reverse order, so the overlay goes before the folder that holds its
// settings file.
struct Overlay {
  test_support::TempDir dir;
  std::unique_ptr<TrackOverlay> overlay;
  std::filesystem::path settings() const { return dir.path() / "viewer_state.ini"; }
  // May be called again to replace the overlay, as a restart of the viewer would. Settings that
  // the overlay should start with must be written before the call.
  void make(NetworkBuilder& builder) {
    overlay = std::make_unique<TrackOverlay>(builder.build(), formats::RoutePosition{}, settings());
  }
};

// A junction 12 at the origin: trunk node 3 behind it, branch 0 to node 4 and branch 1 to node 5.
NetworkBuilder junction_network(float branch_length = 20.0f) {
  // Section 1 is the 12 m trunk and section 2 serves both branches. Node 3 starts at z = -12, so
  // its far end meets the junction at the origin, and both branches start there, node 5 turned by
  // 0.2. The uid 77 is what ties a loaded shape to junction 12 in the blade test.
  NetworkBuilder b;
  b.straight(1, 12).straight(2, branch_length).junction_shape(9, 0);
  b.vector_node(3, {1}, {at_end(12)}, 0, -12);
  b.vector_node(4, {2}, {at_start(12)}, 0, 0);
  b.vector_node(5, {2}, {at_start(12)}, 0, 0, 0.2f);
  b.junction(12, 9, {at_end(3), {4, 1}, {5, 1}});
  b.uid(12, 0, 0, 77);
  return b;
}

TEST(TrackOverlay, ASectionIsSampledEvery5MetresAndAtItsEnd) {
  NetworkBuilder b;
  b.straight(1, 12);
  b.vector_node(1, {1}, {});
  Overlay o;
  o.make(b);
  const auto lines = o.overlay->static_lines();
  // Samples at 0, 5, 10 and 12 m make three segments. A line list stores both ends of each
  // segment, so the inner points appear twice and there are six vertices.
  ASSERT_EQ(lines.size(), 6u);
  const float z[] = {0, 5, 5, 10, 10, 12};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].position.z, z[i], 1e-4f);
    EXPECT_FLOAT_EQ(lines[i].position.y, 0.35f);
    EXPECT_EQ(lines[i].colour, (std::array<std::uint8_t, 4>{255, 210, 0, 255}));
  }
}

TEST(TrackOverlay, ItemsAndNodesGetTheirMarkers) {
  NetworkBuilder b = junction_network();
  b.signal_item(4, 2, "home");
  b.item(4, 3, TrackItemKind::Pickup);  // no marker
  Overlay o;
  o.make(b);
  const auto lines = o.overlay->static_lines();
  int junctions = 0, signals = 0;
  // Vertices come in pairs, so the loop steps by two and takes the second end's height over the
  // first. The colour tells the markers apart from the track's own lines, which neither branch
  // below counts.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const float height = lines[i + 1].position.y - lines[i].position.y;
    if (lines[i].colour == std::array<std::uint8_t, 4>{230, 0, 230, 255}) {
      ++junctions;
      EXPECT_FLOAT_EQ(height, 3.0f);
    }
    if (lines[i].colour == std::array<std::uint8_t, 4>{255, 60, 60, 255}) {
      ++signals;
      EXPECT_FLOAT_EQ(height, 5.0f);
      // The signal is 2 m along node 4, which starts at the origin, so its marker stands at z = 2.
      EXPECT_NEAR(lines[i].position.z, 2.0f, 1e-4f);
    }
  }
  EXPECT_EQ(junctions, 1);
  EXPECT_EQ(signals, 1);
}

TEST(TrackOverlay, TheSetBranchIsMarkedWithin1500Metres) {
  NetworkBuilder b = junction_network(5.0f);
  Overlay o;
  o.make(b);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> marked;
  // The limit is inclusive: an eye exactly 1500 m away still gets the line, one at 1500.1 m does
  // not. The pairs in the list are the junction and its set branch.
  auto lines = o.overlay->branch_lines(glm::vec3(1500, 0, 0), &marked);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(marked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 0}}));
  EXPECT_FLOAT_EQ(lines[0].position.y, 0.55f);
  EXPECT_NEAR(lines[1].position.z, 5.0f, 1e-4f);  // the 5 m branch entered at its start: at 5 m
  // Emptied first, so that the check after the next call speaks of that call alone.
  marked.clear();
  EXPECT_TRUE(o.overlay->branch_lines(glm::vec3(1500.1f, 0, 0), &marked).empty());
  EXPECT_TRUE(marked.empty());
  // A branch without its pin gets nothing.
  o.overlay->network().set_branch(12, 2);
  EXPECT_TRUE(o.overlay->branch_lines(glm::vec3(0), &marked).empty());
  EXPECT_TRUE(marked.empty());
  // Without a line renderer nothing is drawn, so nothing is marked.
  EXPECT_EQ(o.overlay->drawn_markers(), "");
}

TEST(TrackOverlay, BladesThrowIn30thOfASecondAndStartWhereTheyAre) {
  NetworkBuilder b = junction_network();
  Overlay o;
  o.make(b);
  renderer::LoadedObject shape;
  shape.kind = 1;
  // The uid and the kind must both match: the same uid with kind 2 is no junction shape and gives
  // no frame at all, which differs from frame 0.
  shape.uid = 77;
  // Asking now, with branch 0 still set, fixes the blades at frame 0, so that the change of branch
  // below has to move them.
  EXPECT_EQ(o.overlay->junction_frame(shape), 0.0f);
  shape.kind = 2;
  EXPECT_FALSE(o.overlay->junction_frame(shape));
  shape.kind = 1;
  o.overlay->network().set_branch(12, 1);
  viewer::SceneInput input;
  o.overlay->update(input, 1.0f / 60.0f);
  // A full throw takes 1/30 s, so one step of 1/60 s brings the blades halfway. Two more steps
  // would reach 1.5, and the frame stops at 1.
  EXPECT_NEAR(*o.overlay->junction_frame(shape), 0.5f, 1e-6f);
  o.overlay->update(input, 1.0f / 60.0f);
  o.overlay->update(input, 1.0f / 60.0f);
  EXPECT_EQ(o.overlay->junction_frame(shape), 1.0f);

  Overlay thrown;
  NetworkBuilder again = junction_network();
  thrown.make(again);
  // The branch is set after the overlay is built but before any frame is asked for. The blades
  // then stand at 1 at once, with no throw to be seen when a route is opened.
  thrown.overlay->network().set_branch(12, 1);
  EXPECT_EQ(thrown.overlay->junction_frame(shape), 1.0f);
}

TEST(TrackOverlay, JunctionLabelsTellTheBranchAndWhoHoldsIt) {
  simulation::JunctionState state;
  state.branch = 1;
  // A request shows as a count of reservations on the second line. The number after the slash is
  // the branch count passed in, not something read from the state.
  state.requests.push_back({5, 1});
  EXPECT_EQ(viewer::junction_label_text(12, state, 2), "J12  branch 1/2\nreserved x1");
  state.branch = 0;
  state.occupied = true;
  state.clearance[3] = 10.0;
  state.requests.clear();
  EXPECT_EQ(viewer::junction_label_text(4, state, 3), "J4  branch 0/3 (main)\noccupied, clearance");
  state.occupied = false;
  EXPECT_EQ(viewer::junction_label_text(4, state, 3), "J4  branch 0/3 (main)\nclearance");

  NetworkBuilder b = junction_network();
  Overlay o;
  o.make(b);
  std::vector<viewer::WorldLabel> labels;
  // The label hangs 2.5 m above the junction, so this eye is exactly 600 m from it. Both calls
  // append to one list, and the second, 0.1 m further away, must add nothing.
  o.overlay->junction_labels(labels, glm::vec3(0, 2.5f, 600), 600.0f);  // at the limit: kept
  o.overlay->junction_labels(labels, glm::vec3(0, 2.5f, 600.1f), 600.0f);
  ASSERT_EQ(labels.size(), 1u);
  // With nobody holding the junction the text has no second line, not even an empty one.
  EXPECT_EQ(labels[0].text, "J12  branch 0/2 (main)");
  EXPECT_EQ(labels[0].colour, viewer::pack_colour(255, 224, 96));
  EXPECT_TRUE(labels[0].occlusion_tested);
}

TEST(TrackOverlay, PlatformPairsAreDrawnFromTheirLowerItem) {
  // A pair 23 m apart is cut into four equal parts of 5.75 m. One 3 m apart stays a single segment
  // and keeps the given order, though the second offset is the smaller.
  EXPECT_EQ(viewer::platform_pair_offsets(0, 23), (std::vector<double>{0, 5.75, 11.5, 17.25, 23}));
  EXPECT_EQ(viewer::platform_pair_offsets(10, 7), (std::vector<double>{10, 7}));

  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(1, {1}, {});
  const std::uint32_t a = b.item(1, 10, TrackItemKind::Platform);
  const std::uint32_t z = b.item(1, 33, TrackItemKind::Platform);
  const std::uint32_t lone = b.item(1, 60, TrackItemKind::Siding);
  // The two items point at each other, so drawing from each would give the platform twice. Only
  // the lower one draws, which leaves two labels here: the pair's and the siding's.
  b.item_record(a).linked_item = z;
  b.item_record(z).linked_item = a;
  b.item_record(a).name = b.item_record(z).name = "Platform 1";
  b.item_record(a).station = b.item_record(z).station = "Central";
  // The percent sign must come out as written, which fails if a name is ever used as a format
  // string.
  b.item_record(lone).name = "Yard 100%s";
  Overlay o;
  o.make(b);
  std::vector<viewer::WorldLabel> labels;
  std::vector<viewer::WorldLine> lines;
  o.overlay->platform_labels(labels, lines, glm::vec3(0), 2000.0f);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "Central (Platform 1)");
  EXPECT_NEAR(labels[0].position.y, 8.6f, 1e-5f);
  // The points lie at 10, 15.75, 21.5, 27.25 and 33 m, and the label stands over the third.
  EXPECT_NEAR(labels[0].position.z, 21.5f, 1e-4f);  // the middle of five points
  EXPECT_EQ(labels[1].text, "Yard 100%s");
  // Four segments and a post for the platform; a tiny segment and a post for the siding.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_FLOAT_EQ(lines[0].thickness, 6.0f);
  EXPECT_FLOAT_EQ(lines[4].thickness, 1.5f);
  // The lone siding has no second item and so no length. Its segment rises by 1 cm instead, so
  // that it is not a line from a point to itself.
  EXPECT_NEAR(lines[5].to.y - lines[5].from.y, 0.01f, 1e-5f);
  EXPECT_EQ(lines[6].colour, viewer::pack_colour(255, 208, 0));
}

TEST(TrackOverlay, TFlipsTheLinesAndSavesTheSetting) {
  NetworkBuilder b;
  b.straight(1, 12);
  b.vector_node(1, {1}, {});
  Overlay o;
  // Only the value 1 turns the lines on; the word yes leaves them hidden.
  test_support::write_file(o.settings(), "track_lines=yes\n");
  o.make(b);
  EXPECT_FALSE(o.overlay->visible());
  viewer::SceneInput press;
  press.keys.press(GLFW_KEY_T);
  o.overlay->update(press, 0.016f);
  EXPECT_TRUE(o.overlay->visible());
  EXPECT_EQ(viewer::load_settings_file(o.settings()).at("track_lines"), "1");
  // The same press given to a second update flips the switch back, and 0 is written out rather
  // than the key being left out.
  o.overlay->update(press, 0.016f);
  EXPECT_EQ(viewer::load_settings_file(o.settings()).at("track_lines"), "0");
  NetworkBuilder again;
  again.straight(1, 12);
  again.vector_node(1, {1}, {});
  test_support::write_file(o.settings(), "track_lines=1\n");
  o.make(again);
  EXPECT_TRUE(o.overlay->visible());
  // The switch can be on while there is nothing to draw, as here without a GPU.
  EXPECT_FALSE(o.overlay->has_lines());
}

}  // namespace
