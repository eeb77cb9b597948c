// Reading command scripts, the named values of the expect commands and their comparison.
#include "tarvelo/tools/command_script.h"
#include "tarvelo/core/speed_units.h"

#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/trainplugin/legacy_consist.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace tarvelo::tools {

// One command per line: time, name, arguments. "12.5 expect speed > 40 # note" gives time 12.5,
// name "expect" and the arguments "speed", ">" and "40". Lines that don't fit are skipped without
// a message, and the commands keep the order of the text, not of their times.
std::vector<ScriptCommand> parse_command_script(std::string_view text) {
  std::vector<ScriptCommand> commands;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    if (const size_t hash = line.find('#'); hash != line.npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    if (parts.size() < 2) continue;
    // The time as a stream reads a double: it stops where the number cannot go on.
    std::istringstream number(parts[0]);
    double time = 0;
    // A heading or other word in the time's place fails here, and the line is dropped.
    if (!(number >> time) || !std::isfinite(time)) continue;
    ScriptCommand c;
    c.time = time;
    c.name = parts[1];
    c.arguments.assign(parts.begin() + 2, parts.end());
    commands.push_back(std::move(c));
  }
  return commands;
}

// An empty result alone doesn't mean failure, because a script may hold no commands; error is set
// only when the file can't be opened.
std::vector<ScriptCommand> read_command_script(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return {};
  }
  std::ostringstream text;
  text << file.rdbuf();
  return parse_command_script(text.str());
}

namespace {

// Stands for a value that can't be had. compare_expect fails it for every operator, "!=" included.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The number after the name's prefix, as atoi reads it.
long index_after(std::string_view name, size_t prefix) {
  // Copied into a string because atol needs a terminating zero, which a view doesn't promise.
  // Without digits the index is 0, so "disp" reads the same display as "disp0".
  return std::atol(std::string(name.substr(prefix)).c_str());
}

}  // namespace

// The car argument selects the unit, except for "speed", which is taken from the first car, and
// "alive", which concerns the host.
double expect_value(std::string_view name, const trainplugin::LegacyConsist& consist, std::uint64_t car,
                    const simulation::Train& train) {
  const auto cars = train.cars();
  if (name == "alive") return consist.host_running() ? 1 : 0;
  if (name == "speed") return cars.empty() ? 0 : core::kmh_of(std::fabs(double(cars[0].speed)));
  if (name == "pipe") return car < cars.size() ? double(cars[car].brake_pipe) : kNone;
  if (name == "mr") return car < cars.size() ? double(cars[car].main_reservoir) : kNone;
  const dllhost::UnitOutput* u = consist.unit_output(car);
  // The names above are answered without the unit's DLL output; everything below depends on it and
  // has no value until there is one.
  if (!u) return kNone;
  const dllhost::UnitOutputBlock& b = u->block;
  if (name == "force") return b.force;
  if (name == "throttle") return b.engine_132;
  // Converted to signed so that a reverse setting can compare as a negative number.
  if (name == "reverse") return std::int32_t(b.engine_128);
  if (name == "panto") return u->loco_13;
  if (name == "main_switch") return u->loco_14;
  if (name == "ur") return b.equalising_pressure;
  if (name == "brake_force") return b.counter_step;
  if (name == "loco_flags") return u->loco_flags;
  if (name == "master") return (u->loco_flags & 0x1u) ? 1 : 0;
  if (name == "bound") return (u->loco_flags & 0x20u) ? 1 : 0;
  // The sign is tested before the cast, which would turn -1 into a huge index.
  const auto in = [](long i, const auto& list) { return i >= 0 && std::uint64_t(i) < list.size(); };
  if (name.size() >= 4 && name.starts_with("disp")) {
    const long i = index_after(name, 4);
    return in(i, u->displays) ? double(u->displays[size_t(i)].display_44) : kNone;
  }
  if (name.starts_with("key") || name.starts_with("sw")) {
    // Both prefixes read the same list and differ only in length, so "key4" and "sw4" name the
    // same control.
    const long i = index_after(name, name.starts_with("key") ? 3 : 2);
    return in(i, u->controls) ? double(u->controls[size_t(i)].settled) : kNone;
  }
  return kNone;
}

bool compare_expect(double actual, std::string_view op, double expected) {
  if (std::isnan(actual)) return false;
  if (op == ">") return actual > expected;
  if (op == "<") return actual < expected;
  if (op == ">=") return actual >= expected;
  if (op == "<=") return actual <= expected;
  // Equality allows a difference under 1e-6, and "!=" below is its exact opposite for numbers. An
  // unknown operator falls through to false.
  if (op == "==") return std::fabs(actual - expected) < 1e-6;
  if (op == "!=") return std::fabs(actual - expected) >= 1e-6;
  return false;
}

}  // namespace tarvelo::tools
