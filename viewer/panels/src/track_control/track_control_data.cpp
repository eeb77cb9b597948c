// The panel's fixed data, built once from the network: one trace per vector node sampled every
// 10 m, the stations' labels at the mean of their platforms, and the platforms and sidings as
// polylines. Also the camera requests it hands the route scene.

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>

namespace tarvelo::viewer {
namespace {

// Projects tile-based world positions onto one flat plane measured from the route origin, and
// fills the panel's lists with the results. The constructor runs both builders once, so the
// traces, station labels and stopping places are snapshots of the network at that moment.
// Everything drawn goes through map_point, and teleport_to undoes that shift to turn a map point
// back into a world position. show_train differs in reading a train's current position on each
// call.
constexpr double kTile = 2048.0;

bool finite_item(const formats::TrackItem& item) { return std::isfinite(item.x) && std::isfinite(item.z); }

}  // namespace

// Lowercases ASCII, the Cyrillic range U+0410 to U+042F and U+0401, so names differing only in
// case share a key. Longer sequences and a lone lead byte at the end are copied byte by byte.
std::string fold_case_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
      continue;
    }
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      if (code >= 0x410 && code <= 0x42F)
        code += 32;
      else if (code == 0x401)
        code = 0x451;
      // Both bytes are rebuilt because the shift can change the lead byte: D0 A0 (U+0420) becomes
      // D1 80 (U+0440).
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

TrackControlPanel::TrackControlPanel(const simulation::TrackNetwork& network_in,
                                     const formats::RoutePosition& origin_in)
    : network(network_in), origin(origin_in) {
  build_traces();
  build_places();
}

// Tiles are subtracted as integers before scaling, which keeps precision far from tile zero. One
// tile further on, with x = -1000 and origin.x = 1000, gives 2048 - 1000 - 1000 = 48.
std::pair<double, double> TrackControlPanel::map_point(std::int32_t tile_x, std::int32_t tile_z, double x,
                                                       double z) const {
  return {(tile_x - origin.tile_x) * kTile + x - origin.x, (tile_z - origin.tile_z) * kTile + z - origin.z};
}

void TrackControlPanel::build_traces() {
  for (std::uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode || node->sections.empty()) continue;
    NodeTrace trace;
    trace.node = i;
    // A non-finite or negative length becomes 0, so the loop below ends after one sample at the
    // node's start.
    const double length = std::isfinite(node->length) ? std::max(0.0, node->length) : 0.0;
    // Clamping adds the exact end as the last sample: 25 m gives 0, 10, 20, 25. The three arrays
    // grow together and stay parallel.
    for (double d = 0;; d += 10) {
      const double at = std::min(d, length);
      if (const auto pose = network.location_at(i, at)) {
        const auto [x, z] = map_point(pose->tile_x, pose->tile_z, pose->x, pose->z);
        trace.x.push_back(x);
        trace.z.push_back(z);
        trace.distance.push_back(at);
      }
      if (at >= length) break;
    }
    // Must come before the bounds, since min_element on an empty range returns an end iterator
    // that cannot be dereferenced.
    if (trace.x.empty()) continue;
    trace.min_x = *std::min_element(trace.x.begin(), trace.x.end());
    trace.max_x = *std::max_element(trace.x.begin(), trace.x.end());
    trace.min_z = *std::min_element(trace.z.begin(), trace.z.end());
    trace.max_z = *std::max_element(trace.z.begin(), trace.z.end());
    node_traces.push_back(std::move(trace));
  }
}

void TrackControlPanel::build_places() {
  const auto& items = network.database().items;
  std::unordered_map<std::string, std::size_t> keys;
  for (const formats::TrackItem& item : items) {
    if (item.kind != formats::TrackItemKind::Platform || !item.has_position || item.station.empty()) continue;
    if (!finite_item(item)) continue;  // would spoil the mean for every other platform
    const auto [x, z] = map_point(item.tile_x, item.tile_z, item.x, item.z);
    if (!std::isfinite(x) || !std::isfinite(z)) continue;
    // The map holds an index into station_labels, taken before the push, so a fresh key points at
    // the entry added next. The label keeps the spelling met first.
    const auto [slot, fresh] = keys.emplace(fold_case_utf8(item.station), station_labels.size());
    if (fresh) station_labels.push_back({item.station, 0, 0, 0});
    StationLabel& label = station_labels[slot->second];
    // Count goes up first because the running mean divides by it: 100 then 200 gives 100, then 100
    // + 100 / 2 = 150.
    label.count += 1;
    label.mean_x += (x - label.mean_x) / label.count;
    label.mean_z += (z - label.mean_z) / label.count;
  }

  struct Place {
    std::uint32_t node = 0;
    double offset = 0;
  };
  // Ordered by item index, which the pair check below relies on and which fixes the order of
  // stopping_places.
  std::map<std::uint32_t, Place> places;
  for (std::uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackVectorNode) continue;
    for (const simulation::NodeItem& ref : node->items) places[ref.id] = {i, ref.distance};
  }
  for (const auto& [index, place] : places) {
    if (index >= items.size()) continue;
    const formats::TrackItem& item = items[index];
    const bool platform = item.kind == formats::TrackItemKind::Platform;
    if (!platform && item.kind != formats::TrackItemKind::Siding) continue;
    const auto partner = places.find(item.linked_item);
    const bool paired = partner != places.end() && item.linked_item < items.size();
    // Two items linked to each other give one entry, made by the lower index: of 5 and 9, 5 builds
    // it and 9 is skipped.
    if (paired && partner->first < index) continue;
    StoppingPlace out;
    out.platform = platform;
    out.label = item.name;
    if (platform && !item.station.empty() && item.station != item.name)
      out.label = item.station + " (" + item.name + ")";
    // With both ends on one node the line follows the track's curve. Otherwise the else branch
    // joins the items' own positions with a straight line.
    if (paired && partner->second.node == place.node && std::isfinite(place.offset) &&
        std::isfinite(partner->second.offset)) {
      const double delta = partner->second.offset - place.offset;
      // Item offsets are floats: 199.99997 m still counts as 200.
      const int n = std::max(1, static_cast<int>(std::floor(std::abs(delta) / 10 + 1e-4)));
      // Steps are stretched to land on both ends: 47 m gives n = 4, so five points 11.75 m apart.
      // Under 10 m, n is 1.
      for (int k = 0; k <= n; ++k) {
        // An item a hair past the node's end still marks its end.
        const double at = std::clamp(place.offset + delta * k / n, 0.0, network.node(place.node)->length);
        if (const auto pose = network.location_at(place.node, at)) {
          const auto [x, z] = map_point(pose->tile_x, pose->tile_z, pose->x, pose->z);
          out.x.push_back(x);
          out.z.push_back(z);
        }
      }
      out.length = std::abs(delta);
    } else {
      auto add = [&](const formats::TrackItem& it) {
        if (!it.has_position || !finite_item(it)) return;
        const auto [x, z] = map_point(it.tile_x, it.tile_z, it.x, it.z);
        out.x.push_back(x);
        out.z.push_back(z);
      };
      add(item);
      if (paired) add(items[item.linked_item]);
      // Straight-line distance here, not distance along the track; a single usable end gives 0.
      out.length = out.x.size() == 2 ? std::hypot(out.x[1] - out.x[0], out.z[1] - out.z[0]) : 0.0;
    }
    if (!out.x.empty()) stopping_places.push_back(std::move(out));
  }
}

// Both lookups come before any change, so an unknown train or one without a front leaves the view
// as it was.
void TrackControlPanel::show_train(TrainView& trains, std::uint64_t train) {
  const simulation::Train* found = trains.train_by_id(train);
  if (!found) return;
  const auto front = found->front();
  if (!front) return;
  const simulation::WorldPose pose = front->pose();
  std::tie(centre_x, centre_z) = map_point(pose.tile_x, pose.tile_z, pose.x, pose.z);
  selected_train = train;
  // Zooms in to at least 1 but keeps a closer view: 0.2 becomes 1, 3 stays 3.
  scale = std::max(scale, 1.0);
  open = true;
}

void TrackControlPanel::teleport_to(double map_x, double map_z,
                                    const std::optional<simulation::WorldPose>& pose) {
  if (!std::isfinite(map_x) || !std::isfinite(map_z)) return;
  // The tile stays the origin's and the whole distance goes into x and z, so these can reach far
  // beyond one tile.
  teleport.tile_x = origin.tile_x;
  teleport.tile_z = origin.tile_z;
  teleport.x = map_x + origin.x;
  teleport.z = map_z + origin.z;
  // The pose supplies height and heading only; x and z still come from the map point. Without one,
  // the origin's height and the camera's present direction are used.
  if (pose) {
    teleport.y = pose->y;
    teleport.face = true;
    teleport.yaw = pose->heading + std::numbers::pi_v<float>;
  } else {
    teleport.y = origin.y;
    teleport.face = false;
    teleport.yaw = std::atan2(-camera_forward[0], -camera_forward[2]);
  }
  // Set last, once the request is complete; a non-finite point returns earlier and leaves a
  // previous request untouched.
  teleport.pending = true;
}

}  // namespace tarvelo::viewer
