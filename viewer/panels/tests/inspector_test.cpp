// The inspector over the demo's streamed world: the ray against boxes, choosing, the outline,
// "Go to", the report, the tree's filter, and the materials' rows and edits.

#include "tarvelo/viewer/panels/inspector.h"
#include "headless_ui.h"
#include "inspector_fixture.h"
#include "tarvelo/renderer/models/texture_resolution.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace tarvelo::viewer {
namespace {

using testing::InspectorWorld;

// A unit box about the origin: centre 0, radius sqrt(3), box -1..1.
constexpr std::array<float, 10> kUnitBox = {0, 0, 0, 1.7320508f, -1, -1, -1, 1, 1, 1};

TEST(RayBoxHit, SlabsFromOutsideInsideAndAlongAFace) {
  struct Case {
    glm::vec3 origin, direction;
    glm::mat4 model;
    bool hit;
    float distance;
    bool inside;
  };
  const glm::mat4 one(1.0f);
  // The scale applies first, then the move: the box spans 8..12 in x and -2..2 in y and z. From z
  // = -10 the near face is 8 away in world units, where the distance in the model's own units
  // would be 4.
  const glm::mat4 moved_scaled = glm::scale(glm::translate(one, {10, 0, 0}), glm::vec3(2.0f));
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, one, true, 4.0f, false},             // the near face
      {{0, 0, 0}, {0, 0, 1}, one, true, 1.0f, true},               // from inside: the far face
      {{0, 0, 5}, {0, 0, 1}, one, false, 0, false},                // behind the ray
      {{0, 2, -5}, {0, 0, 1}, one, false, 0, false},               // parallel, outside the y slab
      {{0, 0.5f, -5}, {0, 0, 1}, one, true, 4.0f, false},          // parallel, inside the slab
      {{0, 0, -5}, {0, 1, 0}, one, false, 0, false},               // passes beside
      {{10, 0, -10}, {0, 0, 1}, moved_scaled, true, 8.0f, false},  // the face at z = -2 after the scale
  };
  for (const Case& c : cases) {
    const RayBoxHit hit = ray_box_hit(c.origin, c.direction, c.model, kUnitBox);
    EXPECT_EQ(hit.hit, c.hit) << c.origin.x << ' ' << c.origin.y << ' ' << c.origin.z;
    // For a miss only `hit` counts; the other two fields are not compared.
    if (!c.hit) continue;
    EXPECT_EQ(hit.inside, c.inside);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  }
  // The ray runs through the origin, where a box of zero size would lie, so the empty bounds
  // themselves have to rule out a hit.
  EXPECT_FALSE(ray_box_hit({0, 0, -5}, {0, 0, 1}, one, {}).hit) << "a model without geometry";
}

TEST(InspectorLabels, KindsLightsAndTrimming) {
  set_language(1);
  EXPECT_STREQ(world_object_kind_label(0), "object");
  EXPECT_STREQ(world_object_kind_label(10), "road traffic");
  // 10 is the last kind with a label; a number past it gives "?" instead of reading beyond the
  // labels.
  EXPECT_STREQ(world_object_kind_label(11), "?");
  EXPECT_EQ(light_material_label(-8), "FullBright");
  EXPECT_EQ(light_material_label(-5), "normal");
  // A light without a name is shown as its number, so an unusual value in a shape stays visible.
  EXPECT_EQ(light_material_label(-3), "-3");
  // Space, tab, vertical tab, form feed, return and newline all go from both ends, but the space
  // inside the name stays. Text of blanks alone ends up empty.
  EXPECT_EQ(trim_copy(" \t\v\f\r\n my mod \n"), "my mod");
  EXPECT_EQ(trim_copy(" \t"), "");
}

// The inspector is new for each test while the streamed world is shared, so what a test does to
// the world outlives it.
struct InspectorOnDemo : ::testing::Test {
  void SetUp() override { set_language(1); }
  void TearDown() override { set_language(0); }
  static InspectorWorld& world() {
    // Built at the first call and kept until the process ends. A test that reloads a shape with an
    // edit has to reload it with an empty one at its end, or later tests see the changed
    // materials.
    static InspectorWorld w;
    return w;
  }
  void choose(const renderer::LoadedObject& o) {
    // Cleared first, so that no train or car of an earlier choice remains. The object is named by
    // tile and UiD, not by pointer, which lets the same selection find it in another object list.
    inspector.selection = {};
    inspector.selection.kind = 1;
    inspector.selection.tile_x = o.world_tile_x;
    inspector.selection.tile_z = o.world_tile_z;
    inspector.selection.uid = static_cast<std::uint32_t>(o.uid);
  }
  const std::filesystem::path& home = testing::settings_home();  // before the inspector reads its setting
  Inspector inspector;
};

// A car's properties: an engine with a locomotive DLL names it in a row of its own, a car without
// one has no such row.
TEST_F(InspectorOnDemo, AnEngineWithALocomotiveDllNamesIt) {
  testing::DemoView demo;
  const std::uint64_t train = demo.place("Demo_Goods", 300.0);
  ASSERT_NE(train, 0u);
  std::vector<TrainView::Car>& cars = demo.view->units.back().cars;
  const auto engine = std::find_if(cars.begin(), cars.end(), [](const TrainView::Car& car) {
    return car.definition && car.definition->engine;
  });
  ASSERT_NE(engine, cars.end());
  // The car holds a pointer to its definition, so the test changes a copy and points the car at
  // it. The copy has to live until the last draw.
  formats::WagonDefinition with_dll = *engine->definition;
  with_dll.engine->library_module = "drive.dll";
  engine->definition = &with_dll;
  Inspector::Context context;
  context.trains = demo.train_view.get();
  inspector.open = true;
  inspector.selection = {};
  inspector.selection.kind = 2;
  inspector.selection.train = train;
  testing::HeadlessUi ui;
  // Draws one frame with the given car chosen and returns the text it produced.
  const auto shown = [&](std::uint64_t car) {
    inspector.selection.car = car;
    return ui.frame([&] { inspector.draw(context); });
  };
  // The car is named by its index in the unit, here the iterator's distance from the front.
  const std::string text = shown(std::uint64_t(engine - cars.begin()));
  EXPECT_NE(text.find("\n| DLL | drive.dll |\n"), std::string::npos) << text;
  set_language(0);
  EXPECT_NE(shown(std::uint64_t(engine - cars.begin())).find("\n| DLL | drive.dll |\n"), std::string::npos);
  // find_if gave the first engine, so if that is not at the front, car 0 is no engine. With the
  // engine in front, the car behind it is taken.
  const std::size_t wagon = engine == cars.begin() ? 1 : 0;
  EXPECT_EQ(shown(wagon).find("DLL"), std::string::npos);
}

TEST_F(InspectorOnDemo, ClickChoosesTheObjectSeenFromOutsideOverOneAroundTheCamera) {
  auto& w = world();
  const renderer::LoadedObject& station = w.object("DemoStation.s");
  const auto b = w.models.find(station.model_path)->bounds();
  // The bounds are in the model's space: their first three values are the centre, which the
  // transform carries into the world.
  const glm::vec3 centre(station.transform * glm::vec4(b[0], b[1], b[2], 1.0f));
  // The first column of the transform is the model's x axis. It is normalised so that the 30 below
  // are metres whatever the scale.
  const glm::vec3 axis_x = glm::normalize(glm::vec3(station.transform[0]));
  // From 30 m along the station's x axis, looking at it: the station is hit from outside.
  const glm::vec3 eye = centre + axis_x * 30.0f;
  inspector.choose_at(eye, -axis_x, w.context());
  ASSERT_EQ(inspector.selection.kind, 1);
  EXPECT_EQ(inspector.selection.uid, static_cast<std::uint32_t>(station.uid));
  // A choice made in the world also asks the tree to scroll to the object's row.
  EXPECT_TRUE(inspector.scroll_to_selection);

  // From inside the station looking out, a farther lamp post seen from outside wins.
  const renderer::LoadedObject& lamp = w.object("DemoLamppost.s");
  const glm::vec3 lamp_at(lamp.transform * glm::vec4(0, 2.5f, 0, 1));
  const glm::vec3 inside = centre;
  inspector.selection = {};
  // Both boxes are hit here, and the station's is the nearer by plain distance. A box around the
  // eye counts only when no other is hit from outside, or nothing could be picked from within a
  // large building.
  inspector.choose_at(inside, glm::normalize(lamp_at - inside), w.context());
  // Closer than 1 m the eye could stand in the post's own box, and then neither object would be
  // seen from outside.
  if (glm::length(lamp_at - inside) > 1.0f) {
    ASSERT_EQ(inspector.selection.kind, 1);
    EXPECT_EQ(inspector.selection.uid, static_cast<std::uint32_t>(lamp.uid)) << "the enclosing station lost";
  }
  // Looking away into the empty sky from inside: only the enclosing box is hit.
  inspector.selection = {};
  inspector.choose_at(inside, {0, 1, 0}, w.context());
  EXPECT_EQ(inspector.selection.uid, static_cast<std::uint32_t>(station.uid));
}

TEST_F(InspectorOnDemo, OutlineGoToAndReportOfTheChosenStation) {
  auto& w = world();
  const renderer::LoadedObject& station = w.object("DemoStation.s");
  choose(station);
  // The description also works while the panel is shut and says so, unlike the outline below.
  EXPECT_EQ(inspector.describe_pick(w.context()),
            "shut, object DemoStation.s (ROUTES/Demo/SHAPES/DemoStation.s), Static UiD " +
                std::to_string(station.uid) + ", 1 primitive states (0 FullBright)");
  std::vector<renderer::WorldLine> lines;
  inspector.outline_pick(w.context(), lines);
  EXPECT_TRUE(lines.empty()) << "closed: no outline";
  inspector.open = true;
  inspector.outline_pick(w.context(), lines);
  // One line for each of a box's twelve edges.
  ASSERT_EQ(lines.size(), 12u);
  const auto b = w.models.find(station.model_path)->bounds();
  const glm::vec3 low(station.transform * glm::vec4(b[4], b[5], b[6], 1));
  // The first edge starts at the low corner, values 4 to 6 of the bounds, and runs along the
  // model's x axis. Its length equals the box's width only because the station's transform does
  // not scale.
  EXPECT_NEAR(glm::distance(lines[0].from, low), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(lines[0].from, lines[0].to), b[7] - b[4], 1e-3f);
  EXPECT_EQ(lines[0].colour, (std::array<std::uint8_t, 4>{255, 224, 32, 255}));
  EXPECT_EQ(lines[0].width, 2.5f);

  Inspector::Context scaled = w.context();
  // A copied list, so that the scale and the swapped model path below do not touch the shared
  // world. The context keeps a pointer to it.
  std::vector<renderer::LoadedObject> objects = {station};
  // Scaled so that its radius reads 20 m: the eye is max(2, 20) × 1.6 + 4 = 36 m away.
  objects[0].transform = objects[0].transform * glm::scale(glm::mat4(1.0f), glm::vec3(20.0f / b[3]));
  scaled.world_objects = &objects;
  inspector.go_to(scaled);
  ASSERT_TRUE(inspector.camera_request.pending);
  EXPECT_NEAR(glm::distance(inspector.camera_request.eye, inspector.camera_request.target), 36.0f, 1e-3f);
  const glm::vec3 way = glm::normalize(inspector.camera_request.eye - inspector.camera_request.target);
  // The direction is compared apart from the distance: the eye always stands above the target by
  // the same share of the way.
  EXPECT_NEAR(way.y, 0.3624623f, 1e-5f);

  objects[0].model_path = *core::VirtualPath::parse("ROUTES/Demo/SHAPES/NotLoaded.s");
  inspector.go_to(scaled);
  // A model that is not loaded has no radius, so the lower limit of 2 m applies: 2 × 1.6 + 4 = 7.2
  // m.
  EXPECT_NEAR(glm::distance(inspector.camera_request.eye, inspector.camera_request.target), 7.2f, 1e-3f);
  // The selection is still set, but an empty context has no object for it, which reads the same as
  // no choice.
  EXPECT_EQ(inspector.describe_pick(Inspector::Context{}), "open, nothing chosen");
}

TEST_F(InspectorOnDemo, TheFilterIsTrimmedAndFindsLampPostsInAnyCase) {
  auto& w = world();
  testing::HeadlessUi ui;
  inspector.open = true;
  const std::string filter = " LAMPPOST ";
  // Leaves the buffer's last byte alone, as copy adds no terminator.
  filter.copy(inspector.filter.data(), inspector.filter.size() - 1);
  const std::string text = ui.frame([&] { inspector.draw(w.context()); });
  // The counts are of the matches, not of the loaded objects: 4 in one tile and 1 in the other
  // make 5, and the station is in neither.
  EXPECT_NE(text.find("World (5 objects)"), std::string::npos) << text;
  EXPECT_NE(text.find("Tile 0, 0 (4)"), std::string::npos) << text;
  EXPECT_NE(text.find("Tile 1, 0 (1)"), std::string::npos) << text;
  EXPECT_EQ(text.find("DemoStation"), std::string::npos) << text;
}

TEST_F(InspectorOnDemo, AFullBrightRowIsLitAsOrdinaryAndUndone) {
  auto& w = world();
  const renderer::LoadedObject& station = w.object("DemoStation.s");
  const core::VirtualPath& shape = station.model_path;
  auto rows = inspector.material_rows(w.context(), shape);
  ASSERT_EQ(rows.size(), 1u);
  const auto* model = w.models.find(shape);
  EXPECT_EQ(model->primitives()[0].image, "DemoStation.ace");
  EXPECT_EQ(rows[0].light, -5);
  EXPECT_FALSE(Inspector::row_editable(*model, rows[0])) << "nothing FullBright: a grey '-'";

  w.reload_with(shape, [](renderer::StreamedModelAsset& a) {
    for (auto& v : a.shape.vtx_states) v.light_material = -8;
    // One entry per primitive state, the light before overrides. The row needs it to tell an
    // edited state from one that was ordinary from the start.
    a.previous_light_materials.assign(a.shape.prim_states.size(), -8);
  });
  // The reload replaced the model, so the pointer and the rows from before it are fetched again.
  model = w.models.find(shape);
  rows = inspector.material_rows(w.context(), shape);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].light, -8);
  EXPECT_TRUE(Inspector::row_editable(*model, rows[0]));
  inspector.set_row_lit(w.context(), shape, rows[0], true);
  ASSERT_EQ(inspector.edits.size(), 1u);
  // The edit stores the image name in lower case, while the primitive keeps the shape's
  // "DemoStation.ace".
  EXPECT_EQ(inspector.edits[0].image, "demostation.ace");
  EXPECT_EQ(inspector.edits[0].light_material, -5);
  EXPECT_TRUE(inspector.not_saved);
  // The override is registered with the renderer for this file system before anything is saved to
  // disk.
  EXPECT_EQ(renderer::material_overrides_for(*w.demo.vfs, shape), inspector.edits) << "applied at once";
  rows = inspector.material_rows(w.context(), shape);
  EXPECT_EQ(rows[0].light, -5);
  // The row's light is now the edited one and the light in brackets the shape's own, so both stay
  // readable after the edit.
  EXPECT_EQ(light_material_label(rows[0].light) + " (" + light_material_label(-8) + ")",
            "normal (FullBright)");

  // Switching back removes the edit instead of storing one with -8, so a later save would have
  // nothing to write for this state.
  inspector.set_row_lit(w.context(), shape, rows[0], false);
  EXPECT_TRUE(inspector.edits.empty());
  EXPECT_TRUE(inspector.not_saved) << "until Save or Undo";
  inspector.undo(w.context(), shape);
  EXPECT_TRUE(inspector.material_rows(w.context(), shape).size() == 1);
  EXPECT_FALSE(inspector.not_saved);
  // An empty edit rebuilds the shape from its file for the tests that share this world.
  w.reload_with(shape, [](renderer::StreamedModelAsset&) {});
}

TEST_F(InspectorOnDemo, RowsJoinIndicesOfOneMaterialAndShowTheirRange) {
  auto& w = world();
  const core::VirtualPath shape = w.object("DemoShed.s").model_path;
  // Ten states: 4, 7 and 9 share one FullBright material, the rest another.
  w.reload_with(shape, [](renderer::StreamedModelAsset& a) {
    auto& s = a.shape;
    const auto state = s.prim_states.at(0);
    s.prim_states.assign(10, state);
    s.vtx_states.resize(2, s.vtx_states.at(0));
    s.vtx_states[0].light_material = -5;
    s.vtx_states[1].light_material = -8;
    a.previous_light_materials.assign(10, -5);
    // The material and the earlier light are changed together, because rows are joined by both.
    for (const int i : {4, 7, 9}) s.prim_states[i].vtx_state = 1, a.previous_light_materials[i] = -8;
  });
  testing::HeadlessUi ui;
  const std::string text = ui.frame([&] { inspector.draw_materials(w.context(), shape); });
  // The text is the number of states, then the lowest and highest index. The range may have gaps
  // and overlap another: 4, 7 and 9 give "3 (4..9)", and the other seven, 0 to 3, 5, 6 and 8, give
  // "7 (0..8)".
  EXPECT_NE(text.find("3 (4..9)"), std::string::npos) << text;
  EXPECT_NE(text.find("7 (0..8)"), std::string::npos) << text;
  const auto rows = inspector.material_rows(w.context(), shape);
  ASSERT_EQ(rows.size(), 2u);
  inspector.set_row_lit(w.context(), shape, rows[1], true);
  // One click on the joined row makes an edit for each of its three states.
  EXPECT_EQ(inspector.edits.size(), 3u);
  // All ten states are now lit with -5, but three of them were -8 before. Joined into one row,
  // they could no longer be switched back on their own.
  EXPECT_EQ(inspector.material_rows(w.context(), shape).size(), 2u) << "their own lights still differ";
  inspector.undo(w.context(), shape);
  w.reload_with(shape, [](renderer::StreamedModelAsset&) {});
}

}  // namespace
}  // namespace tarvelo::viewer
