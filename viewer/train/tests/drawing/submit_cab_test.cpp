// The cab the player is in, through a recording sink with a cab view made by hand: where the cab
// is drawn, what the frame keeps of it (its matrix and the shadow focus), when the car's body is
// drawn with it, the cabs of neighbours seen through passage doors, and cab points in the world.
#include <glm/gtc/matrix_transform.hpp>

#include "../frame/frame_fixture.h"
#include "../pose/glm_match.h"
#include "recording_sink.h"
#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"

namespace tarvelo::viewer {
namespace {

using testing::Drawn;
using testing::RecordingSink;

std::unique_ptr<CabView> made_cab(const char* path, bool faces_rear) {
  auto cab = std::make_unique<CabView>();
  cab->path = *core::VirtualPath::parse(path);
  cab->faces_rear = faces_rear;
  cab->bound = true;
  return cab;
}

// The same as the driven car's cab.
CabView* ready_cab(TrainModel& view, const char* path, bool faces_rear) {
  view.cabs.set_driven_for_tests(made_cab(path, faces_rear));
  return view.cabs.driven();
}

struct CabFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
    v.frame(static_cast<float>(kStepSeconds));
    view().cabs.set_driven_car_for_tests(0);
    cab = ready_cab(view(), "TRAINS/TRAINSET/TEST/CAB/cab.s", true);
    view().engineer.state_for_tests().mode = kEngineerStanding;
  }
  TrainModel& view() { return *v.view; }
  // Car k without its body motion, as the cab car is drawn, and its cab in the world.
  glm::mat4 placement(std::size_t k) { return view().car_pose(view().player_unit(), k, false).model; }
  glm::mat4 cab_frame() { return placement(0) * cab->orientation(); }
  const core::VirtualPath& body(std::size_t k) { return view().player_unit().cars[k].shape_path; }
  // The instances of car k's body: cars may share a shape, not a place.
  std::vector<Drawn> bodies_of(const RecordingSink& sink, std::size_t k) {
    std::vector<Drawn> out;
    for (const Drawn& d : sink.of(body(k)))
      if (glm::length(glm::vec3(d.placement[3]) - glm::vec3(placement(k)[3])) < 1.0f) out.push_back(d);
    return out;
  }

  testing::FrameView v;
  CabView* cab = nullptr;
};

TEST_F(CabFixture, WithoutAReadyLoadedCabTheCarIsDrawnUnculledAsAnyCar) {
  renderer::FrustumPlanes nowhere;
  nowhere.fill(glm::vec4(0.0f, 1.0f, 0.0f, -1.0e6f));
  TrainDrawView culled;
  culled.frustum = &nowhere;
  struct Case {
    const char* name;
    bool has_cab, bound, cab_loaded;
  } cases[] = {{"no cab view", false, true, true},
               {"not bound", true, false, true},
               {"cab not loaded", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cab = ready_cab(view(), "TRAINS/TRAINSET/TEST/CAB/cab.s", true);
    cab->bound = c.bound;
    if (!c.has_cab) view().cabs.set_driven_for_tests(nullptr);
    RecordingSink sink(5.0f);
    if (!c.cab_loaded) sink.missing.insert(cab->path.key);
    view().submit_to(sink, culled);
    ASSERT_EQ(sink.drawn.size(), 1u);  // every other car lies outside the view
    EXPECT_EQ(sink.drawn[0].path, body(0).text);
    EXPECT_FALSE(sink.drawn[0].shadow_only);
    EXPECT_FALSE(view().drawing.cab_matrix());
    EXPECT_FALSE(view().drawing.shadow_focus());
  }
}

TEST_F(CabFixture, TheCabIsDrawnAtThePlacementTimesItsOrientationAndHidesTheBody) {
  RecordingSink sink(5.0f);
  sink.bounds[cab->path.key] = {0.0f, 1.5f, 2.0f, 8.0f};
  view().submit_to(sink, TrainDrawView{});
  const std::vector<Drawn> cabs = sink.of(cab->path);
  ASSERT_EQ(cabs.size(), 1u);
  EXPECT_TRUE(cabs[0].with_parts);
  EXPECT_TRUE(cabs[0].late);
  EXPECT_TRUE(testing::near(cabs[0].placement, cab_frame(), 1e-4f));
  ASSERT_TRUE(view().drawing.cab_matrix());
  EXPECT_TRUE(testing::near(*view().drawing.cab_matrix(), cab_frame(), 1e-4f));
  // The cab turned round faces the car's rear: its forward axis is the car's backward one.
  EXPECT_TRUE(testing::near(view().drawing.shadow_focus()->axis, -glm::vec3(placement(0)[2]), 1e-4f));
  EXPECT_TRUE(testing::near(view().drawing.shadow_focus()->centre,
                            glm::vec3(cab_frame() * glm::vec4(0.0f, 1.5f, 2.0f, 1.0f)), 1e-3f));
  EXPECT_TRUE(bodies_of(sink, 0).empty());
  EXPECT_EQ(bodies_of(sink, 1).size(), 1u);  // the other cars as ever
}

TEST_F(CabFixture, TheStandingFocusTakesTheCabsRadiusWithinLimits) {
  struct Case {
    float radius, focus;
  } cases[] = {{2.0f, 4.5f}, {10.0f, 10.0f}, {30.0f, 16.0f}};
  for (const Case& c : cases) {
    RecordingSink sink(5.0f);
    sink.bounds[cab->path.key] = {0.0f, 0.0f, 0.0f, c.radius};
    view().submit_to(sink, TrainDrawView{});
    ASSERT_TRUE(view().drawing.shadow_focus());
    EXPECT_FLOAT_EQ(view().drawing.shadow_focus()->radius, c.focus) << c.radius;
  }
}

TEST_F(CabFixture, TheBodyIsDrawnWithTheCabOnlyWhenTheCabShowsIt) {
  ViewCar& car = view().player_unit().cars[0];
  car.freight_loads.resize(1);
  car.freight_shapes = {*core::VirtualPath::parse("TRAINS/TRAINSET/TEST/load.s")};
  formats::WagonDefinition shown = *car.definition;
  shown.engine.emplace().keep_exterior_in_cabin = 1;
  formats::WagonDefinition hidden = shown;
  hidden.engine->keep_exterior_in_cabin = 0;
  struct Case {
    const char* name;
    const formats::WagonDefinition* definition;
    bool head_out, drawn;
  } cases[] = {{"cabin hides it", &hidden, false, false},
               {"cabin shows it", &shown, false, true},
               {"head out of a window", &hidden, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    car.definition = c.definition;
    view().engineer.state_for_tests().head_out = c.head_out;
    RecordingSink sink(5.0f);
    view().submit_to(sink, TrainDrawView{});
    EXPECT_EQ(sink.of(cab->path).size(), 1u);
    const std::vector<Drawn> bodies = bodies_of(sink, 0);
    ASSERT_EQ(bodies.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_TRUE(testing::near(bodies[0].placement, placement(0), 1e-4f));  // no sway
    }
    EXPECT_EQ(sink.of(car.freight_shapes[0]).size(), c.drawn ? 1u : 0u);
  }
}

TEST_F(CabFixture, TheSeatedFocusFollowsTheHeadOnlyPastAMetreAndStartsAfreshInAnotherCab) {
  view().engineer.sit(0);
  const auto focus_for_eye = [&](const glm::vec3& in_cab) {
    TrainDrawView draw;
    draw.eye = glm::vec3(cab_frame() * glm::vec4(in_cab, 1.0f));
    RecordingSink sink(5.0f);
    view().submit_to(sink, draw);
    EXPECT_FLOAT_EQ(view().drawing.shadow_focus()->radius, 4.5f);
    // Back into the cab's frame, to compare with the eyes given.
    return glm::vec3(glm::inverse(cab_frame()) * glm::vec4(view().drawing.shadow_focus()->centre, 1.0f));
  };
  const glm::vec3 seat(0.4f, 2.6f, 3.0f);
  EXPECT_TRUE(testing::near(focus_for_eye(seat), seat, 1e-3f));
  EXPECT_TRUE(testing::near(focus_for_eye(seat + glm::vec3(0.6f, 0.0f, 0.5f)), seat, 1e-3f));
  const glm::vec3 leaned = seat + glm::vec3(0.0f, 0.0f, 1.2f);
  EXPECT_TRUE(testing::near(focus_for_eye(leaned), leaned, 1e-3f));

  // Another cab view in the car: its focus starts from the eye, however near.
  std::unique_ptr<CabView> first = view().cabs.take_driven_for_tests();
  cab = ready_cab(view(), "TRAINS/TRAINSET/TEST/CAB/cab.s", true);
  const glm::vec3 nudged = leaned + glm::vec3(0.3f, 0.0f, 0.0f);
  EXPECT_TRUE(testing::near(focus_for_eye(nudged), nudged, 1e-3f));
}

// The engineer stays seated while a capture or a free look flies the camera out: from there the
// cab car is its outside, swaying and culled as any car, and no cab is drawn.
TEST_F(CabFixture, ACameraFlownOutOfTheCabSeesTheCabCarsOutside) {
  v.frame(static_cast<float>(kStepSeconds));  // the engineer's update puts the camera at his eye
  ASSERT_TRUE(view().is_in_cab());
  const glm::vec3 eye = v.camera.eye();
  struct Case {
    const char* name;
    glm::vec3 eye;
    bool cab;
  } cases[] = {{"the cab's camera", eye, true},
               {"the head swayed a little", eye + glm::vec3(0.05f, 0.03f, 0.0f), true},
               {"beside the line", eye + glm::vec3(14.0f, 2.0f, 6.0f), false},
               {"two metres off", eye + glm::vec3(0.0f, 0.0f, 2.0f), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainDrawView draw;
    draw.eye = c.eye;
    RecordingSink sink(5.0f);
    view().submit_to(sink, draw);
    EXPECT_EQ(sink.of(cab->path).size(), c.cab ? 1u : 0u);
    EXPECT_EQ(bodies_of(sink, 0).size(), c.cab ? 0u : 1u);
    EXPECT_EQ(view().drawing.cab_matrix().has_value(), c.cab);
  }
  // Out of the cab on foot, the camera at his eye is no cab's either.
  view().engineer.place_outside(glm::vec3(0.0f));
  v.frame(static_cast<float>(kStepSeconds));
  TrainDrawView draw;
  draw.eye = v.camera.eye();
  RecordingSink sink(5.0f);
  view().submit_to(sink, draw);
  EXPECT_TRUE(sink.of(cab->path).empty());
}

// Driven by the keyboard, the cab's throttle and brake handle stand where the keys put them,
// over their whole travel whatever their number of states; every other switch keeps its
// initial state, a key its 0.
TEST_F(CabFixture, TheKeyboardsHandlesStandOnTheSwitchesMarkedForThem) {
  const auto a_switch = [](std::int32_t id, std::int32_t states, std::int32_t initial, std::uint32_t flags) {
    formats::InteriorDetails::Switch s;
    s.id = id, s.state_count = states, s.initial_state = initial, s.flags = flags;
    return s;
  };
  cab->interior.switches = {a_switch(1, 3, 1, formats::esd_flag_throttle),
                            a_switch(4, 7, 1, formats::esd_flag_train_brake), a_switch(2, 3, 2, 0),
                            a_switch(3, 3, 0, formats::esd_flag_key)};
  ASSERT_TRUE(view().keyboard.handles());
  simulation::DriverHandles& h = *view().keyboard.handles_for_tests();
  h.notch_count = 10;
  struct Case {
    std::uint32_t notch;
    std::uint8_t valve;
    float throttle, brake;
  } cases[] = {{0, 1, 0.0f, 1.0f}, {5, 3, 1.0f, 3.0f}, {10, 6, 2.0f, 6.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notch);
    h.notch = c.notch;
    h.valve_position = c.valve;
    const CabReadings* record = view().drawing.keyboard_cab_record(view(), *cab, 0, 0);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->controls.size(), 5u);
    EXPECT_FLOAT_EQ(record->controls[1].position, c.throttle);
    EXPECT_EQ(record->controls[1].settled, std::lround(c.throttle));
    EXPECT_FLOAT_EQ(record->controls[4].position, c.brake);
    EXPECT_FLOAT_EQ(record->controls[2].position, 2.0f);
    EXPECT_EQ(record->controls[2].settled, 2);
    EXPECT_EQ(record->controls[3].settled, 0);
  }
  // A DLL's cab or another car's is none of the keyboard's.
  EXPECT_FALSE(view().drawing.keyboard_cab_record(view(), *cab, 1, 0));
}

// The keyboard's cab reads the train's speed, whichever way it runs, on its speedometer and no
// other gauge, and the handles where the keys put them; the drawn cab shows the same.
TEST_F(CabFixture, TheKeyboardCabReadsTheTrainsSpeedAndHandlesIntoItsDrawing) {
  const auto a_gauge = [](std::int32_t id, std::uint32_t flags) {
    formats::InteriorDetails::Display d;
    d.id = id, d.kind = 1, d.initial_state = 1, d.flags = flags, d.value_range = {0, 100, 0, 0};
    return d;
  };
  cab->interior.displays = {a_gauge(3, formats::esd_flag_speedometer), a_gauge(1, 0)};
  cab->display_parts = {{20, 10.0f}, {21, 10.0f}};
  formats::InteriorDetails::Switch throttle, brake;
  throttle.id = 0, throttle.state_count = 5, throttle.flags = formats::esd_flag_throttle;
  brake.id = 2, brake.state_count = 7, brake.flags = formats::esd_flag_train_brake;
  cab->interior.switches = {throttle, brake};
  cab->switch_parts = {{30, 8.0f}, {31, 12.0f}};
  ASSERT_TRUE(view().keyboard.handles());
  simulation::DriverHandles& h = *view().keyboard.handles_for_tests();
  h.notch_count = 8;
  h.notch = 4;
  h.valve_position = 3;
  simulation::Train& train = *view().player_unit().train;
  train.add_speed(-12.5f - static_cast<float>(first_car_speed(train)));  // 45 km/h, backwards

  const CabReadings* readings = view().drawing.keyboard_cab_record(view(), *cab, 0, 7);
  ASSERT_TRUE(readings);
  ASSERT_EQ(readings->displays.size(), 4u);
  EXPECT_FLOAT_EQ(readings->displays[3].value, 45.0f);
  EXPECT_FLOAT_EQ(readings->displays[1].value, 0.0f);
  EXPECT_EQ(readings->displays[3].state, 1);
  EXPECT_EQ(readings->displays[1].state, 1);
  ASSERT_TRUE(view().drawing.speedometer_kmh());
  EXPECT_FLOAT_EQ(*view().drawing.speedometer_kmh(), 45.0f);
  ASSERT_EQ(readings->controls.size(), 3u);
  EXPECT_FLOAT_EQ(readings->controls[0].position, 2.0f);  // notch 4 of 8 over states 0 .. 4
  EXPECT_FLOAT_EQ(readings->controls[2].position, 3.0f);  // valve position 3 of 6 over 0 .. 6
  EXPECT_FALSE(readings->signal_valid);
  EXPECT_EQ(readings->signal_aspect, 7);
  EXPECT_FALSE(readings->screens);
  EXPECT_FALSE(readings->texture_changes);

  RecordingSink sink(5.0f);
  view().submit_to(sink, TrainDrawView{});
  const std::vector<Drawn> drawn = sink.of(cab->path);
  ASSERT_EQ(drawn.size(), 1u);
  const auto frame_of = [&](std::int32_t part) {
    for (const renderer::PartOverride& o : drawn[0].parts)
      if (o.part == part) return o.frame;
    return -2.0f;
  };
  EXPECT_FLOAT_EQ(frame_of(20), 4.5f);  // 45 of 0 .. 100 over 10 frames
  EXPECT_FLOAT_EQ(frame_of(21), 0.0f);
  EXPECT_FLOAT_EQ(frame_of(30), 4.0f);  // half way along both handles
  EXPECT_FLOAT_EQ(frame_of(31), 6.0f);
}

TEST_F(CabFixture, TheFramesCabRecordsAreEmptyOnceTheCabIsNotDrawn) {
  RecordingSink drawn(5.0f);
  view().submit_to(drawn, TrainDrawView{});
  ASSERT_TRUE(view().drawing.cab_matrix() && view().drawing.shadow_focus());
  view().drawing.add_screens_for_tests(1);
  view().engineer.place_outside(glm::vec3(0.0f));
  RecordingSink after(5.0f);
  view().submit_to(after, TrainDrawView{});
  EXPECT_FALSE(view().drawing.cab_matrix());
  EXPECT_FALSE(view().drawing.shadow_focus());
  EXPECT_TRUE(view().drawing.screens().empty());
  EXPECT_TRUE(view().drawing.screen_areas().empty());
  EXPECT_TRUE(after.of(cab->path).empty());
}

TEST_F(CabFixture, NeighboursSeenThroughPassageDoorsAreMarkedWithTheirOpening) {
  // The engineer's car 0 sees car 1 through opening 1; car 1 has a cab of its own.
  view().door_views.set_for_tests({{1, 1}}, std::vector<DoorView>(2), {});
  view().player_unit().cars[0].details.doors = {{.node = 40, .last_frame = 2.0f}, {.node = 41}};
  CabView* neighbour =
      view().cabs.keep(view().player_unit().cars[1].id, made_cab("TRAINS/TRAINSET/TEST/CAB/next.s", false));
  RecordingSink sink(5.0f);
  view().submit_to(sink, TrainDrawView{});

  // The engineer's own body, only for the doorway: its doors open.
  const std::vector<Drawn> own = bodies_of(sink, 0);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].mark, 1 + 9);
  ASSERT_EQ(own[0].parts.size(), 1u);
  EXPECT_EQ(own[0].parts[0].part, 40);
  EXPECT_FLOAT_EQ(own[0].parts[0].frame, 2.0f);

  const std::vector<Drawn> next_body = bodies_of(sink, 1);
  ASSERT_EQ(next_body.size(), 1u);
  EXPECT_EQ(next_body[0].mark, ~1);
  const std::vector<Drawn> next_cab = sink.of(neighbour->path);
  ASSERT_EQ(next_cab.size(), 1u);
  EXPECT_EQ(next_cab[0].mark, 1 + 1);
  EXPECT_TRUE(testing::near(next_cab[0].placement,
                            view().car_pose(view().player_unit(), 1, true).model * neighbour->orientation(),
                            1e-4f));

  // A neighbour whose cab is not ready is drawn as a plain body.
  neighbour->bound = false;
  RecordingSink unready(5.0f);
  view().submit_to(unready, TrainDrawView{});
  EXPECT_EQ(bodies_of(unready, 1).at(0).mark, 0);
  EXPECT_TRUE(unready.of(neighbour->path).empty());
}

TEST_F(CabFixture, CabPointsReachTheWorldOnlyFromInsideTheViewedCab) {
  const glm::vec3 point(0.5f, 2.0f, -1.0f);
  const glm::vec3 expected = glm::vec3(cab_frame() * glm::vec4(point, 1.0f));
  struct Case {
    const char* name;
    EngineerMode mode;
    std::uint8_t car_view;
    bool has_cab, in_world;
  } cases[] = {{"standing", kEngineerStanding, 0, true, true},
               {"seated", kEngineerSeated, 0, true, true},
               {"from the first car", kEngineerSeated, 1, true, false},
               {"on foot", kEngineerOnGround, 0, true, false},
               {"no cab view", kEngineerSeated, 0, false, false}};
  std::unique_ptr<CabView> kept = view().cabs.take_driven_for_tests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view().engineer.state_for_tests().mode = c.mode;
    view().car_views.set_for_tests(c.car_view);
    if (c.has_cab) view().cabs.set_driven_for_tests(std::move(kept));
    const std::optional<glm::vec3> world = view().cab_point_to_world(point);
    ASSERT_EQ(world.has_value(), c.in_world);
    if (world) {
      EXPECT_TRUE(testing::near(*world, expected, 1e-3f));
    }
    if (view().cabs.driven()) kept = view().cabs.take_driven_for_tests();
  }

  // The drawing's matrix of the frame, when it holds one, wins over the car's pose.
  view().cabs.set_driven_for_tests(std::move(kept));
  view().engineer.state_for_tests().mode = kEngineerSeated;
  view().car_views.set_for_tests(0);
  view().drawing.place_cab_for_tests(glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(testing::near(*view().cab_point_to_world(point), point + glm::vec3(10.0f, 0.0f, 0.0f), 1e-4f));
}

// The route scene reads the drawn cab's screens as the view's drawing left them, in the world:
// a lit batch blended, each on its screen's area, its colour bytes those of the ABGR word.
TEST(SceneTrainsScreens, TheSceneGetsTheDrawnCabsScreensUnchanged) {
  testing::FrameView v;  // for its models and camera; the scene's trains hold a view of their own
  const std::unique_ptr<SceneTrains> trains = make_scene_trains(v.vfs, v.folder, {}, v.network.get());
  TrainModel& view = *train_model_of(*trains);
  ASSERT_EQ(view.place_consist("Demo_Goods", {2, 300, true}, kRoleDriven), "");
  v.models.update(1);
  trains->update({}, v.camera, static_cast<float>(kStepSeconds), v.models, nullptr);
  view.cabs.set_driven_car_for_tests(0);
  view.engineer.state_for_tests().mode = kEngineerStanding;
  CabView* cab = ready_cab(view, "TRAINS/TRAINSET/TEST/CAB/cab.s", true);

  // Two screens, the second 2 m to the side: a tinted lit image, then a plain one.
  const auto display = [](std::int32_t id, float x, formats::InteriorDetails::Control image) {
    formats::InteriorDetails::Display d;
    d.id = id;
    d.kind = 3;
    d.initial_state = 1;
    d.screen.has_screen = true;
    d.screen.top_left = {x, 2, 4};
    d.screen.top_right = {x + 0.4f, 2, 4};
    d.screen.bottom_right = {x + 0.4f, 1.7f, 4};
    image.area = {0, 0, 1, 1};
    image.uv = {0, 0, 1, 1};
    image.textures = {"screen.ace"};
    d.screen.controls.push_back(std::move(image));
    return d;
  };
  formats::InteriorDetails::Control tinted, plain;
  tinted.flags = 0x100;
  tinted.subcolour = 0xFF112233;
  tinted.shader = 3;
  cab->interior.displays = {display(1, 0, tinted), display(2, 2, plain)};
  cab->screens = std::make_unique<CabView::Screens>(cab->interior, cab->path);

  RecordingSink sink(5.0f);
  view.submit_to(sink, TrainDrawView{});
  const glm::mat4 frame = view.car_pose(view.player_unit(), 0, false).model * cab->orientation();
  const auto world = [&](const std::array<float, 3>& p) {
    return glm::vec3(frame * glm::vec4(p[0], p[1], p[2], 1.0f));
  };
  const std::vector<CabScreen>& screens = trains->cab_screens();
  const std::vector<CabScreenArea>& areas = trains->cab_screen_areas();
  EXPECT_EQ(&screens, &view.drawing.screens());  // the view's own list, not a copy
  ASSERT_EQ(screens.size(), 2u);
  ASSERT_EQ(areas.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& corners = cab->interior.displays[i].screen;
    EXPECT_EQ(screens[i].texture.text, "TRAINS/TRAINSET/TEST/CAB/screen.ace");
    EXPECT_EQ(screens[i].blended, i == 0);
    EXPECT_EQ(screens[i].area, i);
    EXPECT_TRUE(testing::near(areas[i][0], world(corners.top_left), 1e-4f));
    EXPECT_TRUE(testing::near(areas[i][1], world(corners.top_right), 1e-4f));
    EXPECT_TRUE(testing::near(areas[i][2], world(corners.bottom_right), 1e-4f));
    ASSERT_EQ(screens[i].vertices.size(), 6u);
    // The first corner is the screen's (0, 0): its top left.
    const renderer::ScreenVertex& first = screens[i].vertices[0];
    EXPECT_TRUE(testing::near(first.position, world(corners.top_left), 1e-4f));
    EXPECT_EQ(first.local, glm::vec2(0, 0));
    EXPECT_EQ(screens[i].vertices[2].local, glm::vec2(1, 1));
    EXPECT_TRUE(testing::near(screens[i].vertices[2].position, world(corners.bottom_right), 1e-4f));
  }
  // 0xFF112233 as ARGB is the ABGR word 0xFF332211: bytes R, G, B, A.
  EXPECT_EQ(screens[0].vertices[0].colour, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0xFF}));
  EXPECT_EQ(screens[1].vertices[0].colour, (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// The scene hands the cab's focus to the shadow fitting with the cab's axis, along which the
// cab's shadow map is laid.
TEST(SceneTrainsFocus, TheScenesCabFocusCarriesTheCabsAxis) {
  testing::FrameView v;
  const std::unique_ptr<SceneTrains> trains = make_scene_trains(v.vfs, v.folder, {}, v.network.get());
  TrainModel& view = *train_model_of(*trains);
  ASSERT_EQ(view.place_consist("Demo_Goods", {2, 300, true}, kRoleDriven), "");
  v.models.update(1);
  trains->update({}, v.camera, static_cast<float>(kStepSeconds), v.models, nullptr);
  EXPECT_EQ(trains->cab_shadow_focus(), std::nullopt) << "no cab drawn";
  view.cabs.set_driven_car_for_tests(0);
  view.engineer.state_for_tests().mode = kEngineerStanding;
  CabView* cab = ready_cab(view, "TRAINS/TRAINSET/TEST/CAB/cab.s", true);
  RecordingSink sink(5.0f);
  sink.bounds[cab->path.key] = {0.0f, 1.5f, 2.0f, 8.0f};
  view.submit_to(sink, TrainDrawView{});
  ASSERT_TRUE(view.drawing.shadow_focus());
  const std::optional<FocusSphere> focus = trains->cab_shadow_focus();
  ASSERT_TRUE(focus);
  const glm::vec3 backward = -glm::vec3(view.car_pose(view.player_unit(), 0, false).model[2]);
  EXPECT_GT(glm::length(backward), 0.5f);
  EXPECT_TRUE(testing::near(focus->axis, backward, 1e-4f)) << "the cab faces the car's rear";
  EXPECT_TRUE(testing::near(focus->centre, view.drawing.shadow_focus()->centre, 1e-6f));
  EXPECT_EQ(focus->radius, view.drawing.shadow_focus()->radius);
}

}  // namespace
}  // namespace tarvelo::viewer
