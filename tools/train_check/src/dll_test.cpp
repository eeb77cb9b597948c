// The --dll mode: command line, cars, the DLL host through the bridge, the step loop and the
// end checks.
#include "tarvelo/tools/dll_test.h"

#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/tools/cab_screens_ppm.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/test_track.h"
#include "tarvelo/trainplugin/dll_air_setting.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr const char* kUsage =
    "--dll <TRAINSET folder> <eng|wag>[!] ... [--script <file>] [--seconds <s>] [--start cold|on|running] "
    "[--cars [--light-defs]] [--triggers]\n";
// Length of one loop step in seconds. The loop hands it to the exchange and adds it to run.t and
// to the time of day, so 20 steps make one second of the table.
constexpr double kStep = 0.05;

}  // namespace

// Only the two words compared here have their own code; "running" and unknown words both give -1.
// dll_test passes the code to enter as the start state.
std::int32_t start_state_code(const std::string& word) {
  if (word == "cold") return 0;
  if (word == "on") return 1;
  return -1;
}

// The first argument is taken as it stands, the rest are options or car names in any order. With
// no arguments the defaults of DllTestOptions come back unchanged.
DllTestOptions read_dll_options(const std::vector<std::string>& args) {
  DllTestOptions o;
  if (args.empty()) return o;
  o.first = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    // An option that takes a value counts as one only when another word follows. As the last word
    // it falls through to the final branch and becomes a car name.
    const bool has_value = i + 1 < args.size();
    if (w == "--cars") {
      o.cars = true;
    } else if (w == "--light-defs") {
      o.light_defs = true;
    } else if (w == "--triggers") {
      o.triggers = true;
    } else if (w == "--screens") {
      o.screens = true;
    } else if (has_value && w == "--script") {
      o.script = args[++i];
    } else if (has_value && w == "--seconds") {
      // atof gives 0 for text that is not a number; run_length can still lengthen the run to fit
      // the script.
      o.seconds = std::atof(args[++i].c_str());
    } else if (has_value && w == "--start") {
      o.start = start_state_code(args[++i]);
    } else if (has_value && w == "--air") {
      const std::string& a = args[++i];
      // "dll" gives 1, "own" gives 2 and other words 0, which leaves realistic air off in
      // dll_test.
      o.air = a == "dll" ? 1 : a == "own" ? 2 : 0;
    } else if (has_value && w == "--screens-image") {
      o.screens_image = args[++i];
    } else {
      o.names.push_back(w);
    }
  }
  return o;
}

std::vector<DllCarSpec> folder_cars(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<DllCarSpec> cars;
  for (const std::string& name : names) {
    // A trailing '!' turns the car round and is not part of its name: "wag!" becomes the name
    // "wag" with flipped set.
    const bool flipped = name.ends_with('!');
    cars.push_back({folder, flipped ? name.substr(0, name.size() - 1) : name, flipped});
  }
  return cars;
}

// Every command gets at least one second of run after its time: 10 seconds asked and a command at
// 30 give 31. A length above kLongestRun is reduced to it, and cut tells the caller so.
double run_length(double seconds, const std::vector<ScriptCommand>& commands, bool& cut) {
  double length = seconds;
  for (const ScriptCommand& c : commands) length = std::max(length, c.time + 1.0);
  cut = length > kLongestRun;
  return cut ? kLongestRun : length;
}

// The explicit resets fix the order whatever the order of the members. run.definitions, which the
// car specs point into, is left to the member destructors and so outlives the trains and the host.
DllRun::~DllRun() {
  // The trains go before the track they stand on; the host is stopped last, on every way out.
  cut.reset();
  train.reset();
  track.reset();
  consist.reset();
}

namespace {

// One line for each unit whose DLL the host has switched off, with the host's reason.
void report_switched_off(DllRun& run, std::ostream& out) {
  // Units count from 0 and the printed car from 1, so unit 0 shows as car 1. Each entry adds one
  // failure to the run.
  for (const trainplugin::LegacyConsist::SwitchedOff& off : run.consist->take_switched_off()) {
    out << printf_text("%6.1f DLL switched off in car %zu: %s\n", run.t, static_cast<size_t>(off.unit + 1),
                       off.fault.empty() ? "it failed" : off.fault.c_str());
    ++run.failures;
  }
}

// Steps until the limit, or until an exchange fails while the host still runs.
void step_loop(DllRun& run, const DllTestOptions& o, double limit, std::ostream& out) {
  double next_line = 0;
  // run.t is the clock shared with the script commands and the printing, so it lives in the run
  // and not in the loop.
  for (run.t = 0; run.t <= limit; run.t += kStep) {
    // Commands come before the list of trains is built, because cut and couple create or destroy
    // run.cut within this same step.
    run_due_commands(run, out);
    std::vector<const simulation::Train*> trains{run.train.get()};
    if (run.cut) trains.push_back(run.cut.get());
    // A host that ended or a DLL switched off is a failure, said once; the train runs on, braked
    // by its safety brake, so the table shows what the player would see.
    if (run.host_failed || !run.consist->exchange(kStep, trains, run.world)) {
      // Once host_failed is set, the || above skips the exchange in later steps, so this report
      // appears for the step that failed and not again.
      if (!run.host_failed) {
        out << log_text(run.consist->take_log());
        out << printf_text("%6.1f host failed: %s\n", run.t, run.consist->host_status_text().c_str());
        ++run.failures;
        // Only a host that has ended lets the loop go on without it. A failed exchange with a live
        // host leaves the loop here, with the failure already counted.
        run.host_failed = !run.consist->host_running();
        if (!run.host_failed) return;
      }
    } else {
      scan_units(run, o.triggers, out);
      out << log_text(run.consist->take_log());
      report_switched_off(run, out);
    }
    // The trains move after the exchange, so the exchange is given their state from before this
    // step.
    run.train->step();
    if (run.cut) run.cut->step();
    // The clock wraps at midnight, 86400 seconds, and stays within one day.
    run.world.time_of_day = std::fmod(run.world.time_of_day + kStep, 86400.0);
    // The margin absorbs the rounding of repeated 0.05 additions. Without it a sum just under 1.0
    // would put off that second's line by a whole step. The first line comes at time 0.
    if (run.t >= next_line - 1e-9) {
      next_line += 1.0;
      // The player can become -1 during the run, when a new layout leaves no entered unit, so this
      // is tested for every line.
      if (run.player >= 0) print_second_line(run, out);
      if (run.player >= 0 && run.consist->unit_output(uint64_t(run.player))) {
        if (o.screens) print_screens(run, out);
        if (o.cars) print_unit_blocks(run, o.light_defs, out);
      }
    }
  }
}

}  // namespace

// Returns 2 when the arguments or the setup fail, 1 when the run counted failures and 0 otherwise.
// The setup goes in a fixed order: script, cars, host, train on its track, controllers, entering
// the player's unit, and only then the loop.
int dll_test(const core::Vfs& vfs, const std::filesystem::path& root, const std::vector<std::string>& args,
             std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const DllTestOptions o = read_dll_options(args);
  DllRun run;
  run.vfs = &vfs;
  run.out = &out;
  if (!o.script.empty()) {
    std::string error;
    run.commands = read_command_script(o.script, error);
    if (!error.empty()) {
      err << error << "\n";
      return 2;
    }
  }
  bool cut = false;
  const double length = run_length(o.seconds, run.commands, cut);
  if (cut) err << "run cut to 86400 s\n";

  std::vector<DllCarSpec> cars;
  run.car_names = o.names;
  // "consist" is a keyword only when a name follows it, and only the first name is used. Otherwise
  // the word is taken as a folder like any other.
  if (o.first == "consist" && !o.names.empty()) {
    const formats::ConsistDefinition consist = formats::load_consist(vfs, o.names[0]);
    if (!consist.error.empty()) {
      err << printf_text("consist %s: %s\n", o.names[0].c_str(), consist.error.c_str());
      return 2;
    }
    // The names typed by the user give way to the cars of the consist, so that car_names keeps the
    // same indices as cars and units.
    run.car_names.clear();
    for (const auto& e : consist.entries) {
      const std::string& folder = e.folder_as_written.empty() ? e.folder : e.folder_as_written;
      const std::string& file = e.file_as_written.empty() ? e.file : e.file_as_written;
      cars.push_back({folder, file, e.flip});
      run.car_names.push_back(file);
    }
  } else {
    cars = folder_cars(o.first, o.names);
  }

  std::vector<simulation::Train::CarSpec> specs;
  for (size_t i = 0; i < cars.size(); ++i) {
    const DllCarSpec& car = cars[i];
    bool engine = true;
    core::VirtualPath file = formats::trainset_file_path(car.folder, car.name, true);
    // A car is an engine if the engine file exists. If not, it is loaded as a wagon, and a wagon
    // that cannot be loaded shows up in definition->error.
    if (!vfs.exists(file)) {
      engine = false;
      file = formats::trainset_file_path(car.folder, car.name, false);
    }
    // Each definition has its own heap block because specs and run.units keep raw pointers to it;
    // these stay valid while run.definitions grows.
    auto definition = std::make_unique<formats::WagonDefinition>(
        formats::load_rolling_stock_file(vfs, car.folder, car.name, engine));
    if (!definition->error.empty()) {
      err << printf_text("%s/%s: %s\n", car.folder.c_str(), car.name.c_str(), definition->error.c_str());
      return 2;
    }
    simulation::Train::CarSpec spec;
    spec.wagon = definition.get();
    spec.flipped = car.flipped ? 1 : 0;
    specs.push_back(spec);
    const auto position = static_cast<std::uint32_t>(i + 1);
    run.units.push_back({definition.get(), file, position, position});
    run.definitions.push_back(std::move(definition));
  }

  std::string error;
  const std::filesystem::path cache = private_cache_folder(error);
  if (cache.empty()) {
    err << error << "\n";
    return 2;
  }
  run.consist = trainplugin::LegacyConsist::setup(vfs, cache, run.units, root / "RTS", &error);
  if (!run.consist) {
    err << printf_text("legacy DLLs: %s\n", error.c_str());
    return 2;
  }
  for (const dllhost::LoadedDll& dll : run.consist->loaded_dlls()) {
    std::u16string_view name = dll.name;
    // The name is cut after the last slash of either kind, so only the file name is printed. A
    // name without a slash is left whole.
    if (const size_t slash = name.find_last_of(u"/\\"); slash != name.npos) name = name.substr(slash + 1);
    out << printf_text("module %s: %s, TS_VERSION %u\n", dll_text(name).c_str(),
                       dll.status != 0 ? "REFUSED" : "loaded", dll.info.slots[1]);
  }

  run.train = std::make_unique<simulation::Train>(specs, simulation::TrainSettings{});
  run.track = build_test_track(30000);
  // The string is shared with the earlier setup calls, so it is emptied before the placement can
  // report through it.
  error.clear();
  if (!run.track || !run.train->put_on_track(run.track.get(), 1, 15000.0, true, &error)) {
    err << printf_text("cannot place the train: %s\n", error.c_str());
    return 2;
  }
  for (size_t i = 0; i < run.units.size(); ++i) {
    if (!run.consist->unit_flag(i)) continue;
    run.train->set_controller(i, run.consist->make_first_group_controller(i));
    // The first flagged unit becomes the player's; later ones get a controller but leave the
    // choice alone.
    if (run.player < 0) run.player = std::int64_t(i);
  }
  run.consist->air_setting()->mode = o.air;
  if (o.air != 0) {
    run.train->set_realistic_air(1);
    out << printf_text("realistic air, %s\n",
                       o.air == 2 ? "Tarvelo's valve over Brakes.dll" : "the DLL's valve");
  }
  if (!run.consist->enter(uint64_t(run.player), *run.train, true, o.start)) {
    err << printf_text("enter failed: %s\n%s", run.consist->host_status_text().c_str(),
                       log_text(run.consist->take_log()).c_str());
    return 2;
  }
  out << printf_text(
      "player in car %zu (%s)\n", size_t(run.player),
      size_t(run.player) < run.car_names.size() ? run.car_names[size_t(run.player)].c_str() : "");

  // The world starts fresh here, and commands run only inside the loop, so their voltage and
  // signals are not lost.
  run.world = trainplugin::LegacyWorld{};
  run.interior = run.consist->unit_settings(uint64_t(run.player));
  out << printf_text("%6s %7s %9s %5s %4s %5s %3s %6s %6s %6s %6s %8s %5s\n", "t,s", "km/h", "F,kN", "notch",
                     "rev", "panto", "BV", "TM", "UR", "GR", "TC", "brake,kN", "snd");
  // The small addition keeps the final step when the summed time lands slightly above the asked
  // length.
  step_loop(run, o, length + 1e-9, out);

  // This catches a host that ended after the last exchange. One that the loop already reported has
  // host_failed set and is not counted twice.
  if (!run.consist->host_running() && !run.host_failed) {
    out << printf_text("host ended: %s\n", run.consist->host_status_text().c_str());
    ++run.failures;
  }
  if (o.screens_image && run.player >= 0 && size_t(run.player) < run.units.size()) {
    if (const dllhost::UnitOutput* output = run.consist->unit_output(uint64_t(run.player)))
      write_cab_screens(vfs, run.units[size_t(run.player)], run.interior, *output, *o.screens_image, out);
  }
  out << (run.failures > 0 ? "FAILED\n" : "ok\n");
  return run.failures > 0 ? 1 : 0;
}

}  // namespace tarvelo::tools
