#pragma once
// A consist of the content run by its DLLs: the .con's cars, the trains they make up, and the
// legacy consist that drives them.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/simulation/track/track_network.h>
#include <tarvelo/simulation/trains/train.h>
#include <tarvelo/trainplugin/legacy_consist.h>
#include <tarvelo/trainplugin/legacy_world.h>

namespace tarvelo::tools::dll_probe {

struct ProbeConsist {
  // Declared first: the trains and the legacy consist point into them.
  std::deque<formats::WagonDefinition> wagons;
  // Every car of the .con in its order: uids from the file, car ids 1, 2, ...
  std::vector<trainplugin::LegacyConsist::UnitInfo> cars;
  std::vector<simulation::Train::CarSpec> specs;
  // Where the first train stands.
  std::uint32_t node = 0;
  double offset = 0;
  bool forward = true;
  // One train per group of the last layout, the first placed; the car indices of each.
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::unique_ptr<simulation::Train>> trains;
  trainplugin::LegacyWorld world;
  std::unique_ptr<trainplugin::LegacyConsist> dlls;

  std::vector<const simulation::Train*> train_list() const;
};

// The cars of the consist NAME read over the content; null, with the reason in `error`, when the
// file or one of its cars does not read.
std::unique_ptr<ProbeConsist> load_probe_consist(const core::Vfs& vfs, std::string_view name,
                                                 std::string& error);

// Trains for `groups` (car indices into `consist.cars`) in place of the old ones, the first placed
// where the consist stands. False, with the reason in `error` and the old trains kept, when it
// does not go onto the track.
bool make_trains(ProbeConsist& consist, const simulation::TrackNetwork& network,
                 std::vector<std::vector<std::size_t>> groups, std::string& error);

// The legacy controllers of the first train's DLL units, as the DLLs' last layout has them.
void attach_controllers(ProbeConsist& consist);

}  // namespace tarvelo::tools::dll_probe
