/*
 * Adds up the time between marks under named stages and writes the totals as one line. restart
 * sets the starting point, and each mark charges the time since the latest mark to its name. The
 * clock readings come from the caller and have to share one clock.
 */
#include "tarvelo/viewer/shell/start/loading_stages.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace tarvelo::viewer {

struct LoadingStages::Impl {
  // Starts at 0, so a mark without a restart before it is charged the whole clock reading.
  std::int64_t last_ns = 0;
  std::vector<std::pair<std::string, std::int64_t>> stages;  // name, nanoseconds
};

LoadingStages::LoadingStages() : impl_(std::make_unique<Impl>()) {}

LoadingStages::~LoadingStages() = default;

void LoadingStages::restart(std::int64_t now_ns) {
  impl_->stages.clear();
  impl_->last_ns = now_ns;
}

void LoadingStages::mark(const std::string& name, std::int64_t now_ns) {
  // A clock that went back (a restart between marks) counts as no time rather than as negative.
  const std::int64_t spent = std::max<std::int64_t>(now_ns - impl_->last_ns, 0);
  // Keeps the latest reading: after 100, the marks 80 and 120 are charged 0 and 20, not 0 and 40.
  impl_->last_ns = std::max(impl_->last_ns, now_ns);
  // A repeated name adds to its first entry, so the line lists stages in the order they first
  // appeared.
  for (auto& [stage, ns] : impl_->stages)
    if (stage == name) {
      ns += spent;
      return;
    }
  impl_->stages.emplace_back(name, spent);
}

bool LoadingStages::has(const std::string& name) const {
  return std::any_of(impl_->stages.begin(), impl_->stages.end(),
                     [&](const auto& stage) { return stage.first == name; });
}

std::string LoadingStages::line() const {
  std::ostringstream out;
  out << "loading stages:";
  const char* separator = " ";
  for (const auto& [name, ns] : impl_->stages) {
    // Adding half a millisecond rounds to the nearest one: 1500000 ns prints as 2 ms, 1499999 as 1
    // ms.
    out << separator << name << ' ' << (ns + 500000) / 1000000 << " ms";
    separator = ", ";
  }
  out << '\n';
  return out.str();
}

LoadingStages& start_stages() {
  // Built on the first call and shared by all callers; marks on it are not guarded by a lock.
  static LoadingStages stages;
  return stages;
}

}  // namespace tarvelo::viewer
