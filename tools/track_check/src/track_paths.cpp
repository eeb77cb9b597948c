/*
 * Resolves each readable path file of a route on the network, traces the result and prints how
 * many succeed, with the legs and junction passes they cover. A path must pass both steps to count
 * as resolved. Whatever goes wrong becomes a problem line in the report and not a failure of the
 * check.
 */
#include "track_paths.h"

#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/tools/printf_text.h"

#include <ostream>
#include <string>
#include <vector>

namespace tarvelo::tools {

namespace {
// Problems past these are counted on one line, so that none goes unsaid.
constexpr size_t kProblemLines = 8;
}  // namespace

void check_paths(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                 const simulation::TrackNetwork& network, std::ostream& out) {
  size_t tried = 0, resolved = 0, legs = 0, passes = 0;
  std::vector<std::string> problems;
  std::vector<std::string> unread;
  for (const formats::TrackPath& path : formats::list_route_paths(vfs, route_folder)) {
    // Not tried, yet said: a path file that cannot be read is no path of the route.
    if (!path.error.empty() || path.nodes.empty()) {
      // Kept apart from `problems` and out of `tried`, so "N of M resolve" speaks only of paths
      // that were attempted.
      unread.push_back(path.name + ": " + (path.error.empty() ? "no path nodes" : "not read: " + path.error));
      continue;
    }
    ++tried;
    std::string error;
    const simulation::RoutePath route = simulation::resolve_path(network, path, &error);
    if (!route.valid) {
      problems.push_back(path.name + ": " + error);
      continue;
    }
    const simulation::TracedPath traced = simulation::trace_path(network, route);
    // A trace without runs counts as a problem even when it gives no error text.
    if (!traced.error.empty() || traced.runs.empty()) {
      problems.push_back(path.name + ": " + traced.error);
      continue;
    }
    ++resolved;
    legs += traced.runs.size();
    for (const simulation::TrackRun& run : traced.runs) passes += run.passes.size();
  }
  out << printf_text("  paths: %zu of %zu resolve (%zu legs, %zu junction passes)\n", resolved, tried, legs,
                     passes);
  // Unread files come last, so they are the first to fall under the "more" line: 12 unresolved and
  // 1 unread print 8 lines, then "and 5 more".
  problems.insert(problems.end(), unread.begin(), unread.end());
  for (size_t i = 0; i < problems.size() && i < kProblemLines; ++i) out << "    " << problems[i] << '\n';
  if (problems.size() > kProblemLines)
    out << printf_text("    and %zu more\n", problems.size() - kProblemLines);
}

}  // namespace tarvelo::tools
