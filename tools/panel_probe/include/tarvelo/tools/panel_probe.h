#pragma once
// tarvelo-panel-probe: the track control panel over a route behind a line protocol, one request a
// line on standard input and its answer (one or more lines) on standard output. Lines of the
// recording actions ("action NAME ARGS") come before the answer of the request that caused them.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvelo::tools {

inline constexpr int kPanelProbeOk = 0;
inline constexpr int kPanelProbeLoadFailed = 1;
inline constexpr int kPanelProbeUsage = 2;

// args: ROOT ROUTE (a folder under ROOT/ROUTES).
int run_panel_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err);

}  // namespace tarvelo::tools
