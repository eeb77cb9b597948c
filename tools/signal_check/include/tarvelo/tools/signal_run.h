#pragma once
// A route's signals run twice side by side, once evaluating changed heads only and once every
// head every step, first without trains and then with a test train on each path.

#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/world/world_tile.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::simulation {
class SignalSystem;
class Train;
struct DriverHandles;
}  // namespace tarvelo::simulation

namespace tarvelo::tools {

// Adds one for every head of `first` whose aspect or draw state differs from the same head of
// `second` (a NaN always differs). While `first` has heads that run every step, the heads it
// marks as such are left out: their scripts read values the other system need not share.
void count_head_mismatches(const simulation::SignalSystem& first, const simulation::SignalSystem& second,
                           uint64_t& counter);

// The aspect's name: the value truncated, clamped to 0..9 ("FAILED" for a NaN).
std::string aspect_name_of(float aspect);

struct TestTrainRun {
  std::string first_signal = "none";  // the first signal seen: aspect, " at ", whole metres, " m"
  size_t passed = 0;
  size_t at_danger = 0;
  size_t steps = 0;
  double step_ms = 0;  // the changed-only system's steps alone
  double free_runs = 0;
  double chain_runs = 0;
};

// Steps the train and the changed-only system (and `every`, compared, when given) until the
// train stands braked before a danger signal, at the earliest after 202 steps, or 3600 steps ran.
TestTrainRun drive_test_train(simulation::Train& train, simulation::DriverHandles& handles,
                              simulation::SignalSystem& changed, simulation::SignalSystem* every,
                              uint64_t& mismatches);

// Prints the run and returns 1 when the two evaluations disagreed or the network cannot be built.
int run_signals(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                const formats::SignalConfig& config, const formats::SignalScriptFile& scripts,
                std::vector<formats::WorldObjectPlacement> signals, const std::string& consist,
                std::optional<uint32_t> head, std::ostream& out);

}  // namespace tarvelo::tools
