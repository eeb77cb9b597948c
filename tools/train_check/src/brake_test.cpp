/*
 * Joins the named consists into one train, runs it up to the asked speed, stops it with the
 * emergency brake and then times the release. The three phases share one train and one set of
 * driver handles, so each starts from the state the one before left: the release figures depend on
 * how far the stop emptied the pipe. Time is counted in steps of 0.05 s, and each phase has a step
 * limit so that a weak engine or a leaking pipe cannot hang the run. Options are taken out of the
 * arguments first, because each word left is read as a consist name.
 */
#include "tarvelo/core/speed_units.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/consist_stock.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/test_track.h"
#include "tarvelo/tools/train_check.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <ostream>

namespace tarvelo::tools {

namespace {

using Car = simulation::TrainCar;

// The "car 1 slides" line is said once per program run.
bool slide_reported = false;

// The largest pull and push seen so far, with the coupler and time of each. Coupler numbers start
// at 1, between the first and second car; 0 means no such force was seen.
struct CouplerPeaks {
  float tension = 0, compression = 0;
  size_t tension_coupler = 0, compression_coupler = 0;
  double tension_time = 0, compression_time = 0;

  void update(const simulation::Train& train, double time) {
    const auto cars = train.cars();
    for (size_t k = 1; k < cars.size(); ++k) {
      // A car's coupler_force belongs to the coupler behind it, positive in tension and negative
      // in compression. The strict comparison keeps the earliest time of an equal peak.
      const float force = cars[k - 1].coupler_force;
      if (force > tension) {
        tension = force;
        tension_coupler = k;
        tension_time = time;
      }
      if (-force > compression) {
        compression = -force;
        compression_coupler = k;
        compression_time = time;
      }
    }
  }
};

// One release mark: a test on the cars and the time it first held, negative until then.
struct Criterion {
  const char* label;
  std::function<bool(std::span<const Car>)> holds;
  double time = -1;
};

// Takes absolute speeds over all cars, so the emergency stop is over only when no car still rolls
// in either direction, even if the couplers let the cars move apart.
float fastest_car(const simulation::Train& train) {
  float v = 0;
  for (const Car& c : train.cars()) v = std::max(v, std::fabs(c.speed));
  return v;
}

// Takes out the first occurrence of a word; true when there was one.
bool take_option(std::vector<std::string>& args, std::string_view word) {
  const auto found = std::find(args.begin(), args.end(), word);
  if (found == args.end()) return false;
  args.erase(found);
  return true;
}

// Cuts the four characters of ".con" and lower-cases the rest, so "Freight.CON" is found by
// "freight".
std::string consist_key(std::string_view file_name) {
  if (file_name.size() > 4) file_name.remove_suffix(4);
  return core::to_lower_utf8(file_name);
}

}  // namespace

// An unknown word is no error: brake_test stores the 0 in the settings as it stands.
uint8_t rail_condition_code(std::string_view word) {
  if (word == "dry") return 1;
  if (word == "wet") return 2;
  if (word == "snow") return 3;
  if (word == "ice") return 4;
  if (word == "leaves") return 5;
  return 0;
}

int brake_test(const core::Vfs& vfs, const std::vector<core::VirtualPath>& consists, double kmh,
               std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  const bool realistic = take_option(args, "--realistic");
  simulation::TrainSettings settings;
  settings.limit_brake_force = take_option(args, "--limit-brakes");
  // A "--rails" with nothing after it stays a consist name.
  if (const auto rails = std::find(args.begin(), args.end(), "--rails");
      rails != args.end() && rails + 1 != args.end()) {
    settings.rail_condition = rail_condition_code(*(rails + 1));
    args.erase(rails, rails + 2);
  }

  // A deque, because each CarSpec keeps a pointer to its definition and emplace_back on a deque
  // leaves earlier elements where they are; a vector would move them. Declared before the train,
  // it also outlives it.
  std::deque<formats::WagonDefinition> types;
  std::vector<simulation::Train::CarSpec> specs;
  for (const std::string& name : args) {
    const std::string wanted = core::to_lower_utf8(name);
    const core::VirtualPath* path = nullptr;
    // The search does not stop at a match, so of several consists with the same name the last in
    // the list is used.
    for (const core::VirtualPath& p : consists)
      if (consist_key(p.file_name()) == wanted) path = &p;
    if (!path) {
      err << printf_text("consist %s not found\n", name.c_str());
      return 2;
    }
    std::string error;
    formats::ConsistDefinition consist;
    if (const std::optional<std::string> text = vfs.read(*path, &error)) {
      consist = formats::parse_consist(*text);
      error = consist.error;
    }
    if (!error.empty()) {
      err << printf_text("%s: %s\n", name.c_str(), error.c_str());
      return 2;
    }
    for (const formats::ConsistDefinition::Entry& entry : consist.entries) {
      formats::WagonDefinition& type = types.emplace_back(formats::load_entry_stock(vfs, entry));
      if (!type.error.empty()) {
        err << formats::entry_name_as_written(entry) << ": " << type.error << "\n";
        return 2;
      }
      simulation::Train::CarSpec spec;
      spec.wagon = &type;
      spec.flipped = entry.flip ? 1 : 0;
      specs.push_back(spec);
    }
  }

  double length = 0, mass = 0;
  for (const simulation::Train::CarSpec& s : specs) {
    length += s.wagon->length;
    mass += s.wagon->mass;
  }
  const double target = core::metres_per_second_of(double(kmh));
  // Half an hour at the target speed on top, so that the end of the track never stops the run.
  const double reserve = std::isfinite(target) ? std::clamp(target, 0.0, 1000.0) * 1800 : 0;
  std::optional<PlacedTestTrain> placed =
      place_test_train(specs, settings, realistic, length + 80000 + reserve, length, err);
  // An empty argument list ends here too, as a train with no cars has no engine; the args.front()
  // below relies on that.
  if (!placed) return 2;
  simulation::Train& train = *placed->train;
  const std::shared_ptr<simulation::DriverHandles> handles = placed->handles;
  const auto cars = [&] { return train.cars(); };
  out << printf_text("train: %zu cars, %.0f t, %.0f m (%s)\n", cars().size(), mass / 1000, train.length(),
                     args.front().c_str());

  // Accelerating, at most 30 min.
  handles->reverser = 1;
  // Full power from the first step, with no notching up, so the coupler peaks on the way include
  // the jerk of starting.
  handles->notch = handles->notch_count;
  CouplerPeaks way;
  int steps = 0;
  // 36000 steps of 0.05 s are the 30 minutes.
  while (cars()[0].speed < target && steps < 36000) {
    train.step();
    // The time is passed as 0 because the acceleration report prints only forces and couplers.
    way.update(train, 0);
    // Events are taken and dropped, so that the braking loop counts only breaks and derailments of
    // the stop itself.
    simulation::take_train_events(train);
    ++steps;
  }
  if (cars()[0].speed < target) {
    out << printf_text("did not reach %.0f km/h in 30 min (top %.1f km/h)\n", kmh,
                       core::kmh_of(double(cars()[0].speed)));
    return 1;
  }
  out << printf_text(
      "start: %.0f km/h after %.0f s; on the way the largest tension %.0f kN (coupler %zu), compression %.0f "
      "kN "
      "(coupler %zu)\n",
      kmh, steps * 0.05, way.tension / 1000, way.tension_coupler, way.compression / 1000,
      way.compression_coupler);

  // Emergency stop, at most 15 min.
  handles->notch = 0;
  // Position 6 is the emergency brake here; the release further down uses 1 for the valve's II.
  handles->valve_position = 6;
  const double start_offset = train.front() ? train.front()->offset : 0;
  const float start_speed = cars()[0].speed;
  CouplerPeaks braking;
  size_t breaks = 0, derailments = 0;
  std::string first_derailment, samples;
  // Negative means the cylinder has not yet passed 0.1 atm; a car that never gets there is printed
  // as -1.0 s.
  double first_brakes = -1, last_brakes = -1;
  int braking_steps = 0, next_sample = 0;
  while (fastest_car(train) > 0.01f && braking_steps < 18000) {
    // One speed sample every 200 steps, so every 10 s from the moment of braking.
    if (braking_steps >= next_sample) {
      samples += printf_text("%s%.0f s %.0f km/h", samples.empty() ? "" : ", ", braking_steps * 0.05,
                             core::kmh_of(double(cars()[0].speed)));
      next_sample += 200;
    }
    train.step();
    ++steps;
    ++braking_steps;
    const double since = braking_steps * 0.05;
    braking.update(train, since);
    for (const simulation::TrainEvent& e : simulation::take_train_events(train)) {
      if (e.kind == uint8_t(simulation::TrainEventKind::coupler_overload)) ++breaks;
      // The increment sits in the condition, behind the test of the kind, so each derailment is
      // counted but only the first leaves its text. Its time runs from the start of the whole
      // test: 2400 steps of acceleration and 100 of braking give 125.0 s.
      if (e.kind == uint8_t(simulation::TrainEventKind::derailed) && derailments++ == 0)
        first_derailment = printf_text("car %u at %.1f s", e.car + 1, steps * 0.05);
    }
    if (first_brakes < 0 && cars().front().brake_cylinder > 0.1f) first_brakes = since;
    if (last_brakes < 0 && cars().back().brake_cylinder > 0.1f) last_brakes = since;
    const Car& head = cars()[0];
    if (!slide_reported && (head.shoes[0].sliding || head.shoes[1].sliding)) {
      slide_reported = true;
      out << printf_text(
          "  car 1 slides from %.1f km/h: cylinder %.2f, independent %.2f, brake %.0f kN, shoes wet %.2f\n",
          core::kmh_of(double(std::fabs(head.speed))), head.brake_cylinder, head.independent_cylinder,
          head.brake_force / 1000, head.shoes[0].wetness);
    }
  }
  const double now_offset = train.front() ? train.front()->offset : 0;
  // The distance is an absolute difference, so it does not matter whether the offset grows or
  // falls along the run.
  out << printf_text("emergency at %.1f km/h: stopped after %.0f m in %.0f s\n",
                     core::kmh_of(double(start_speed)), std::fabs(now_offset - start_offset),
                     braking_steps * 0.05);
  out << printf_text("  brakes: the first car after %.1f s, the last after %.1f s (cylinder above 0.1 atm)\n",
                     first_brakes, last_brakes);
  size_t slid = 0;
  float most = 0;
  for (const Car& c : cars()) {
    if (c.slide_distance > 0) ++slid;
    most = std::max(most, c.slide_distance);
  }
  out << printf_text("  wheel slide: %zu cars slid, the most %.0f m\n", slid, most);
  for (size_t i = 0; i < cars().size(); ++i)
    if (cars()[i].slide_distance > 0)
      out << printf_text("    car %zu (%s): %.0f m\n", i + 1, cars()[i].type->name.c_str(),
                         cars()[i].slide_distance);
  out << printf_text(
      "  couplers: the largest compression %.0f kN (coupler %zu, %.1f s), tension %.0f kN (coupler %zu, %.1f "
      "s)\n",
      braking.compression / 1000, braking.compression_coupler, braking.compression_time,
      braking.tension / 1000, braking.tension_coupler, braking.tension_time);
  out << printf_text("  coupler breaks %zu, derailments %zu%s%s\n", breaks, derailments,
                     derailments ? ", first: " : "", first_derailment.c_str());
  out << printf_text("  speed: %s\n", samples.c_str());

  // Release with the valve in II, at most 15 min.
  handles->valve_position = 1;
  // Tracks the lowest main reservoir pressure while it refills the pipe, starting from the value
  // at the end of the stop.
  float low_main = cars()[0].main_reservoir;
  const float head_pipe = cars()[0].brake_pipe;
  // With an even count this is the first car of the rear half: index 2 of four cars, and also
  // index 2 of five.
  const auto middle = [](std::span<const Car> c) -> const Car& { return c[c.size() / 2]; };
  // The third car, or the last of a shorter train.
  const auto head_cylinder = [](std::span<const Car> c) -> const Car& {
    return c[std::min<size_t>(2, c.size() - 1)];
  };
  // The report prints the marks in this order. Some tests hold references to the two helpers
  // above, which must therefore live as long as the array.
  Criterion criteria[] = {
      {"head pipe 4.8 atm", [](std::span<const Car> c) { return c.front().brake_pipe >= 4.8f; }},
      {"middle pipe 4.5 atm", [&](std::span<const Car> c) { return middle(c).brake_pipe >= 4.5f; }},
      {"tail pipe 4.5 atm", [](std::span<const Car> c) { return c.back().brake_pipe >= 4.5f; }},
      {"tail pipe 4.9 atm", [](std::span<const Car> c) { return c.back().brake_pipe >= 4.9f; }},
      {"head cylinder below 0.4 atm",
       [&](std::span<const Car> c) { return head_cylinder(c).brake_cylinder < 0.4f; }},
      {"tail cylinder below 0.4 atm", [](std::span<const Car> c) { return c.back().brake_cylinder < 0.4f; }},
      {"tail auxiliary 4.8 atm", [](std::span<const Car> c) { return c.back().aux_reservoir >= 4.8f; }},
  };
  out << "release (II): t, pipe head / middle / tail, tail cylinder, tail auxiliary, main reservoir, "
         "equalising "
         "(atm)\n";
  int release_steps = 0, next_row = 0;  // seconds
  while (release_steps < 18000) {
    // next_row is in seconds and a second has 20 steps. Rows come every 10 s up to 60 s, then
    // every minute up to 300 s, which makes eleven at most; the marks are still watched after
    // that.
    if (next_row * 20 <= release_steps && next_row <= 300) {
      const auto c = cars();
      out << printf_text("  %4.0f s  pipe %.2f / %.2f / %.2f  cyl %.2f  aux %.2f  main %.2f  eq %.2f\n",
                         release_steps * 0.05, c.front().brake_pipe, middle(c).brake_pipe,
                         c.back().brake_pipe, c.back().brake_cylinder, c.back().aux_reservoir,
                         c.front().main_reservoir, handles->equalising);
      next_row += next_row < 60 ? 10 : 60;
    }
    train.step();
    low_main = std::min(low_main, cars()[0].main_reservoir);
    ++release_steps;
    bool all = true;
    for (Criterion& k : criteria) {
      // A mark keeps its first time, even if the pressure later falls back below the threshold.
      if (k.time < 0 && k.holds(cars())) k.time = release_steps * 0.05;
      // There is no early exit, as a later mark may be met in the same step as one still open.
      all = all && k.time >= 0;
    }
    if (all) break;
  }
  out << printf_text("release (II) after the stop, the pipe from %.2f atm at the head:\n", head_pipe);
  for (const Criterion& k : criteria) {
    if (k.time >= 0)
      out << printf_text("  %-28s after %5.1f s\n", k.label, k.time);
    else
      out << printf_text("  %-28s not within 900 s\n", k.label);
  }
  out << printf_text("  main reservoir at its lowest %.2f atm; equalising reservoir now %.2f atm\n", low_main,
                     handles->equalising);
  // Reaching the speed is what decides the exit code; derailments, coupler breaks and missed
  // release marks are reported but still return 0.
  return 0;
}

}  // namespace tarvelo::tools
