/*
 * Fills the launcher's lists of routes, consists, paths, activities and situations from the chosen
 * RTS folder, all held in the shared Launcher::State. scan_rts_folder indexes the folder, lists
 * routes and consists, starts the slow consist checks on another thread and then calls
 * scan_route_paths for the chosen route. take_consist_checks picks up the results later.
 * Selections are plain indexes with -1 for none, so replacing a list means setting its index anew.
 * Results of the checks are matched to consists by position, so the consist list must keep its
 * order once the checks have started.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/formats/stock/consist_stock_check.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/rts_scan.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

// Only the name is folded to lower case, so the ending must be given in lower case: "Line.TRK"
// matches ".trk", while ".TRK" as the ending would match nothing. The length test also keeps the
// index subtraction from wrapping below zero.
bool ends_with_lower(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// Makes each lower-case key once instead of in every comparison. The sort is stable, so names that
// differ only in case keep their listed order.
void sort_by_lower(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move is only a cast here; the name is emptied inside emplace_back, after its key has been
  // made.
  for (std::string& name : names) keyed.emplace_back(core::to_lower_ascii(name), std::move(name));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

// A folder counts as a route when a .trk file lies directly in it; other folders under ROUTES are
// left out.
std::vector<std::string> list_routes(const core::Vfs& vfs) {
  std::vector<std::string> routes;
  const auto folder = core::VirtualPath::parse("ROUTES");
  if (!folder) return routes;
  for (const core::VfsName& child : vfs.list_names(*folder)) {
    if (!child.is_directory) continue;
    const auto files = vfs.list_names(child.path);
    if (std::any_of(files.begin(), files.end(), [](const core::VfsName& f) {
          return !f.is_directory && ends_with_lower(f.path.file_name(), ".trk");
        }))
      routes.emplace_back(child.path.file_name());
  }
  return routes;
}

using ListedConsist = formats::ListedConsistFile;

// Each consist file is read, its car files only looked up in the index: whether it can run is
// known for the whole list without reading any engine or wagon.
formats::ConsistStockCheck check_listed_consist(const core::Vfs& vfs, const ListedConsist& listed) {
  std::string error;
  const auto bytes = vfs.read(listed.file, &error);
  formats::ConsistDefinition consist;
  if (bytes) {
    consist = formats::parse_consist(*bytes);
  } else {
    // A failed read is carried on as a consist with an error text, so the check can tell it from a
    // consist that is merely empty.
    consist.error = error.empty() ? "cannot be read" : error;
  }
  return formats::check_consist_stock(vfs, consist);
}

// One file read each: spread over the processors, the list of a large installation is checked in
// the time a small part of its files take. A thread that cannot start leaves its share to the rest.
std::vector<formats::ConsistStockCheck> check_listed_consists(const core::Vfs& vfs,
                                                              const std::vector<ListedConsist>& listed) {
  constexpr std::size_t kShare = 128;  // consists a worker takes at a time
  // Sized before any thread starts: each worker writes its own elements, so no lock is needed as
  // long as the vector is not resized.
  std::vector<formats::ConsistStockCheck> checks(listed.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // fetch_add returns the value before the addition, so workers get 0, 128, 256 and so on, and
    // no two share a range.
    for (std::size_t from = next.fetch_add(kShare); from < listed.size(); from = next.fetch_add(kShare))
      for (std::size_t i = from; i < std::min(from + kShare, listed.size()); ++i)
        checks[i] = check_listed_consist(vfs, listed[i]);
  };
  // Rounded up: 300 consists give (300 + 127) / 128 = 3 shares, so at most 3 workers run even with
  // 8 processors. A processor count of 0 starts no thread, and the caller does everything.
  const std::size_t shares = (listed.size() + kShare - 1) / kShare;
  const std::size_t helpers =
      std::min<std::size_t>({std::size_t(std::thread::hardware_concurrency()), shares, std::size_t(4)});
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < helpers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  // The calling thread is a worker too, which is why the loop above starts at 1. The joins must
  // come before the return, since the workers use this function's locals by reference.
  work();
  for (std::thread& thread : threads) thread.join();
  return checks;
}

// The checks run beside the menu, whose lists show at once and their marks once the checks end;
// where no thread can start they run here.
void start_consist_checks(Launcher::State& s, std::vector<ListedConsist> consists) {
  const auto listed = std::make_shared<const std::vector<ListedConsist>>(std::move(consists));
  // The task holds its own shares of the file system and the list, so it does not depend on the
  // state keeping them.
  const auto check = [vfs = std::shared_ptr<const core::Vfs>(s.vfs), listed] {
    return check_listed_consists(*vfs, *listed);
  };
  try {
    // With launch::async the task runs at once on its own thread. A deferred task would never
    // report ready to the zero wait in take_consist_checks.
    s.pending_consist_checks = std::async(std::launch::async, check);
  } catch (const std::system_error&) {
    // The future stays empty in this case, so take_consist_checks returns early and leaves these
    // results alone.
    s.consist_checks = check();
  }
}

std::string display_key(const formats::TrackPath& path) {
  return core::to_lower_ascii(path.display_name.empty() ? path.name : path.display_name);
}

}  // namespace

void Launcher::scan_rts_folder() {
  State& s = *state_;
  s.routes.clear();
  s.consists.clear();
  // A scan still checking waits here: its checks read the content of the folder before.
  s.pending_consist_checks = {};
  s.consist_checks.clear();
  s.paths.clear();
  s.route_index = s.consist_index = s.path_index = -1;
  s.vfs.reset();
  s.status_message.clear();
  s.status_tab = -1;
  if (!has_routes_folder(s.root)) {
    s.status_message = viewer::tr("There is no ROUTES folder here: give the RTS folder.");
    return;
  }
  s.vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*s.vfs, s.root, core::read_vfs_config(s.root));
  s.vfs->rebuild_index();
  s.routes = list_routes(*s.vfs);
  sort_by_lower(s.routes);
  std::vector<ListedConsist> consists = formats::list_consist_files(*s.vfs);
  std::stable_sort(consists.begin(), consists.end(), [](const ListedConsist& a, const ListedConsist& b) {
    return core::to_lower_ascii(a.name) < core::to_lower_ascii(b.name);
  });
  for (const ListedConsist& listed : consists) s.consists.push_back(listed.name);
  // The names are copied out before the vector is moved away, in the same sorted order, so check
  // number i belongs to consist number i.
  start_consist_checks(s, std::move(consists));
  s.route_index = index_of_name(s.routes, viewer::read_setting("launcher_route"));
  s.consist_index = index_of_name(s.consists, viewer::read_setting("launcher_consist"));
  scan_route_paths();
  // Comes after scan_route_paths, which clears the path index and fills the list searched here.
  if (const auto saved = viewer::read_setting("launcher_path"); saved && !saved->empty()) {
    const std::string key = core::to_lower_ascii(*saved);
    for (std::size_t i = 0; i < s.paths.size(); ++i)
      if (core::to_lower_ascii(s.paths[i].name) == key) s.path_index = static_cast<std::int32_t>(i);
  }
  if (s.routes.empty()) s.status_message = viewer::tr("No routes in this folder.");
}

// Without wait this only asks whether the checks have ended and does not block. get() empties the
// future, so later calls return at the first test until a new scan starts.
void Launcher::take_consist_checks(bool wait) const {
  State& s = *state_;
  if (!s.pending_consist_checks.valid()) return;
  if (!wait && s.pending_consist_checks.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  s.consist_checks = s.pending_consist_checks.get();
}

void Launcher::scan_route_paths() {
  State& s = *state_;
  // Done before the early returns, so the situations are listed even when no route is chosen.
  refresh_situations();
  s.paths.clear();
  s.path_index = -1;
  s.activities.clear();
  s.activity_index = -1;
  if (!s.vfs || s.route_index < 0 || s.route_index >= static_cast<int>(s.routes.size())) return;
  const auto route = core::VirtualPath::parse("ROUTES/" + s.routes[s.route_index]);
  if (!route) return;
  s.activities = formats::list_route_activities(*s.vfs, *route);
  std::erase_if(s.activities, [](const formats::RouteActivity& a) { return !a.activity.error.empty(); });
  s.paths = formats::list_route_paths(*s.vfs, *route);
  formats::remove_unusable_paths(s.paths);
  std::stable_sort(s.paths.begin(), s.paths.end(),
                   [](const formats::TrackPath& a, const formats::TrackPath& b) {
                     return display_key(a) < display_key(b);
                   });
}

// Takes the choice from the saved setting, whereas update_situations keeps the one made in the
// menu.
void Launcher::refresh_situations() {
  State& s = *state_;
  s.situations = list_situation_files(situation_path());
  s.situation_index = -1;
  if (const auto saved = viewer::read_setting("launcher_situation"); saved && !saved->empty())
    for (std::size_t i = 0; i < s.situations.size(); ++i)
      if (s.situations[i] == *saved) s.situation_index = static_cast<std::int32_t>(i);
}

void Launcher::update_situations() {
  State& s = *state_;
  std::vector<std::string> now = list_situation_files(situation_path());
  if (now == s.situations) return;
  // The choice is remembered by name because positions shift: with "b" chosen in {a, b}, deleting
  // "a" moves it from 1 to 0. If the chosen file is gone, the index stays -1.
  std::optional<std::string> chosen;
  if (s.situation_index >= 0 && s.situation_index < static_cast<int>(s.situations.size()))
    chosen = s.situations[s.situation_index];
  s.situations = std::move(now);
  s.situation_index = -1;
  if (chosen) {
    const auto it = std::find(s.situations.begin(), s.situations.end(), *chosen);
    if (it != s.situations.end()) s.situation_index = static_cast<std::int32_t>(it - s.situations.begin());
  }
}

}  // namespace tarvelo::game
