#pragma once
// tarvelo-sim-probe: a route's track network and speed limits, and the rail-joint and track
// models, behind a line protocol, one request a line on standard input and one answer a line,
// for scripts and tests in any language.

#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

inline constexpr int kSimProbeOk = 0;
inline constexpr int kSimProbeLoadFailed = 1;
inline constexpr int kSimProbeUsage = 2;

class SimProbe {
 public:
  // Without a route: only the commands that need none are answered.
  SimProbe();
  // default_limit: the route's own speed limit in m/s; 0 or less for none.
  SimProbe(std::unique_ptr<simulation::TrackNetwork> network, float default_limit);
  ~SimProbe();
  SimProbe(const SimProbe&) = delete;
  SimProbe& operator=(const SimProbe&) = delete;

  // The one-line answer to one request line, without its line end.
  std::string answer(std::string_view line);

  // Null without a route.
  const simulation::TrackNetwork* network() const { return network_.get(); }
  const simulation::SpeedLimits* speed_limits() const { return limits_ ? &*limits_ : nullptr; }

 private:
  std::unique_ptr<simulation::TrackNetwork> network_;
  std::optional<simulation::SpeedLimits> limits_;
};

// args: ROOT ROUTE, or none. Loads ROUTES/ROUTE of the installation at ROOT when given, then
// answers `in` line by line on `out` until its end.
int run_sim_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace tarvelo::tools
