#pragma once
// The route's signal units (of its .rtsdb) matched to its track items, for the locomotive DLLs:
// built once on a background task and polled from the main thread without waiting.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_signal_database.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {
class AsyncTasks;
}  // namespace tarvelo::renderer

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

inline constexpr std::uint32_t kNoSignalUnit = 0xFFFFFFFFu;

struct SignalUnits {
  std::vector<formats::SignalUnit> units;
  std::string error;                      // the reader's, empty when the database was read
  std::vector<std::uint32_t> item_units;  // per track item: the unit standing at it, else kNoSignalUnit
};

// Reads the route's signal database and gives each track item its unit (the first unit, in the
// database's order, standing at the item). Never null.
std::shared_ptr<const SignalUnits> build_signal_units(const core::Vfs& vfs, const core::VirtualPath& route,
                                                      const simulation::TrackNetwork& network);

// The unit of signal object `signal` (through its first head's track item), or -1: without a
// table or signal system, and for any index out of range or list that is empty on the way.
std::int32_t signal_unit_of(const SignalUnits* units, const simulation::SignalSystem* signals,
                            std::uint64_t signal);

// The look-ahead filter of the DLLs' other items: every item but a signal item.
bool non_signal_item(const formats::TrackItem& item);

// One build per owner: start() runs it once on the loading queue; poll() answers the table once
// it has finished and null until then. The destructor waits for a build still running.
class SignalUnitsTask {
 public:
  SignalUnitsTask();
  ~SignalUnitsTask();
  SignalUnitsTask(const SignalUnitsTask&) = delete;
  SignalUnitsTask& operator=(const SignalUnitsTask&) = delete;

  // The network must outlive the task (it does not change while the view lives). Later calls,
  // and calls without a file system, do nothing.
  void start(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route,
             const simulation::TrackNetwork& network);
  // As start(), on the given queue (tests hand in their own).
  void start(renderer::AsyncTasks& tasks, std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route,
             const simulation::TrackNetwork& network);
  bool started() const;
  const SignalUnits* poll();
  std::shared_ptr<const SignalUnits> result() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::viewer
