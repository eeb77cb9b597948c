// --air FILE: a train of cars described line by line, run through the realistic brake pipe,
// one line of pressures a step.
#include "probe_air.h"

#include "probe_fields.h"
#include "tarvelo/simulation/brakes/air_brakes.h"

#include <cstdio>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

using namespace simulation::car_flags;

// Holds the whole train between lines of the file. cars, outputs and controlled grow together, one
// entry a car, and share the car's index. slots is left empty here, yet run reads it by car index
// straight after step_air_brakes.
struct AirTrain {
  // Each TrainCar keeps a pointer to its type, so the types must not move as more are added. A
  // deque leaves its elements in place on emplace_back; a vector would move them and leave the
  // pointers dangling.
  std::deque<formats::WagonDefinition> types;
  std::vector<simulation::TrainCar> cars;
  std::vector<simulation::DistributorSlot> slots;
  std::vector<simulation::ControllerOutputs> outputs;
  std::vector<bool> controlled;
  uint64_t step = 0;

  bool add_car(const ProbeArgs& a) {
    const auto length = a.number(1), mass = a.number(2), ratio = a.number(4), leak = a.number(5);
    const auto kind = a.u32(3);
    // Field 0 is the word "car" itself, hence six fields for five values. Everything is checked
    // before the first emplace_back, so a refused line leaves the lists at equal length.
    if (a.size() != 6 || !length || !mass || !kind || !ratio || !leak) return false;
    if (*kind != 483 && *kind != 292 && *kind != 305) return false;
    formats::WagonDefinition& t = types.emplace_back();
    t.name = "car" + std::to_string(cars.size());
    t.type = *kind == 483 ? formats::WagonType::freight : formats::WagonType::carriage;
    t.length = static_cast<float>(*length);
    t.mass = static_cast<float>(*mass);
    t.brakes.system = formats::BrakeEquipment::air_single_pipe;
    // Kind 305 keeps the single air pipe and gains the electro-pneumatic flag on top; 292 and 483
    // have the air pipe alone.
    if (*kind == 305) t.brakes.system |= formats::BrakeEquipment::electro_pneumatic;
    t.brakes.triple_valve_ratio = static_cast<float>(*ratio);
    t.brakes.pipe_leak_rate = static_cast<float>(*leak);
    simulation::TrainCar& c = cars.emplace_back();
    c.type = &t;
    outputs.emplace_back();
    controlled.push_back(false);
    return true;
  }

  bool add_loco(const ProbeArgs& a) {
    const auto volume = a.number(1), mr = a.number(2);
    // Taken only while exactly one car exists, so the locomotive is car 0, the same car whose
    // outputs run sets.
    if (a.size() != 3 || !volume || !mr || cars.size() != 1) return false;
    types.front().engine.emplace().main_reservoir_volume = static_cast<float>(*volume);
    cars.front().main_reservoir = static_cast<float>(*mr);
    controlled.front() = true;
    return true;
  }

  void run(uint64_t n, float equalising, bool emergency, std::ostream& out) {
    simulation::AirBrakeInputs in;
    in.outputs = &outputs;
    in.has_controller = controlled;
    // One entry per coupling: four cars give three, a single car none. Writing j + 1 < size keeps
    // the unsigned bound from wrapping, as size - 1 would at zero.
    for (size_t j = 0; j + 1 < cars.size(); ++j)
      in.pipe_connected.push_back(simulation::pipe_joined(cars[j], cars[j + 1]));
    outputs.front().equalising = equalising;
    outputs.front().emergency = emergency;
    for (uint64_t i = 0; i < n; ++i) {
      simulation::step_air_brakes(slots, cars, in, 0.05f);
      // The step number runs on across steps lines: 10 steps and then 5 more print 1 to 10 and 11
      // to 15, and pressures carry over in the same way.
      std::string line = std::to_string(++step);
      char field[96];
      for (size_t j = 0; j < cars.size(); ++j) {
        // 1 is braking, 2 emergency, 3 both at once.
        const int flag = (slots[j].braking ? 1 : 0) + (slots[j].emergency ? 2 : 0);
        std::snprintf(field, sizeof field, " %.4f %.4f %.4f %d", cars[j].brake_pipe, cars[j].aux_reservoir,
                      cars[j].brake_cylinder, flag);
        line += field;
      }
      out << line << '\n';
    }
  }
};

}  // namespace

int run_air_probe(const std::string& path, std::ostream& out, std::ostream& err) {
  AirTrain train;
  bool closed = false;  // the outer ends, once the cars are all given
  const int code = read_probe_file(path, err, [&](const ProbeArgs& a, std::string_view word) {
    // Stays false for an unknown word, and for any command but car or loco before the first car,
    // which ends the reading.
    bool ok = false;
    auto car = [&]() -> simulation::TrainCar* {
      const auto i = a.u32(1);
      return i && *i < train.cars.size() ? &train.cars[*i] : nullptr;
    };
    if (word == "car") {
      ok = !closed && train.add_car(a);
    } else if (word == "loco") {
      ok = !closed && train.add_loco(a);
    } else if (!train.cars.empty()) {
      // The first line that is neither car nor loco fixes the train's length. The ends are closed
      // once only, so a later hose line can open an outer end without it being shut again.
      if (!closed) {
        train.cars.front().end_flags |= kPipeFront | kValveFront;
        train.cars.back().end_flags |= kPipeRear | kValveRear;
        closed = true;
      }
      if (word == "init") {
        const auto p = a.number(1), zr = a.number(2), tc = a.number(3);
        ok = a.size() == 4 && p && zr && tc;
        for (simulation::TrainCar& c : train.cars) {
          if (!ok) break;
          c.brake_pipe = static_cast<float>(*p);
          c.aux_reservoir = static_cast<float>(*zr);
          c.brake_cylinder = static_cast<float>(*tc);
        }
      } else if (word == "plug") {
        const auto plug = a.u32(2);
        simulation::TrainCar* c = car();
        ok = a.size() == 3 && c && plug && *plug <= 2;
        if (ok) c->distributor[2] = static_cast<uint8_t>(*plug);
      } else if (word == "hose") {
        simulation::TrainCar* c = car();
        ok = a.size() == 3 && c && (a.text(2) == "front" || a.text(2) == "rear");
        // The pipe flag stays or is set while the valve flag is cleared; the other end's flags are
        // untouched.
        if (ok && a.text(2) == "front") c->end_flags = (c->end_flags | kPipeFront) & ~kValveFront;
        if (ok && a.text(2) == "rear") c->end_flags = (c->end_flags | kPipeRear) & ~kValveRear;
      } else if (word == "steps") {
        const auto n = a.u64(1);
        const auto e = a.number(2);
        const auto emergency = a.flag(3);
        ok = a.size() == 4 && n && e && emergency && *n <= 1000000;
        if (ok) train.run(*n, static_cast<float>(*e), *emergency, out);
      }
    }
    return ok;
  });
  // Runs after a refused line too, so the steps printed before it still reach the reader.
  out << std::flush;
  return code;
}

}  // namespace tarvelo::tools
