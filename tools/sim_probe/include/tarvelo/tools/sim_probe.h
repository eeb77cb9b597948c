#pragma once
// tarvelo-sim-probe: a route's track network and speed limits behind a line protocol, one
// request a line on standard input and one answer a line, for scripts and tests in any
// language.

#include "tarvelo/simulation/speed_limits.h"
#include "tarvelo/simulation/track_network.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

inline constexpr int kSimProbeOk = 0;
inline constexpr int kSimProbeLoadFailed = 1;
inline constexpr int kSimProbeUsage = 2;

class SimProbe {
 public:
  // default_limit: the route's own speed limit in m/s; 0 or less for none.
  SimProbe(std::unique_ptr<simulation::TrackNetwork> network, float default_limit);
  ~SimProbe();
  SimProbe(const SimProbe&) = delete;
  SimProbe& operator=(const SimProbe&) = delete;

  // The one-line answer to one request line, without its line end.
  std::string answer(std::string_view line);

  const simulation::TrackNetwork& network() const;
  const simulation::SpeedLimits& speed_limits() const;

 private:
  std::unique_ptr<simulation::TrackNetwork> network_;
  simulation::SpeedLimits limits_;
};

// args: ROOT ROUTE. Loads ROUTES/ROUTE of the installation at ROOT, then answers `in` line by
// line on `out` until its end.
int run_sim_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace tarvelo::tools
