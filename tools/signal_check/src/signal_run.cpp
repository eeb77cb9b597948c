// The live run: both evaluations settle without trains, then a test train drives from the start
// of each path while the changed-only system's numbers are printed and the two are compared.
#include "tarvelo/tools/signal_run.h"
#include "tarvelo/core/speed_units.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/consist_stock.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/tools/printf_text.h"

#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr double kStep = 0.05;
// Upper bound for one drive: 3600 steps of 0.05 make 180 units of simulated time.
constexpr int kMaxSteps = 3600;
// A train that meets a signal at danger near its start is braked while still at rest. Without this
// minimum its zero speed would end the drive on the first step.
constexpr int kMinStopSteps = 202;
// Stepping the second system costs time, so it takes part in the first few paths and not in the
// rest.
constexpr size_t kComparedPaths = 3;
constexpr double kStartSearch = 20.0;
constexpr double kStartSampling = 2.0;
constexpr double kBrakeDistance = 400.0;
constexpr uint8_t kEmergency = 6;

using Clock = std::chrono::steady_clock;

// Counts whole nanoseconds and divides by 1e6, which keeps the fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
         1e6;
}

// Bundles what the settling steps and the reports share. It holds references, so the network, both
// systems and the stream must outlive it. It is filled by position, so the order of the fields
// matters.
struct Run {
  const simulation::TrackNetwork& network;
  simulation::SignalSystem& changed;
  simulation::SignalSystem& every;
  // Grows over the settling steps and every compared path, because drive_test_train adds to this
  // same counter.
  uint64_t mismatches = 0;
  std::ostream& out;

  // Both systems get the same trains and the same step before they are compared; a step given to
  // one alone would show up as mismatches.
  void step_both(std::span<simulation::Train* const> trains) {
    changed.step(trains, kStep);
    every.step(trains, kStep);
    count_head_mismatches(changed, every, mismatches);
  }

  // Ends the run once the settling steps are done: prints the sum of mismatches and turns it into
  // the result, where a single one is enough for 1.
  int finish() {
    out << printf_text("  changed-only vs every-step evaluation: %zu head-step mismatches\n",
                       static_cast<size_t>(mismatches));
    return mismatches > 0 ? 1 : 0;
  }
};

// Prints one head from the changed-only system. The index is used unchecked, so the caller has to
// test it against the number of heads.
void print_head(const Run& run, uint32_t index) {
  const simulation::SignalHead& h = run.changed.heads[index];
  run.out << printf_text("  head %u: type %s, item %u, node %u at %.1f %s, aspect %s draw %.0f\n", index,
                         h.type ? h.type->display_name.c_str() : "?", h.track_item, h.node, h.offset,
                         h.forward ? "forward" : "backward", aspect_name_of(h.state).c_str(), h.draw_state);
  for (const simulation::JunctionLink& link : h.junction_links) {
    // A junction the network does not know is printed with 99 for both branches instead of being
    // skipped.
    const simulation::JunctionState* j = run.network.junction(link.junction);
    run.out << printf_text("    link: junction %u branch %u (selected %u, main %u)\n", link.junction,
                           link.branch, j ? j->branch : 99u, j ? j->main_branch : 99u);
  }
  run.out << printf_text("    route_set %d, block_state %d\n", run.changed.route_set(index, 0),
                         run.changed.block_state(index, 0));
  const auto& items = run.network.database().items;
  // The item number may lie outside the track database, in which case no direction lines are
  // printed.
  if (h.track_item < items.size())
    for (const formats::TrackSignalDir& dir : items[h.track_item].signal_dirs)
      run.out << printf_text("    TrSignalDir: junction %u values %u %u %u\n", dir.junction_node,
                             dir.second_value, dir.branch, dir.fourth_value);
}

void print_aspects(const Run& run) {
  // A sorted map, so the names come out in the same order whatever the order of the heads.
  std::map<std::string, int> aspects;
  for (const simulation::SignalHead& h : run.changed.heads) ++aspects[aspect_name_of(h.state)];
  run.out << "  aspects with no train:";
  for (const auto& [name, count] : aspects) run.out << printf_text(" %s %d", name.c_str(), count);
  run.out << "\n";
}

}  // namespace

// Drives one train until it stands after an emergency brake or the step limit is reached. The
// train moves first, so the signals see its new position. Without a second system nothing is
// compared and mismatches stays as it was.
TestTrainRun drive_test_train(simulation::Train& train, simulation::DriverHandles& handles,
                              simulation::SignalSystem& changed, simulation::SignalSystem* every,
                              uint64_t& mismatches) {
  TestTrainRun r;
  simulation::Train* const trains[] = {&train};
  for (int n = 0; n < kMaxSteps; ++n) {
    train.step();
    const auto start = Clock::now();
    changed.step(trains, kStep);
    // The clock stops before the second system steps, so the time covers the changed-only system
    // alone.
    r.step_ms += ms_since(start);
    if (every) {
      every->step(trains, kStep);
      // Empties the second system's list of passed signals; the passes are counted from the other
      // system below.
      every->take_pending();
      count_head_mismatches(changed, *every, mismatches);
    }
    // Sums over the steps; run_signals divides them by the step count.
    r.free_runs += static_cast<double>(changed.free_runs);
    r.chain_runs += static_cast<double>(changed.chain_runs);
    const simulation::NextSignal next = changed.train_state(train);
    // The text is set once, at the first valid signal, and later ones leave it alone. The distance
    // is cut to whole metres, so 412.9 reads 412 m.
    if (next.valid && r.first_signal == "none")
      r.first_signal =
          aspect_name_of(next.aspect) + " at " + std::to_string(static_cast<int64_t>(next.distance)) + " m";
    for (const simulation::PassedSignal& passed : changed.take_pending()) {
      ++r.passed;
      // Aspects 0 and 1 count as danger, the same limit the braking below uses with < 2.
      if (passed.aspect <= 1) ++r.at_danger;
    }
    ++r.steps;
    // Once set, the emergency position stays for the rest of the drive, even if the signal clears,
    // as nothing here releases it.
    if (next.valid && next.aspect < 2 && next.distance < kBrakeDistance) {
      handles.notch = 0;
      handles.valve_position = kEmergency;
    }
    const auto cars = train.cars();
    // A speed of zero is not enough by itself: the train also starts from rest, so the brake must
    // have been applied too.
    if ((cars.empty() || cars.front().speed == 0.0f) && handles.valve_position == kEmergency &&
        r.steps >= kMinStopSteps)
      break;
  }
  return r;
}

int run_signals(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                const formats::SignalConfig& config, const formats::SignalScriptFile& scripts,
                std::vector<formats::WorldObjectPlacement> signals, const std::string& consist,
                std::optional<uint32_t> head, std::ostream& out) {
  std::string error;
  // Declared before the systems and the trains, which refer to it, and so destroyed after them.
  const std::unique_ptr<simulation::TrackNetwork> network =
      simulation::load_track_network(vfs, route_folder, &error);
  if (!network) {
    out << printf_text("  run: network: %s\n", error.c_str());
    return 1;
  }
  // One copy of the configuration and one of the scripts serve both systems.
  const auto shared_config = std::make_shared<const formats::SignalConfig>(config);
  const auto shared_scripts = std::make_shared<const formats::SignalScriptFile>(scripts);
  // This system must be built first, because the next line moves the placements away.
  simulation::SignalSystem changed(*network, shared_config, shared_scripts, signals);
  simulation::SignalSystem every(*network, shared_config, shared_scripts, std::move(signals));
  // Has to be set before the first step, or the reference would skip heads as well.
  every.run_all = true;
  Run run{*network, changed, every, 0, out};

  const auto start = Clock::now();
  run.step_both({});
  // Printed after the first step, so the aspect shown is an evaluated one. A number beyond the
  // last head prints nothing.
  if (head && *head < changed.heads.size()) print_head(run, *head);
  const double first_ms = ms_since(start);
  out << printf_text(
      "  run: %zu heads, %zu always-run, %zu without script, %zu unplaced; first evaluation %.1f ms\n",
      static_cast<size_t>(changed.head_count), static_cast<size_t>(changed.every_step_heads),
      static_cast<size_t>(changed.heads_without_script), static_cast<size_t>(changed.heads_off_network),
      first_ms);
  print_aspects(run);
  // Repeats the step with no trains, so the count shows what the changed-only system still runs
  // when no train has moved.
  run.step_both({});
  out << printf_text("  second step: %zu free runs\n", static_cast<size_t>(changed.free_runs));

  const formats::ConsistDefinition definition = formats::load_consist(vfs, consist);
  if (!definition.error.empty()) {
    out << printf_text("  run: consist %s: %s\n", consist.c_str(), definition.error.c_str());
    return run.finish();  // what the settling steps found still counts
  }
  // A deque keeps its elements in place when it grows at the end; a vector could move them and
  // leave the car pointers dangling.
  std::deque<formats::WagonDefinition> stock;  // the cars point into it
  std::vector<simulation::Train::CarSpec> cars;
  for (const auto& entry : definition.entries) {
    stock.push_back(formats::load_entry_stock(vfs, entry));
    cars.push_back({&stock.back(), static_cast<uint8_t>(entry.flip ? 1 : 0), 0, {}});
  }
  // The defaults: one coupler step, breaks and derailments on, built-in brakes, the simple swing.
  const simulation::TrainSettings settings;

  size_t counted = 0;
  for (const formats::TrackPath& path : formats::list_route_paths(vfs, route_folder)) {
    if (!path.error.empty() || path.nodes.empty()) continue;
    // Paths that fail the check above are not counted, but those skipped below are: if the second
    // counted path has no track near its start, just the first and third are compared. The
    // compared paths come first, so the second system has missed no step while it is still in use.
    const bool compare = ++counted <= kComparedPaths;
    if (path.nodes.front().point >= path.points.size()) continue;
    const formats::TrackPathPoint& p = path.points[path.nodes.front().point];
    const auto at =
        network->nearest_location({p.tile_x, p.tile_z, p.x, p.y, p.z}, kStartSearch, kStartSampling);
    if (!at) continue;
    // Each path gets a new train, while the signal systems carry their state over from the path
    // before.
    auto train = std::make_unique<simulation::Train>(cars, settings);
    simulation::TrackTraveller front(*network, at->node, at->offset, true);
    // Moves one train length along the track before the train is placed, so the position handed
    // over lies that far beyond the path's start.
    front.move(train->length(), simulation::JunctionMode::plain, simulation::kNoHolder);
    if (!train->put_on_track(network.get(), front.node, front.offset, front.forward)) continue;
    const auto handles = simulation::make_keyboard_controller(*train, std::numeric_limits<uint64_t>::max());
    // The cars are the same for every path, so another path would fare no better.
    if (!handles) return run.finish();  // no locomotive: nothing can drive a path
    handles->reverser = 1;
    // Integer division: 8 notches give 2, and fewer than 3 give 0.
    handles->notch = handles->notch_count / 3;
    const TestTrainRun r =
        drive_test_train(*train, *handles, changed, compare ? &every : nullptr, run.mismatches);
    const auto train_cars = train->cars();
    const double kmh = train_cars.empty() ? 0.0 : core::kmh_of(double(train_cars.front().speed));
    // At least 1, so the averages cannot divide by zero.
    const double steps = static_cast<double>(std::max<size_t>(r.steps, 1));
    out << printf_text(
        "  path %s: first signal %s; passed %zu (%zu at danger); %.1f km/h at the end; %.3f ms/step, "
        "%.1f free + "
        "%.1f chain runs/step\n",
        path.name.c_str(), r.first_signal.c_str(), r.passed, r.at_danger, kmh, r.step_ms / steps,
        r.free_runs / steps, r.chain_runs / steps);
  }
  return run.finish();
}

}  // namespace tarvelo::tools
