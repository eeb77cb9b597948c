// What the signal view draws over the signal shapes and the labels it adds: decor parts hidden
// by the world object's mask, lamps in front of their glass and only from the front, glows by
// texture width, aspect posts, and the labels' texts, heights, colours and distances.

#include "signal_fixtures.h"

#include "tarvelo/formats/shapes/shape_model.h"

#include <gtest/gtest.h>

namespace tarvelo::viewer {
namespace {

using testing::add_lamp;
using testing::signal_object;
using testing::SignalLine;

// Fills only the three fields the tests need. The index is also the bit number in a world object's
// sub-object mask, so index 2 is kept by 1u << 2.
formats::SignalSubObject sub_object(int32_t index, const char* name, formats::SignalSubObjectKind kind) {
  formats::SignalSubObject s;
  s.index = index;
  s.name = name;
  s.kind = kind;
  return s;
}

// A decor part is hidden when its bit in the placement's mask is clear. Matrix names match without
// regard to case, so the single sub-object "Hood" takes out both "HOOD" (matrix 1) and "hood"
// (matrix 3).
TEST(SignalViewDrawing, DecorSwitchedOffIsHiddenWithEverySameNamedMatrix) {
  SignalLine line;
  formats::SignalShape shape;
  shape.shape_file = "sig.s";
  shape.sub_objects = {sub_object(0, "HEAD1", formats::SignalSubObjectKind::SIGNAL_HEAD),
                       sub_object(1, "Hood", formats::SignalSubObjectKind::DECOR),
                       sub_object(2, "Ladder", formats::SignalSubObjectKind::DECOR),
                       sub_object(3, "Plate", formats::SignalSubObjectKind::NUMBER_PLATE)};
  line.config->signal_shapes = {shape};
  // Bits 0, 1 and 3 are clear as well, but HEAD1 and Plate are not DECOR, so their matrices must
  // stay out of the result.
  line.view->system->signals[0].placement.signal_sub_objects = 1u << 2;  // the ladder is on
  formats::ShapeModel model;
  for (const char* name : {"MAIN", "HOOD", "head1", "hood", "LADDER", "PLATE"})
    model.matrices.push_back({{}, name});

  const auto hidden = line.view->part_overrides(signal_object(100, 200), &model);
  ASSERT_EQ(hidden.size(), 2u);
  EXPECT_EQ(hidden[0].part, 1);
  EXPECT_EQ(hidden[1].part, 3);
  // A part is hidden by a zero matrix, which collapses its vertices to one point; the override's
  // own hidden flag stays unset.
  EXPECT_EQ(hidden[0].matrix, glm::mat4(0.0f));
  EXPECT_FALSE(hidden[0].self_lit || hidden[0].hidden);
  line.view->system->signals[0].placement.signal_sub_objects = ~0u;
  EXPECT_TRUE(line.view->part_overrides(signal_object(100, 200), &model).empty());
  // The uid is looked up among the line's signals, which run from 100 to 104. An object with no
  // entry there gets no overrides, even with a model given.
  EXPECT_TRUE(line.view->part_overrides(signal_object(999, 200), &model).empty()) << "no signal object";
}

// The lamp is moved 1 cm in front of glass that lies up to 0.15 m before it: 0.15 + 0.01 = 0.16.
// Glass at 0.16 m is too far to count and glass at -0.05 m is behind the lamp, so both fall back
// to the plain 0.01.
TEST(SignalViewDrawing, LampDrawnJustInFrontOfItsGlass) {
  SignalLine line;
  const formats::SignalType& type = line.config->signal_types[0];
  struct Case {
    float glass;
    float depth;
    std::string printed;
  };
  for (const Case& c : std::vector<Case>{
           {0.15f, 0.16f,
            "signal light fixed 0 (a.s): 150 mm behind its lens's glass, drawn in front of it\n"},
           {0.16f, 0.01f, ""},
           {-0.05f, 0.01f, ""}}) {
    const core::VirtualPath path = *core::VirtualPath::parse("a.s");
    // The cases share one path and one lamp number, so a depth kept from the case before would be
    // returned instead of a new one.
    line.view->lens_depths.clear();
    // One triangle round the origin, flat at the case's depth, so the lamp at {0, 0, 0} looks
    // straight through it. Putting it in beforehand means no shape file has to exist.
    line.view->lens_shapes[path.key] = {{-1, -1, c.glass}, {1, -1, c.glass}, {0, 1, c.glass}};
    ::testing::internal::CaptureStdout();
    EXPECT_FLOAT_EQ(line.view->lens_depth(path, type, 0, {0, 0, 0}), c.depth);
    EXPECT_FLOAT_EQ(line.view->lens_depth(path, type, 0, {0, 0, 0}), c.depth) << "cached";
    // The capture spans both calls, so the message may appear once only: the cached answer must
    // not print it again.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.glass;
  }
}

TEST(SignalViewDrawing, GlowByTextureWidth) {
  EXPECT_FLOAT_EQ(signal_lamp_glow(0, 1, 256), 0.0f);
  EXPECT_FLOAT_EQ(signal_lamp_glow(0, 1, 512), 0.012f);
  EXPECT_FLOAT_EQ(signal_lamp_glow(0, 1, 1023), 0.012f);
  // Half of a 1024 wide texture is 512, the same as the second row, and the larger number comes
  // first here, so the order of the two must not turn the glow off.
  EXPECT_FLOAT_EQ(signal_lamp_glow(0.5f, 0, 1024), 0.012f);
  EXPECT_FLOAT_EQ(signal_lamp_glow(0, 1, 0), 0.012f) << "width unknown";
}

TEST(SignalViewDrawing, LampsSeenOnlyFromTheFrontAndWhileOn) {
  SignalLine line;
  add_lamp(line);
  const std::vector<renderer::LoadedObject> objects = {signal_object(100, 200), signal_object(101, 400)};
  // Without a shape model there is no glass to find, so each lamp gets the 1 cm fallback.
  const auto no_shape = [](const core::VirtualPath&) -> const formats::ShapeModel* { return nullptr; };
  SignalView& view = *line.view;
  // The camera is at z = +50, the side the heads face. Both lamps are well inside 1800 m.
  view.submit(objects, no_shape, {200, 5, 50}, 1800, {});
  ASSERT_EQ(view.lights.size(), 2u);
  EXPECT_FLOAT_EQ(view.lights[0].centre.x, 200.0f);
  EXPECT_FLOAT_EQ(view.lights[0].centre.y, 6.5f);
  // The type's z of -0.2 points out of the front, which is +0.2 in the world; with the fallback
  // that makes 0.2 + 0.01 = 0.21.
  EXPECT_NEAR(view.lights[0].centre.z, 0.21f, 1e-6f) << "1 cm in front of the lamp without glass";
  // The configuration lists alpha first, {255, 255, 0, 0}, while the vertex colour has it last.
  EXPECT_EQ(view.lights[0].colour, (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(view.lights[0].far_scale, 0.012f);
  // The first signal is about 50 m from the camera and the second about 206 m, so a distance of
  // 100 keeps one. The changed last argument also swaps the growth with distance for a minimum
  // size in pixels.
  view.submit(objects, no_shape, {200, 5, 50}, 100, {true, 1.0f});
  ASSERT_EQ(view.lights.size(), 1u) << "only within the distance";
  EXPECT_FLOAT_EQ(view.lights[0].far_scale, 0.0f);
  EXPECT_FLOAT_EQ(view.lights[0].min_pixels, 2.0f);
  view.submit(objects, no_shape, {200, 5, -50}, 1800, {});
  EXPECT_TRUE(view.lights.empty()) << "behind the signal's face";
  // The list is built anew by each submit, so the switch shows its effect only after the next
  // call.
  view.lights_on = false;
  view.submit(objects, no_shape, {200, 5, 50}, 1800, {});
  EXPECT_TRUE(view.lights.empty());

  SignalLine flashing;
  add_lamp(flashing, true);
  flashing.config->signal_types[0].flash_on = 0.0f;
  flashing.view->submit(objects, no_shape, {200, 5, 50}, 1800, {});
  EXPECT_TRUE(flashing.view->lights.empty()) << "a flash on-time of 0 never lights";
}

TEST(SignalViewDrawing, AspectPostsStandAtTheHeadsInTheirAspectsColour) {
  SignalLine line;
  SignalView& view = *line.view;
  std::vector<simulation::SignalHead>& heads = view.system->heads;
  using Colour = std::array<uint8_t, 4>;
  const Colour red{255, 30, 30, 255}, orange{255, 120, 0, 255}, yellow{255, 230, 0, 255},
      green{0, 230, 60, 255}, grey{160, 160, 160, 255};
  struct Case {
    float state;
    Colour colour;
  };
  // The rows cover both ends of each colour band, and states below 0 and above 8, which must still
  // get a colour: red at the low end and grey at the high end.
  for (const Case& c : std::vector<Case>{{-3, red},
                                         {0, red},
                                         {1, orange},
                                         {2, orange},
                                         {3, yellow},
                                         {5, yellow},
                                         {6, green},
                                         {7, green},
                                         {8, grey},
                                         {9, grey},
                                         {12, grey}}) {
    // Written straight into the head. No step runs before the posts are built, so the script
    // cannot set the state back to STOP.
    heads[0].state = c.state;
    const std::vector<renderer::OverlayVertex> posts = view.aspect_post_lines({0, 0, 0});
    // Each line is two vertices, a foot and a top, so five heads give 10.
    ASSERT_EQ(posts.size(), 10u) << "one line per head";
    EXPECT_EQ(posts[0].colour, c.colour) << c.state;
    EXPECT_EQ(posts[1].colour, c.colour) << c.state;
  }
  // From the head's place on the track, half a metre up, six metres high.
  const auto place = line.network->location_at(heads[0].node, heads[0].offset);
  ASSERT_TRUE(place);
  const std::vector<renderer::OverlayVertex> posts = view.aspect_post_lines({0, 0, 0});
  EXPECT_EQ(posts[0].position,
            view.local_point(place->tile_x, place->tile_z, place->x, place->y + 0.5, place->z));
  EXPECT_EQ(posts[1].position, posts[0].position + glm::vec3(0, 6, 0));

  // A head can lack a place in two ways: its flag says so, or its node is not in the network.
  // Three of five heads remain, 3 * 2 = 6 vertices.
  heads[1].located = false;
  heads[2].node = 999;
  EXPECT_EQ(view.aspect_post_lines({0, 0, 0}).size(), 6u) << "unplaced heads have none";
  const glm::vec3 far = posts[0].position + glm::vec3(0, 0, 3000.01f);
  EXPECT_EQ(view.aspect_post_lines(far).size(), 0u) << "beyond 3000 m";
}

TEST(SignalViewLabels, SignalLabelsTextHeightAndDistance) {
  SignalLine line;
  add_lamp(line);
  // It has no signal units and stands at the origin, so its label is the uid line alone.
  simulation::SignalObject bare;
  bare.placement.uid = 555;
  line.view->system->signals.push_back(bare);
  std::vector<WorldLabel> labels;
  // The signal at x = 200 is exactly 600 m away, and the limit is inclusive. The label's height is
  // left out of the distance: with 7.7 m of it the result would be about 600.05 and the label
  // would be dropped.
  line.view->add_signal_labels(labels, {-400, 0, 0}, 600);
  ASSERT_EQ(labels.size(), 2u) << "the first signal exactly at 600 m, and the bare one";
  EXPECT_EQ(labels[0].text, "signal uid 100\n#0 fixed  STOP (0)");
  // 1.2 m above the lamp at 6.5 m. The signal without heads has no lamp and its label stays low,
  // at 2.2 m.
  EXPECT_FLOAT_EQ(labels[0].position.y, 7.7f);
  EXPECT_EQ(labels[0].colour, pack_colour(255, 96, 96));
  EXPECT_EQ(labels[1].text, "signal uid 555");
  EXPECT_FLOAT_EQ(labels[1].position.y, 2.2f);
  EXPECT_EQ(labels[1].colour, pack_colour(128, 255, 128));
  labels.clear();
  line.view->add_signal_labels(labels, {-400.01f, 0, 0}, 600);
  EXPECT_EQ(labels.size(), 1u) << "a centimetre beyond";
}

TEST(SignalViewLabels, UnitNamesFadeOut) {
  SignalLine line;
  // The label is raised by 3 m, so a y of -3 puts it level with the camera and its distance is
  // exactly x.
  for (const double x : {20.0, 90.0, 150.0, 150.5})
    line.view->name_labels.push_back({{0, 0, x, -3, 0}, "Home"});
  std::vector<WorldLabel> labels;
  line.view->add_name_labels(labels, {0, 0, 0});
  ASSERT_EQ(labels.size(), 3u);
  // Alpha is the top byte. The values fit a straight fade from 30 m to 150 m: at 90 m it is 60 /
  // 120 = 0.5, cut to 127. At 150 m the label is still listed with alpha 0, and at 150.5 m it is
  // gone.
  EXPECT_EQ(labels[0].colour >> 24, 255u);
  EXPECT_EQ(labels[1].colour >> 24, 127u);
  EXPECT_EQ(labels[2].colour >> 24, 0u);
  EXPECT_EQ(labels[1].position, glm::vec3(90, 0, 0));
}

TEST(SignalViewLabels, HeadMarkersOnlyForPlacedHeads) {
  SignalLine line;
  // Both ways of having no place are tried, as for the aspect posts: the flag, and a node the
  // network does not know.
  line.view->system->heads[1].located = false;
  line.view->system->heads[2].node = 999;
  std::vector<renderer::WorldLine> lines;
  line.view->add_head_markers(lines, {0, 0, 0}, 5000);
  EXPECT_EQ(lines.size(), 6u);  // two per head, of five heads two left out
  EXPECT_EQ(lines[1].width, 5.0f);
}

}  // namespace
}  // namespace tarvelo::viewer
