// --train FILE: a train of cars described line by line, run by the train step with the realistic
// air model on a straight, level line, one line of car values a step.
#include "probe_train.h"

#include "probe_fields.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/tools/sim_probe.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace tarvelo::tools {
namespace {

using namespace simulation::car_flags;

// The line is 40 * 100 = 4000 m long, and place() puts the train at its middle from this same
// number.
constexpr uint32_t kSections = 40;  // of 100 m: the train starts 2 km from either end
// The limit holds for a single steps line; the step count may go past it over several such lines.
constexpr uint64_t kMostSteps = 1000000;

// End 1 - node 2 of 40 straight sections of 100 m - end 3.
std::unique_ptr<simulation::TrackNetwork> straight_line() {
  // The builder makes its one section shape in memory, so no route or section file is read.
  formats::TrackSections sections;
  formats::TrackSection& s = sections.sections[1];
  s.id = 1;
  s.length = 100;
  formats::TrackDatabase db;
  // Nodes are numbered from 1, so three of them need four entries and entry 0 stays at its
  // defaults.
  db.nodes.resize(4);
  for (uint32_t i = 1; i < 4; ++i) db.nodes[i].index = i;
  db.nodes[1].pins = {{2, 1}};
  db.nodes[3].pins = {{2, 0}};
  formats::TrackNode& line = db.nodes[2];
  line.kind = formats::kTrackVectorNode;
  line.pins = {{1, 0}, {3, 1}};
  for (uint32_t k = 0; k < kSections; ++k) {
    formats::TrackVectorSection v;
    v.section = v.shape = 1;
    // Each section starts where the one before it ends: k = 0 at z = 0, k = 39 at z = 3900, and
    // the line ends at 4000.
    v.z = 100.0f * static_cast<float>(k);
    line.sections.push_back(v);
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}

// Holds the run in two phases. Car, rails and limit lines fill types_ and settings_; place() then
// builds the network and the train from them. The methods after place() use train_ without testing
// it, so they may only be called once place() has returned true.
class TrainRun {
 public:
  bool add_car(const ProbeArgs& a, bool engine) {
    const auto mass = a.number(1), length = a.number(2), force = a.number(3);
    const auto volume = engine ? a.number(4) : std::optional<double>(0);
    if (a.size() != (engine ? 5u : 4u) || !mass || !length || !force || !volume || !(*length > 0))
      return false;
    formats::WagonDefinition& w = types_.emplace_back();
    // The new entry is already in the deque, hence the minus one: the first car is engine0 or
    // car0, and the number equals the CAR index the later lines use.
    w.name = (engine ? "engine" : "car") + std::to_string(types_.size() - 1);
    w.type = engine ? formats::WagonType::engine : formats::WagonType::carriage;
    w.length = static_cast<float>(*length);
    w.mass = static_cast<float>(*mass);
    w.width = 3;
    w.wheel_radius = 0.46f;
    w.num_wheels = 4;
    formats::Coupling c;
    c.stiffness = {1e6f, 5e6f};
    c.damping = {1e6f, 1e6f};
    c.break_force = {1e8f, 1e8f};
    c.r0 = {0.1f, 0.3f};
    w.couplings = {c, c};
    w.brakes.system = formats::BrakeEquipment::air_twin_pipe;
    w.brakes.max_brake_force = static_cast<float>(*force);
    w.brakes.triple_valve_ratio = 2.5f;
    w.brakes.max_release_rate = 0.13f;
    w.brakes.max_application_rate = 0.2f;
    w.brakes.max_aux_charging_rate = 0.12f;
    w.brakes.cylinder_pressure_for_max_force = 3.8f;
    if (engine) w.engine.emplace().main_reservoir_volume = static_cast<float>(*volume);
    return true;
  }

  // The train is made and placed once the first line that is not a car line comes.
  bool place() {
    // Called for each line after the setup, so a second call must leave the running train as it
    // is.
    if (train_) return true;
    if (types_.empty()) return false;
    network_ = straight_line();
    std::vector<simulation::Train::CarSpec> specs;
    // The specs carry addresses of the entries in types_, which must therefore stay put for as
    // long as the train lives.
    for (const formats::WagonDefinition& w : types_) specs.push_back({&w, 0, 0, {}});
    train_ = std::make_unique<simulation::Train>(std::move(specs), settings_);
    // 40 * 50 = 2000 m along node 2, the middle of the line.
    if (!train_->put_on_track(network_.get(), 2, kSections * 50.0, true)) return false;
    train_->set_realistic_air(1);
    return true;
  }

  bool set_rails(const ProbeArgs& a) {
    const auto code = a.u32(1);
    // The range is tested before the cast, as 256 would otherwise wrap to 0.
    if (a.size() != 2 || !code || *code > 255) return false;
    settings_.rail_condition = static_cast<uint8_t>(*code);
    return true;
  }

  bool set_limit(const ProbeArgs& a) {
    if (a.size() != 1) return false;
    settings_.limit_brake_force = true;
    return true;
  }

  bool set_pressures(const ProbeArgs& a) {
    const auto car = a.u64(1);
    const auto pipe = a.number(2), cylinder = a.number(3), reservoir = a.number(4);
    // There is one entry in types_ for each car, so its size bounds the car index.
    if (a.size() != 5 || !car || *car >= types_.size() || !pipe || !cylinder || !reservoir) return false;
    const float p = static_cast<float>(*pipe);
    train_->apply_dll_brake_outputs(
        *car, {p, p, static_cast<float>(*cylinder), 4.8f, 4.8f, static_cast<float>(*reservoir)});
    return true;
  }

  bool disconnect_charging(const ProbeArgs& a) {
    const auto car = a.u64(1);
    const std::string_view end = a.text(2);
    if (a.size() != 3 || !car || *car >= types_.size() || (end != "front" && end != "rear")) return false;
    train_->set_car_flags(*car, 0, end == "front" ? kChargingFront : kChargingRear, true);
    return true;
  }

  bool add_speed(const ProbeArgs& a) {
    const auto v = a.number(1);
    if (a.size() != 2 || !v) return false;
    train_->add_speed(static_cast<float>(*v));
    return true;
  }

  // Numbers go on from one steps line to the next: steps 2 followed by steps 3 prints steps 1 to
  // 5.
  bool run(const ProbeArgs& a, std::ostream& out) {
    const auto n = a.u64(1);
    if (a.size() != 2 || !n || *n > kMostSteps) return false;
    for (uint64_t i = 0; i < *n; ++i) {
      train_->step();
      // The step's events are taken and dropped, since the output holds car values only.
      simulation::take_train_events(*train_);
      std::string line = std::to_string(++step_);
      char field[128];
      for (const simulation::TrainCar& c : train_->cars()) {
        // Both bogies sliding gives 1 | 2 = 3.
        const int sliding = (c.shoes[0].sliding ? 1 : 0) | (c.shoes[1].sliding ? 2 : 0);
        std::snprintf(field, sizeof field, " %.4f %.1f %.4f %.4f %.4f %d", c.speed, c.brake_force,
                      c.main_reservoir, c.brake_cylinder, c.skid_distance, sliding);
        line += field;
      }
      out << line << '\n';
    }
    return true;
  }

 private:
  std::deque<formats::WagonDefinition> types_;  // the train keeps pointers to them
  simulation::TrainSettings settings_;
  // Declared before train_ and so destroyed after it, because the train was given a bare pointer
  // to the network.
  std::unique_ptr<simulation::TrackNetwork> network_;
  std::unique_ptr<simulation::Train> train_;
  uint64_t step_ = 0;
};

}  // namespace

// Keeps the order TrainRun needs. Setup words are taken only while placed is false; any other
// word, even an unknown one, first has the train built, and from then on a further car, rails or
// limit line is refused.
int run_train_probe(const std::string& path, std::ostream& out, std::ostream& err) {
  TrainRun train;
  bool placed = false;
  const int code = read_probe_file(path, err, [&](const ProbeArgs& a, std::string_view word) {
    if (word == "car" || word == "engine") return !placed && train.add_car(a, word == "engine");
    if (word == "rails") return !placed && train.set_rails(a);
    if (word == "limit") return !placed && train.set_limit(a);
    if (!(placed = train.place())) return false;
    if (word == "pressures") return train.set_pressures(a);
    if (word == "charging") return train.disconnect_charging(a);
    if (word == "speed") return train.add_speed(a);
    if (word == "steps") return train.run(a, out);
    return false;
  });
  out << std::flush;
  return code;
}

}  // namespace tarvelo::tools
