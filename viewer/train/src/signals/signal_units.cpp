// The route's signal units matched to its track items, built once on the loading queue.

#include "tarvelo/viewer/train/signals/signal_units.h"

#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

#include <exception>
#include <future>
#include <utility>

namespace tarvelo::viewer {
namespace {

using Table = std::shared_ptr<const SignalUnits>;

// Wraps the reason in a table without units, so a failure reaches the poller as an ordinary
// result.
Table failed(std::string why) {
  auto table = std::make_shared<SignalUnits>();
  table->error = "task failed: " + std::move(why);
  return table;
}

}  // namespace

std::shared_ptr<const SignalUnits> build_signal_units(const core::Vfs& vfs, const core::VirtualPath& route,
                                                      const simulation::TrackNetwork& network) {
  auto table = std::make_shared<SignalUnits>();
  formats::RouteSignalDatabase db = formats::load_route_signal_database(vfs, route);
  const std::vector<std::int32_t> indices = formats::signal_unit_indices(network.database().items, db);
  table->item_units.reserve(indices.size());
  // Every index gets an entry, even one without a unit, because signal_unit_of looks units up by
  // track item number.
  for (const std::int32_t unit : indices)
    table->item_units.push_back(unit < 0 ? kNoSignalUnit : static_cast<std::uint32_t>(unit));
  // Moved out only after signal_unit_indices has read the database, which would otherwise find its
  // units gone.
  table->units = std::move(db.units);
  table->error = std::move(db.error);
  return table;
}

// Goes from the signal to its first head, that head's track item and the item's unit, giving -1 at
// the first index out of range. With heads {7, 8}, head 7 on item 120 and item_units[120] = 4, the
// answer is 4 if there are at least five units; head 8 is not looked at.
std::int32_t signal_unit_of(const SignalUnits* units, const simulation::SignalSystem* signals,
                            std::uint64_t signal) {
  if (!units || !signals || signal >= signals->signals.size()) return -1;
  const std::vector<std::uint32_t>& heads = signals->signals[signal].heads;
  if (heads.empty() || heads.front() >= signals->heads.size()) return -1;
  const std::uint32_t item = signals->heads[heads.front()].track_item;
  if (item >= units->item_units.size()) return -1;
  const std::uint32_t unit = units->item_units[item];
  // Catches kNoSignalUnit too, as long as that value is not below the number of units.
  return unit >= units->units.size() ? -1 : static_cast<std::int32_t>(unit);
}

bool non_signal_item(const formats::TrackItem& item) { return item.kind != formats::TrackItemKind::Signal; }

struct SignalUnitsTask::Impl {
  bool started = false;
  std::future<Table> future;
  Table result;
};

SignalUnitsTask::SignalUnitsTask() : impl_(std::make_unique<Impl>()) {}

SignalUnitsTask::~SignalUnitsTask() {
  // The task reads the view's network: it must be done before the view goes.
  if (impl_->future.valid()) impl_->future.wait();
}

void SignalUnitsTask::start(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route,
                            const simulation::TrackNetwork& network) {
  start(renderer::background_tasks(), std::move(vfs), std::move(route), network);
}

void SignalUnitsTask::start(renderer::AsyncTasks& tasks, std::shared_ptr<const core::Vfs> vfs,
                            core::VirtualPath route, const simulation::TrackNetwork& network) {
  // A call without a file system leaves started false, so a later one can still start the task.
  if (impl_->started || !vfs) return;
  impl_->started = true;
  // The task owns the files and the folder but only points to the network, hence the wait in the
  // destructor.
  impl_->future = renderer::start_task<Table>(
      tasks, [files = std::move(vfs), folder = std::move(route), net = &network]() -> Table {
        try {
          return build_signal_units(*files, folder, *net);
        } catch (const std::exception& e) {
          return failed(e.what());
        }
      });
}

bool SignalUnitsTask::started() const { return impl_->started; }

// Null until the task is done, then the same table each time. A future's get() works once, so the
// stored result is tested first.
const SignalUnits* SignalUnitsTask::poll() {
  if (!impl_->result && renderer::task_ready(impl_->future)) {
    try {
      impl_->result = impl_->future.get();
    } catch (const std::exception& e) {  // a task dropped unrun
      impl_->result = failed(e.what());
    }
  }
  return impl_->result.get();
}

// Does not look at the future: it stays null until poll has stored a table.
std::shared_ptr<const SignalUnits> SignalUnitsTask::result() const { return impl_->result; }

}  // namespace tarvelo::viewer
