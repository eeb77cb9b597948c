#pragma once
// A demo train whose engine the test makes electric, with a pantograph animation of its own:
// the definitions live in the view's store, so a test changes them in place.

#include <algorithm>

#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {

struct ElectricTrain : DemoView {
  // Any role but driven goes to a second train: the first one placed is the player's.
  explicit ElectricTrain(std::uint8_t role = kRoleAi) {
    if (role != kRoleDriven) {
      EXPECT_NE(place("Demo_Light", 150, kRoleDriven), 0u);
    }
    EXPECT_NE(place("Demo_Goods", 300, role), 0u);
    unit().train->set_asleep(false);
  }
  TrainModel::Unit& unit() { return view->units.back(); }
  TrainModel::Car& engine() { return unit().cars[0]; }
  // The engine's own definition, to change.
  formats::WagonDefinition& definition() {
    for (auto& d : view->consists.definitions_for_tests())
      if (d.get() == engine().definition) return *d;
    ADD_FAILURE() << "the engine's definition is not in the store";
    return *view->consists.definitions_for_tests().front();
  }
  formats::EngineDefinition& engine_file() { return *definition().engine; }
  void make_electric() { engine_file().type = 0; }
  // Pantographs 1 (rear) and 2 (front) with an animation of `frames` frames.
  void give_pantographs(std::int32_t frames) {
    CarShapeDetails& d = engine().details;
    d.pantographs = {{10, 1}, {11, 2}};
    d.pantograph_positions = {-3.0f, 3.0f, 0.0f, 0.0f};
    d.pantograph_frames = frames;
  }
};

}  // namespace tarvelo::viewer::testing
