// The locomotive-DLL set's share of the statistics line: what its world record holds, where the
// player and the engineer are, and how many units of each train the host runs on their DLLs.
#include "core/train_model.h"
#include "tarvelo/core/printf_text.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {

std::string TrainDlls::status(const TrainModel& trains) const {
  // Without a DLL set the text is empty; otherwise it opens with "; ", ready to be appended to a
  // longer line.
  if (!set_) return {};
  const LegacyDlls& set = *set_;
  const trainplugin::LegacyWorld& w = set.world;
  std::size_t ahead = 0, under = 0, behind = 0;
  for (const dllhost::ItemAhead& item : w.items_ahead) {
    // The kinds are those feed_world writes: 1 in front of the train, 4 between its rear and
    // front, 2 behind.
    if (item.kind == 1)
      ++ahead;
    else if (item.kind == 4)
      ++under;
    else
      ++behind;
  }
  std::size_t signal_count = 0, with_entry = 0;
  // Counting starts at list 1, because list 0 holds the single record made from the train's
  // next-signal state rather than signals found around it.
  for (std::size_t list = 1; list < w.signals.size(); ++list)
    for (const dllhost::SignalRecord& signal : w.signals[list]) {
      ++signal_count;
      // A negative unit marks a signal without a table entry.
      if (signal.signal_unit >= 0) ++with_entry;
    }
  std::string line = core::printf_text(
      "; dll items %zu ahead %zu under %zu behind (searched %.0f / %.0f m, asked %.0f m), alsn signals %zu, "
      "%zu with an entry",
      ahead, under, behind, searched_ahead_, searched_behind_, static_cast<double>(set.scan_distance()),
      signal_count, with_entry);
  // Cars are shown counted from 1, so index -1, or no consist, shows as 0.
  const std::int64_t player = set.consist ? set.driven_unit() + 1 : 0;
  line += core::printf_text("; dll player car %zu, cab car %zu, engineer %s in car %zu",
                            static_cast<std::size_t>(player),
                            static_cast<std::size_t>(trains.cabs.driven_car() + 1),
                            engineer_mode_word(trains.engineer.state().mode),
                            static_cast<std::size_t>(trains.cabs.viewed_car() + 1));
  const std::size_t host_trains = set.dll_host_train_count();
  line += "; dll host trains " + std::to_string(host_trains) + " (";
  for (std::size_t g = 0; g < host_trains; ++g) {
    // Each train spans two neighbouring offsets, so the list needs one entry more than there are
    // trains: 0, 3, 8 means trains of 3 and 5 cars.
    const std::vector<std::uint64_t>& offsets = set.consist->group_offsets();
    const std::uint64_t count = offsets[g + 1] - offsets[g];
    std::size_t initialised = 0, bound = 0;
    for (std::uint64_t j = 0; j < count; ++j) {
      // A car without an output is left out of the first count but can still count as bound.
      const dllhost::UnitOutput* output = set.consist->group_output(g, j);
      if (output && (output->loco_flags & 0x20u) != 0) ++initialised;
      if (set.consist->group_flag(g, j)) ++bound;
    }
    if (g != 0) line += ", ";
    line +=
        core::printf_text("%zu cars %zu/%zu DLLs bound", static_cast<std::size_t>(count), initialised, bound);
  }
  line += ")";
  return line;
}

}  // namespace tarvelo::viewer
