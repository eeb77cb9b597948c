/*
 * Sets up the player's start-up train, looks up paths and prints the view's reports. The functions
 * that take the context are the entry points; startup, summary and traffic pass on to overloads in
 * the unnamed namespace that need only the view and the fields. Findpath, pathstart and onpath
 * share one way of getting a name: they cut it from the raw request line and give it to the view's
 * search.
 */
#include "driving/probe_start.h"

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/formats/activities/activity.h"

namespace tarvelo::tools::train_probe {
namespace {

std::string flag(bool on) { return on ? "1" : "0"; }

// Everything after the request word: path names hold blanks.
std::string_view rest_of(std::string_view line, std::string_view request) {
  // The result is a view into the line, so the line must outlive it. "findpath  North yard\r"
  // gives "North yard", and a bare word gives an empty view. The line must contain the request
  // word.
  std::string_view rest = line.substr(line.find(request) + request.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
    rest.remove_suffix(1);
  return rest;
}

// As the route scene's attach: the consist as the player's train, waiting for its path start.
std::string startup(viewer::TrainModel& view, const Fields& f) {
  if (f.size() < 2 || f.size() > 3) return "error usage: startup CONSIST [PATH]";
  // The steps take effect one by one: when the path below is not found, the consist is already
  // loaded and the wait already set.
  if (std::string error = view.load_startup_consist(f[1]); !error.empty()) return "error " + error;
  view.player_start.wait_for_path_start();
  // Without a PATH the view is asked for an empty name.
  const std::string_view name = f.size() == 3 ? f[2] : std::string_view();
  const formats::TrackPath* path = view.route_path(name);
  if (!path) return "error no path '" + std::string(name) + "' on the route";
  view.paths.choose_start(*path);
  return "ok";
}

std::string summary(const viewer::TrainModel& view, const Fields& f) {
  const auto k = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!k) return "error usage: summary K";
  // K is a position in this list, not a train's id; the id is printed so that the two can be
  // matched. Taking the list once lets the range test and the read see the same entries.
  const std::vector<viewer::TrainSummary> all = view.train_summaries();
  if (*k >= all.size()) return "error no summary " + std::string(f[1]);
  const viewer::TrainSummary& s = all[*k];
  // The name stands last, so blanks in it cannot shift the other values.
  return "summary " + std::string(f[1]) + " id " + std::to_string(s.id) + " role " + std::to_string(s.role) +
         " speed " + fixed3(s.speed) + " placed " + flag(s.placed) + " cars " + std::to_string(s.cars) +
         " length " + fixed3(s.length) + " driver " + fixed3(s.driver_value) + " marked " + flag(s.marked) +
         " awake " + flag(s.awake) + " name " + s.name;
}

std::string traffic(viewer::TrainModel& view, const Fields& f) {
  const auto id = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: traffic ID PATH";
  viewer::TrainModel::Unit* unit = view.unit_of(*id);
  if (!unit) return "error no such train";
  // This service exists only for the call. Just its name, taken from the unit, and its path are
  // set; the rest keeps its defaults.
  formats::ActivityService service;
  service.name = unit->name;
  service.path = std::string(f[2]);
  return done(view.resolve_activity_path(*unit, service));
}

}  // namespace

// The first argument picks the overload: c.view leads to the function above, so this does not call
// itself.
std::string startup(ProbeContext& c, const Fields& f) { return startup(c.view, f); }
std::string message(ProbeContext& c, const Fields&) { return "message " + c.view.windows.message(); }
std::string status(ProbeContext& c, const Fields&) { return "status " + c.view.status_line(); }
std::string loading(ProbeContext& c, const Fields&) {
  // The three values come from one call and so belong to the same moment.
  const viewer::LoadingState state = c.view.loading_state();
  return "loading " + flag(state.settled) + " " + std::to_string(state.count) + " " + flag(state.cab_wanted);
}
std::string driven(ProbeContext& c, const Fields&) {
  return "driven " + std::to_string(c.view.driven_car_index());
}
std::string summary(ProbeContext& c, const Fields& f) { return summary(c.view, f); }

std::string findpath(ProbeContext& c, const Fields&) {
  const formats::TrackPath* path = c.view.find_path(rest_of(c.line, "findpath"));
  // The found path's own name is printed, not the text asked for, which shows what the search
  // matched.
  return path ? "findpath " + path->name : std::string("findpath none");
}

std::string pathstart(ProbeContext& c, const Fields&) {
  const formats::TrackPath* path = c.view.find_path(rest_of(c.line, "pathstart"));
  // An unknown path and a path without a start both end in "pathstart none".
  const auto start = path ? c.view.path_start(*path) : std::nullopt;
  if (!start) return "pathstart none";
  return "pathstart " + std::to_string(start->node) + " " + fixed3(start->offset) + " " +
         flag(start->forward);
}

std::string onpath(ProbeContext& c, const Fields&) {
  const std::string_view name = rest_of(c.line, "onpath");
  const formats::TrackPath* path = c.view.find_path(name);
  // Here an unknown name is an error, where findpath and pathstart answer "none".
  if (!path) return "error no path " + std::string(name);
  return done(c.view.put_on_path_start(*path));
}

std::string traffic(ProbeContext& c, const Fields& f) { return traffic(c.view, f); }

std::string progress(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: progress ID";
  return "progress " + c.view.path_progress_text(*id);
}

}  // namespace tarvelo::tools::train_probe
