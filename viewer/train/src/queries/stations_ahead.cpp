// The stations and sidings ahead of a train, for the stations window.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/train_model.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::viewer {
namespace {

// Lists the platforms and sidings ahead of a train, each name once. With traffic control and a
// train on a traced run, stations_ahead walks the legs of that run and the next; otherwise it
// searches the track from the leading end. Both ways pass their finds to add_place_ahead, which
// drops repeated names and keeps the first, so places must arrive in the order the train meets
// them. platform_name makes the text by which platforms are compared.
constexpr std::size_t kMostFromRuns = 16;
constexpr double kLookDistance = 40000;
constexpr std::size_t kMostLooked = 80;

// "Demo Halt" and "Demo Halt Up" give "Demo Halt, Up".
std::string platform_name(const formats::TrackItem& item) {
  if (item.station.empty()) return item.name;
  if (item.name.empty() || item.name == item.station) return item.station;
  std::string_view rest = item.name;
  // Only a leading station name is cut: station "Demo Halt" with the name "Platform 1" gives "Demo
  // Halt, Platform 1". If nothing but separators follows the station name, the station stands
  // alone.
  if (rest.starts_with(item.station)) rest.remove_prefix(item.station.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',' || rest.front() == '-'))
    rest.remove_prefix(1);
  return rest.empty() ? item.station : item.station + ", " + std::string(rest);
}

}  // namespace

bool TrainModel::station_or_siding(const formats::TrackItem& item) {
  return item.kind == formats::TrackItemKind::Platform || item.kind == formats::TrackItemKind::Siding;
}

void TrainModel::add_place_ahead(PlacesAhead& places, std::uint32_t index, double distance) const {
  if (!route.network()) return;
  const auto& items = route.network()->database().items;
  if (index >= items.size()) return;
  const formats::TrackItem& item = items[index];
  if (item.kind == formats::TrackItemKind::Siding) {
    if (item.name.empty() || (item.name.starts_with('%') && !settings.service_marks())) return;
    // Sidings and platforms share one set of names. The leading \x01 keeps them apart, so a siding
    // called "Demo Halt" does not hide a platform of that name. The last field is 1 for a siding
    // and 0 for a platform.
    if (places.names.insert('\x01' + item.name).second) places.places.push_back({item.name, distance, 1});
  } else if (item.kind == formats::TrackItemKind::Platform) {
    const std::string name = platform_name(item);
    if (name.empty() || (name.starts_with('%') && !settings.service_marks())) return;
    if (places.names.insert(name).second) places.places.push_back({name, distance, 0});
  }
}

std::vector<TrainModel::PlaceAhead> TrainModel::stations_ahead(const Unit& unit) const {
  PlacesAhead found;
  if (!unit.train || !route.network()) return {};
  const simulation::Train& train = *unit.train;
  const simulation::TracedPath* traced = traffic_control ? traffic_control->runs(train.id()) : nullptr;
  const simulation::TrafficProgress* progress =
      traffic_control ? traffic_control->progress(train.id()) : nullptr;
  if (traced && progress && progress->on_run && progress->run < traced->runs.size()) {
    struct Found {
      std::uint32_t item;
      double distance;
    };
    std::vector<Found> ahead;
    for (std::uint64_t r = progress->run; r < traced->runs.size() && r <= progress->run + 1; ++r) {
      const double run_so_far = r == progress->run ? progress->position : 0.0;
      for (const simulation::TrackLeg& leg : traced->runs[r].legs) {
        // Checked between legs, so the leg that reaches the limit is still finished and the list
        // can end slightly longer.
        if (found.places.size() >= kMostFromRuns) break;
        // The train has already passed the whole of this leg.
        if (run_so_far > leg.length() + leg.start) continue;
        const simulation::NetworkNode* node = route.network()->node(leg.node);
        if (!node) continue;
        const double low = std::min(leg.from, leg.to), high = std::max(leg.from, leg.to);
        ahead.clear();
        for (const simulation::NodeItem& item : node->items) {
          if (item.distance < low || item.distance > high) continue;
          // Item distances count along the node, so a leg run backwards measures from its start
          // downwards. On the current run, a forward leg from 100 that starts at 300 has an item
          // at 250; with the train at 350 that is 150 + 300 - 350 = 100 ahead.
          const double along = leg.forward ? item.distance - leg.from : leg.from - item.distance;
          const double distance = along + leg.start - run_so_far;
          if (distance >= 0) ahead.push_back({item.id, distance});
        }
        // The node's items need not come in running order, least of all on a leg run backwards,
        // and add_place_ahead keeps the first of a name.
        std::stable_sort(ahead.begin(), ahead.end(),
                         [](const Found& a, const Found& b) { return a.distance < b.distance; });
        for (const Found& f : ahead) add_place_ahead(found, f.item, f.distance);
      }
    }
    // A member of a local object is not moved on return by itself; without the move the list would
    // be copied.
    return std::move(found.places);
  }
  if (const std::optional<simulation::TrackTraveller> lead = train.leading_end()) {
    const simulation::LookAhead look =
        simulation::look_ahead(*route.network(), lead->node, lead->offset, lead->forward, kLookDistance,
                               station_or_siding, kMostLooked);
    for (const simulation::LookAheadItem& item : look.items) add_place_ahead(found, item.item, item.distance);
  }
  return std::move(found.places);
}

}  // namespace tarvelo::viewer
