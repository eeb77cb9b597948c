#pragma once
// Rolling stock and lines written in code for the train tests: wagons and engines with the
// values a test needs, straight lines (level or on a grade) and a controller that pulls with a
// fixed force.

#include "network_builder.h"
#include "tarvelo/simulation/trains/locomotive_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tarvelo::simulation::testing {

// A freight wagon on automatic couplings without friction, brakes released.
inline formats::WagonDefinition make_wagon(float mass = 40000, float length = 10) {
  formats::WagonDefinition w;
  w.name = "wagon";
  w.type = formats::WagonType::freight;
  w.width = 3;
  w.length = length;
  w.mass = mass;
  w.wheel_radius = 0.46f;
  w.num_wheels = 4;
  formats::Coupling c;
  c.stiffness = {1e6f, 5e6f};
  c.damping = {1e6f, 1e6f};
  c.break_force = {1e7f, 1e7f};
  c.r0 = {0.1f, 0.3f};
  c.velocity = 0.1f;
  w.couplings = {c, c};
  w.friction = {0, 1, 0, 0, 0};
  w.brakes.system = formats::BrakeEquipment::air_single_pipe;
  w.brakes.max_hand_brake_force = mass * 2;
  w.brakes.max_brake_force = mass * 5;
  w.brakes.triple_valve_ratio = 2.5f;
  w.brakes.max_release_rate = 0.13f;
  w.brakes.max_application_rate = 0.2f;
  w.brakes.max_aux_charging_rate = 0.12f;
  w.brakes.cylinder_pressure_for_max_force = 4.36f;
  return w;
}

inline formats::WagonDefinition make_engine(float mass = 60000, float length = 12) {
  formats::WagonDefinition w = make_wagon(mass, length);
  w.name = "engine";
  w.type = formats::WagonType::engine;
  w.engine.emplace();
  w.engine->type = 1;
  w.engine->max_power = 900000;
  w.engine->max_force = 180000;
  w.engine->max_velocity = 22.2f;
  w.engine->main_reservoir_volume = 0.8f;
  return w;
}

inline std::vector<Train::CarSpec> specs(std::initializer_list<const formats::WagonDefinition*> wagons) {
  std::vector<Train::CarSpec> out;
  for (const auto* w : wagons) out.push_back({w, 0, 0, {}});
  return out;
}

inline std::vector<Train::CarSpec> specs(const formats::WagonDefinition& wagon, size_t count) {
  return std::vector<Train::CarSpec>(count, Train::CarSpec{&wagon, 0, 0, {}});
}

// End 1 - node 2 of `sections` x 100 m, falling ahead by `slope` radians - end 3.
inline std::unique_ptr<TrackNetwork> straight_line(uint32_t sections, float slope = 0) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, std::vector<uint32_t>(sections, 1), {at_end(1), at_start(3)}, 0, 0, 0, 0, 0, slope);
  b.end_node(3, {at_end(2)});
  return b.build();
}

// Gives the same outputs every step: a fixed force in the car's own direction, a fixed flow on
// the pipe.
class FixedOutputs : public LocomotiveController {
 public:
  explicit FixedOutputs(const ControllerOutputs& outputs) : outputs_(outputs) {}
  void update(float, const LocomotiveInputs&, ControllerOutputs& out) override { out = outputs_; }

 private:
  ControllerOutputs outputs_;
};

inline std::unique_ptr<LocomotiveController> fixed_force(float force) {
  ControllerOutputs out;
  out.force = force;
  return std::make_unique<FixedOutputs>(out);
}

inline std::unique_ptr<LocomotiveController> fixed_pipe_flow(float flow) {
  ControllerOutputs out;
  out.pipe_flow = flow;
  return std::make_unique<FixedOutputs>(out);
}

}  // namespace tarvelo::simulation::testing
