/*
 * Runs the whole track check: run_track_check mounts the installation, picks the routes and passes
 * each to check_route, which loads one network and hands it to every check in turn. Strict checks
 * report through a failure count that outlives the run, and its change decides the exit code. The
 * speed post part is a survey that reads each post's angle in four ways and prints how well each
 * reading fits the track, without affecting the result.
 */
#include "tarvelo/core/help_request.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/failure_report.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/track_check.h"
#include "track_paths.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <ostream>

namespace tarvelo::tools {

namespace {

// A speed post placed on the track: node and offset are where look_ahead starts from, and
// faces_back says whether the post points against the node's heading there. Only faces_back
// depends on the angle reading.
struct SpeedPostSite {
  uint32_t node = 0;
  double offset = 0;
  formats::SpeedPost post;
  bool faces_back = false;
};

using SpeedPostSites = std::map<uint32_t, SpeedPostSite>;

// Indexed by the reading number, so the order must match the arithmetic in collect_speed_posts.
constexpr const char* kReadingNames[] = {"angle", "angle+pi", "pi/2-angle", "3pi/2-angle (used)"};
// Must stay above the 1e8 bound that count_agreement uses to recognise a distance that was found.
constexpr double kNotFound = 1e9;

// Gathers the posts that vector nodes refer to, keyed by item id; if several nodes refer to one
// item, the last reference stays.
SpeedPostSites collect_speed_posts(const simulation::TrackNetwork& network, int reading) {
  SpeedPostSites sites;
  const auto& items = network.database().items;
  for (uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode) continue;
    for (const simulation::NodeItem& ref : node->items) {
      if (ref.id >= items.size()) continue;
      const auto post = formats::decode_speed_post(items[ref.id]);
      const auto pose = network.location_at(i, ref.distance);
      if (!post || !pose) continue;
      double a = post->angle;
      // Bit 1 of the reading mirrors the angle and bit 0 adds half a turn. For an angle of 0,
      // readings 0 to 3 give 0, pi, pi/2 and 3pi/2.
      if (reading >= 2) a = std::numbers::pi / 2 - a;
      if (reading % 2 == 1) a += std::numbers::pi;
      // A negative cosine means more than a quarter turn from the track heading. With a = 3pi/2
      // and a heading of pi/2 the cosine is -1, so the post faces back.
      sites[ref.id] = {i, ref.distance, *post, std::cos(a - pose->heading) < 0};
    }
  }
  return sites;
}

bool is_plain_limit(const SpeedPostSite& site) { return site.post.limit && !site.post.restriction_end; }

// Warning boards: A agree, B do not. Restriction ends: C agree, D do not.
struct ReadingCounts {
  size_t a = 0, b = 0, c = 0, d = 0;
};

// Scores one reading by two independent tests. Posts for which no matching limit is found enter
// neither count, so the totals can be smaller than the number of posts.
ReadingCounts count_agreement(const simulation::TrackNetwork& network, const SpeedPostSites& sites) {
  const simulation::TrackItemPredicate is_site = [&](const formats::TrackItem& item) {
    return sites.count(item.id) != 0;
  };
  ReadingCounts counts;
  for (const auto& [id, site] : sites) {
    if (!site.post.warning || !(site.post.number > 0)) continue;
    double distance[2] = {kNotFound, kNotFound};  // forwards, backwards
    // The search goes both ways because the board's own facing is what is being tested and cannot
    // choose the direction.
    for (const bool forward : {true, false}) {
      const auto seen = simulation::look_ahead(network, site.node, site.offset, forward, 3000, is_site, 64);
      for (const simulation::LookAheadItem& item : seen.items) {
        const auto other = sites.find(item.item);
        if (other == sites.end() || !is_plain_limit(other->second)) continue;
        // The limit's speed is converted to km/h before it is compared with the board's number,
        // with a tolerance of 1: a board of 60 accepts 59.5 but not 62.
        if (std::fabs(static_cast<float>(core::kmh_of(other->second.post.speed)) - site.post.number) > 1)
          continue;
        distance[forward ? 0 : 1] = item.distance;
        break;
      }
    }
    if (!(distance[0] < 1e8 || distance[1] < 1e8)) continue;
    // The nearer match is taken as the limit the board announces, and a tie counts as forwards.
    // With 800 forwards and nothing backwards the limit lies forwards, so the reading agrees if
    // the board faces back, towards a train running forwards.
    const bool ahead_forwards = distance[1] >= distance[0];
    (site.faces_back == ahead_forwards ? counts.a : counts.b)++;
  }
  for (const auto& [id, site] : sites) {
    if (!site.post.limit || !site.post.restriction_end) continue;
    const auto seen =
        simulation::look_ahead(network, site.node, site.offset, !site.faces_back, 5000, is_site, 64);
    // For an end post that faces back the search runs backwards, and a limit met with item.forward
    // false agrees if it faces back as well. The first plain limit at 50 or more decides; nearer
    // ones are passed over.
    for (const simulation::LookAheadItem& item : seen.items) {
      const auto other = sites.find(item.item);
      if (other == sites.end() || !is_plain_limit(other->second) || item.distance < 50) continue;
      (other->second.faces_back == !item.forward ? counts.c : counts.d)++;
      break;
    }
  }
  return counts;
}

void check_speed_posts(const simulation::TrackNetwork& network, std::ostream& out) {
  std::string result;
  size_t site_count = 0;
  for (int reading = 0; reading < 4; ++reading) {
    const SpeedPostSites sites = collect_speed_posts(network, reading);
    // The reading changes only the facing, not which posts are found, so an empty set shows up at
    // the first reading and nothing is printed.
    if (sites.empty()) return;
    site_count = sites.size();
    const ReadingCounts n = count_agreement(network, sites);
    // Each pair is agreeing/decided: 3 boards that agree and 1 that does not print as 3/4.
    result += printf_text("%s%s %zu/%zu, %zu/%zu", reading == 0 ? "" : "; ", kReadingNames[reading], n.a,
                          n.a + n.b, n.c, n.c + n.d);
  }
  out << printf_text("  speed posts: %zu; agreeing (warning boards, restriction ends) by reading: %s\n",
                     site_count, result.c_str());
}

struct RouteCounts {
  std::map<uint8_t, size_t> nodes;
  std::map<uint8_t, size_t> items;
};

RouteCounts count_route(const simulation::TrackNetwork& network) {
  RouteCounts c;
  for (uint32_t i = 1; i < network.node_count(); ++i)
    if (const simulation::NetworkNode* node = network.node(i)) ++c.nodes[node->kind];
  for (const formats::TrackItem& item : network.database().items) ++c.items[static_cast<uint8_t>(item.kind)];
  return c;
}

// The counts are taken by non-const reference because operator[] adds a zero for a node kind the
// route lacks.
void print_summary(const simulation::TrackNetwork& network, RouteCounts& c, const std::string& route,
                   double ms, std::ostream& out) {
  out << route << ": " << c.nodes[formats::kTrackVectorNode] << " vector, "
      << c.nodes[formats::kTrackJunctionNode] << " junction, " << c.nodes[formats::kTrackEndNode]
      << " end nodes; " << network.database().items.size() << " items (";
  bool first = true;
  for (const auto& [kind, count] : c.items) {
    out << (first ? "" : ", ") << count << ' ' << formats::track_item_kind_name(kind);
    first = false;
  }
  out << printf_text("); %zu track sections, %zu track shapes; %.0f ms\n", network.sections().sections.size(),
                     network.sections().shapes.size(), ms);
}

// All checks share the one loaded network, and their order is also the order of the printed
// report.
void check_route(const core::Vfs& vfs, const std::string& route, std::ostream& out) {
  const auto folder = core::VirtualPath::parse("ROUTES/" + route);
  if (!folder) {
    out << route << ": not loaded: no route folder\n";
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  const std::unique_ptr<simulation::TrackNetwork> network =
      simulation::load_track_network(vfs, *folder, &error);
  if (!network) {
    out << route << ": not loaded: " << error << '\n';
    return;
  }
  // The summary's time covers loading and counting, before anything is printed.
  RouteCounts counts = count_route(*network);
  const auto counted = std::chrono::steady_clock::now();
  const double ms =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(counted - start).count()) /
      1e6;
  print_summary(*network, counts, route, ms, out);
  check_track_data(*network, route, out);
  check_rides(*network, out);
  check_signal_look_ahead(*network, out);
  check_switch_shapes(vfs, *network, out);
  check_joint_gaps(*network, route, out);
  check_track_objects(vfs, *folder, route, *network, out);
  check_paths(vfs, *folder, *network, out);
  check_speed_posts(*network, out);
}

// Plain files directly under ROUTES are left out; only folders count as routes.
std::vector<std::string> listed_routes(const core::Vfs& vfs) {
  std::vector<std::string> routes;
  const auto folder = core::VirtualPath::parse("ROUTES");
  if (!folder) return routes;
  for (const core::VfsListEntry& entry : vfs.list(*folder))
    if (entry.is_directory) routes.emplace_back(entry.path.file_name());
  return routes;
}

}  // namespace

int run_track_check(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty() || core::asks_for_help(args)) {
    out << "usage: tarvelo-track-check <installation root> [route...]\n";
    return kTrackCheckUsage;
  }
  const std::filesystem::path root(args[0]);
  std::error_code ec;
  // A mistyped root would otherwise mount nothing and report that all checks passed.
  if (!std::filesystem::is_directory(root, ec)) {
    out << "installation root " << args[0] << ": not a folder\n";
    return kTrackCheckFailed;
  }
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  // Routes named on the command line replace the listing and are used as typed; check_route
  // reports one that cannot be loaded.
  const std::vector<std::string> routes =
      args.size() > 1 ? std::vector<std::string>(args.begin() + 1, args.end()) : listed_routes(vfs);
  // Compared with the count at the start, so that a test can run the check more than once.
  const int32_t before = failure_count;
  for (const std::string& route : routes) check_route(vfs, route, out);
  const bool failed = failure_count != before;
  out << (failed ? "track check: FAILURES\n" : "track check: all strict checks passed\n");
  return failed ? kTrackCheckFailed : kTrackCheckOk;
}

}  // namespace tarvelo::tools
