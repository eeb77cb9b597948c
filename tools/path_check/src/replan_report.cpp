/*
 * Sets the junctions a path's author chose against those the route search picks when it is given
 * just the start and the last point. Each resolved path is traced twice on the same network, as
 * authored and as planned, and the passes of the two first runs are compared both regardless of
 * order and in order. A path that fails at any stage prints its error and stays out of the closing
 * totals.
 */
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/tools/path_check.h"
#include "tarvelo/tools/printf_text.h"

#include <ostream>
#include <set>
#include <tuple>

namespace tarvelo::tools {

namespace {

// The same start and end; every junction between them left to the route search.
simulation::RoutePath planned_path(const simulation::RoutePath& path) {
  simulation::RoutePath planned = path;
  planned.points.clear();
  if (!path.points.empty()) {
    simulation::PathPoint last = path.points.back();
    last.junctions_to_pass.clear();
    last.branches.clear();
    planned.points.push_back(std::move(last));
  }
  return planned;
}

// A trace without runs fails even when it carries no error, which is what lets the report call
// runs.front() afterwards.
bool failed(const simulation::TracedPath& way) { return !way.error.empty() || way.runs.empty(); }

}  // namespace

void replan_report(const simulation::TrackNetwork& network, const std::vector<formats::TrackPath>& paths,
                   std::ostream& out) {
  size_t chosen = 0;
  size_t total = 0;
  for (const formats::TrackPath& path : paths) {
    std::string error;
    const simulation::RoutePath resolved = simulation::resolve_path(network, path, &error);
    if (!resolved.valid) {
      // Said, as the path runs say it; it counts nothing.
      out << "  " << path.path_name << ": " << error << '\n';
      continue;
    }
    const simulation::TracedPath pat = simulation::trace_path(network, resolved);
    const simulation::TracedPath planned = simulation::trace_path(network, planned_path(resolved));
    if (failed(pat) || failed(planned)) {
      out << "  " << path.path_name << ": " << (failed(pat) ? pat.error : planned.error) << '\n';
      continue;
    }
    const auto& p = pat.runs.front().passes;
    const auto& q = planned.runs.front().passes;
    // A multiset, as a way can pass the same branch twice: two such passes in the .pat and one in
    // the plan count as one match, not two.
    std::multiset<std::tuple<uint32_t, uint32_t, bool>> keys;
    for (const simulation::RunPass& pass : p) keys.insert({pass.node, pass.branch, pass.facing});
    for (const simulation::RunPass& pass : q) {
      const auto found = keys.find({pass.node, pass.branch, pass.facing});
      if (found == keys.end()) continue;
      // Erased by iterator, so a single entry goes; erasing by value would drop its equals too.
      keys.erase(found);
      ++chosen;
    }
    total += p.size();
    // Counts the common beginning, facing left out: with 4 and 3 passes that agree, j ends at 3
    // and no first difference is printed.
    size_t j = 0;
    while (j < p.size() && j < q.size() && p[j].node == q[j].node && p[j].branch == q[j].branch) ++j;
    out << printf_text("  %s: %.0f m by the .pat, %.0f m planned; same for %zu of %zu junctions",
                       path.path_name.c_str(), pat.runs.front().length(), planned.runs.front().length(), j,
                       p.size());
    if (j < p.size() && j < q.size())
      out << printf_text(
          "; first difference: .pat junction %u branch %u, planned junction %u branch %u at %.0f m",
          p[j].node, p[j].branch, q[j].node, q[j].branch, q[j].distance);
    out << '\n';
  }
  out << printf_text("  junction passes as the authors chose them: %zu of %zu\n", chosen, total);
}

}  // namespace tarvelo::tools
