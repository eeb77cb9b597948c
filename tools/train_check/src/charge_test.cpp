/*
 * Measures how long a train's air brakes take to charge and to release. It loads engines and one
 * wagon type that is repeated, places them as a test train and empties the brake air. The driver's
 * valve is then moved through a fixed sequence: charge from empty, a long further run, an
 * application, and a release. The charge and the release are each timed by a routine that steps
 * the simulation itself and prints as it goes, so the second timing starts from the state the
 * earlier phases left. Bad arguments or stock that won't load end it with exit code 2.
 */
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/test_track.h"
#include "tarvelo/tools/train_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr const char* kUsage = "--charge <wagons> <folder/eng>[!] ... <folder/wag> [--realistic]\n";
constexpr long kMostWagons = 2000;

float most_cylinder(const simulation::Train& train) {
  float most = 0;
  // Each car counts with the higher of its two cylinder pressures, so a train is only released
  // when both kinds are low on every car.
  for (const simulation::TrainCar& c : train.cars())
    most = std::max(most, std::max(c.brake_cylinder, c.independent_cylinder));
  return most;
}

// A count as atoi reads it (leading blanks, a sign, digits); none when it is out of range.
std::optional<long> wagon_count(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\n\v\f\r");
  // Blank text reads as 0, which is a valid count: the train is then the engines alone.
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  // The sign is taken off by hand because std::from_chars does not accept a leading plus.
  if (text[i] == '+' || text[i] == '-') ++i;
  long value = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) return std::nullopt;
  // Text without digits gives 0, and trailing text is ignored, so "12abc" is 12.
  if (r.ec != std::errc()) value = 0;
  if (negative) value = -value;
  if (value < 0 || value > kMostWagons) return std::nullopt;
  return value;
}

}  // namespace

std::string charge_time_text(double seconds) {
  // A negative time marks an event that never came. The limit named here follows from
  // print_charge_table: 36000 steps of 0.05 s are 1800 s.
  if (seconds < 0) return "not in 30 min";
  // Halves go up, so 12.5 prints as 13; the format alone would commonly round it to the even 12.
  return printf_text("%.0f s", std::floor(seconds + 0.5));
}

// The trailing "!" is removed only from this local view, so the caller still has to look for it in
// its own string. The first slash splits folder from file. On failure the message has already been
// written and the result is null.
std::unique_ptr<formats::WagonDefinition> load_charge_stock(const core::Vfs& vfs, std::string_view spec,
                                                            bool engine, std::ostream& err) {
  if (spec.ends_with('!')) spec.remove_suffix(1);
  const size_t slash = spec.find('/');
  if (spec.empty() || slash == std::string_view::npos) {
    err << spec << ": want FOLDER/FILE\n";
    return nullptr;
  }
  auto wagon = std::make_unique<formats::WagonDefinition>(
      formats::load_rolling_stock_file(vfs, spec.substr(0, slash), spec.substr(slash + 1), engine));
  if (!wagon->error.empty()) {
    err << spec << ": " << wagon->error << "\n";
    return nullptr;
  }
  return wagon;
}

// Advances the train until the listed events have all happened or 36000 steps have passed. Times
// count from this call, not from the start of the simulation.
void print_charge_table(simulation::Train& train, std::string_view title, std::ostream& out) {
  out << title << "\n     s  head pipe  tail pipe  tail aux  most cyl   MR\n";
  double head_pipe = -1, tail_pipe = -1, tail_pipe_full = -1, tail_aux = -1, released = -1;
  float low_main = 99;
  int steps = 0;
  // Keeps the first moment a condition holds; a pressure that later falls back does not clear it.
  const auto mark = [](double& time, bool holds, double now) {
    if (time < 0 && holds) time = now;
  };
  while (steps < 36000) {
    train.step();
    ++steps;
    const double t = steps * 0.05;
    const auto cars = train.cars();
    const float most = most_cylinder(train);
    low_main = std::min(low_main, cars.front().main_reservoir);
    mark(head_pipe, cars.front().brake_pipe >= 4.5f, t);
    mark(tail_pipe, cars.back().brake_pipe >= 4.5f, t);
    mark(tail_pipe_full, cars.back().brake_pipe >= 4.8f, t);
    mark(tail_aux, cars.back().aux_reservoir >= 4.5f, t);
    // If the cylinders are already low this is marked on the first step, at 0.05 s, and prints as
    // "0 s".
    mark(released, most < 0.4f, t);
    // A row every 600 steps, which is 30 s.
    if (steps % 600 == 0)
      out << printf_text("  %4.0f  %9.2f  %9.2f  %8.2f  %8.2f  %4.2f\n", t, cars.front().brake_pipe,
                         cars.back().brake_pipe, cars.back().aux_reservoir, most,
                         cars.front().main_reservoir);
    // The tail pipe's 4.5 mark needs no test here, since a pipe at 4.8 has passed 4.5 and was
    // marked in the same step at the latest.
    if (head_pipe >= 0 && tail_pipe_full >= 0 && tail_aux >= 0 && released >= 0) break;
  }
  out << printf_text(
      "  head pipe 4.5: %s; tail pipe 4.5: %s, 4.8: %s; tail aux 4.5: %s; released (every cylinder < 0.4): "
      "%s; MR "
      "at least %.2f\n",
      charge_time_text(head_pipe).c_str(), charge_time_text(tail_pipe).c_str(),
      charge_time_text(tail_pipe_full).c_str(), charge_time_text(tail_aux).c_str(),
      charge_time_text(released).c_str(), low_main);
}

int charge_test(const core::Vfs& vfs, std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  bool realistic = false;
  if (const auto found = std::find(args.begin(), args.end(), "--realistic"); found != args.end()) {
    realistic = true;
    args.erase(found);
  }
  if (args.size() < 3) {
    err << kUsage;
    return 2;
  }
  const std::optional<long> wagons = wagon_count(args[0]);
  if (!wagons) {
    err << printf_text("wagon count must be 0 to %ld\n", kMostWagons);
    return 2;
  }
  std::vector<std::unique_ptr<formats::WagonDefinition>> types;
  std::vector<simulation::Train::CarSpec> specs;
  // The first argument is the count and the last the wagon, so the engines are those in between.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    std::unique_ptr<formats::WagonDefinition> engine = load_charge_stock(vfs, args[i], true, err);
    if (!engine) return 2;
    simulation::Train::CarSpec spec;
    spec.wagon = engine.get();
    spec.flipped = args[i].ends_with('!') ? 1 : 0;
    specs.push_back(spec);
    // The specs hold plain pointers into these definitions, so types must outlive their use.
    // Moving the unique_ptr leaves the definition at the same address.
    types.push_back(std::move(engine));
  }
  std::unique_ptr<formats::WagonDefinition> wagon = load_charge_stock(vfs, args.back(), false, err);
  if (!wagon) return 2;
  // All wagons point to the same definition.
  for (long i = 0; i < *wagons; ++i) specs.push_back({wagon.get()});

  double length = 0, mass = 0;
  for (const simulation::Train::CarSpec& s : specs) {
    length += s.wagon->length;
    mass += s.wagon->mass;
  }
  std::optional<PlacedTestTrain> placed =
      place_test_train(specs, simulation::TrainSettings{}, realistic, length + 2000, length, err);
  if (!placed) return 2;
  simulation::Train& train = *placed->train;
  const std::shared_ptr<simulation::DriverHandles> handles = placed->handles;
  out << printf_text("train: %zu cars (%ld wagons), %.0f t, %.0f m; %s air\n", train.cars().size(), *wagons,
                     mass / 1000, train.length(), realistic ? "realistic" : "RTS");
  // Every car's brake air emptied; the engines keep their main reservoirs.
  for (size_t i = 0; i < train.cars().size(); ++i)
    train.apply_dll_brake_outputs(i, {0, 0, 0, 0, 0, train.cars()[i].main_reservoir});

  handles->valve_position = 1;
  print_charge_table(train, "from empty, the valve in II:", out);
  // Another 600 s with the valve unchanged, so the application starts from a train charged for
  // longer than the table needed.
  for (int i = 0; i < 12000; ++i) train.step();
  handles->valve_position = 6;
  // 800 steps are the 40 s named in the printed line.
  for (int i = 0; i < 800; ++i) train.step();
  const auto cars = train.cars();
  out << printf_text("after 40 s of VI: head pipe %.2f, tail pipe %.2f, tail aux %.2f, tail cylinder %.2f\n",
                     cars.front().brake_pipe, cars.back().brake_pipe, cars.back().aux_reservoir,
                     cars.back().brake_cylinder);
  handles->valve_position = 1;
  print_charge_table(train, "released after VI, the valve in II:", out);
  return 0;
}

}  // namespace tarvelo::tools
