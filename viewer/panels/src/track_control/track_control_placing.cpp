// Placing a consist: its cars laid back from the front along the track, checked for track under
// every car and for trains already there, moved, nudged and turned until it is put on the track
// (or, in a network game, handed to the server).

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <cmath>
#include <numbers>

namespace tarvelo::viewer {
namespace {

using simulation::JunctionMode;
using simulation::MoveStop;
using simulation::TrackTraveller;

// A car pose's segment covers the bogies only; this much of its length more at each end
// reaches the buffers.
constexpr double kBogieToEnd = 0.21428571428571433;
constexpr double kOverlapGap = 1.6;

double ground_distance(double px, double pz, double ax, double az, double bx, double bz) {
  const double dx = bx - ax, dz = bz - az;
  const double len2 = dx * dx + dz * dz;
  double t = len2 > 0 ? ((px - ax) * dx + (pz - az) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx - px, az + t * dz - pz);
}

}  // namespace

void TrackControlPanel::start_placing(TrainView& trains, const std::string& consist,
                                      const simulation::TrackLocation& location) {
  ConsistOutline outline;
  const std::string error = trains.measure_consist(consist, outline);
  if (!error.empty()) {
    status = error;
    return;
  }
  placing = Placing{};
  placing.active = true;
  placing.consist = consist;
  placing.outline = std::move(outline);
  placing.location = {location.node, location.offset, true};
  update_placing(trains);
  if (!placing.fits) {
    placing.location.forward = false;
    update_placing(trains);
    if (!placing.fits) {
      placing.location.forward = true;
      update_placing(trains);
    }
  }
  status = trf("placing %s: drag it along the track, click another track to move it there",
               placing.outline.name.c_str());
}

void TrackControlPanel::update_placing(TrainView& trains) {
  placing.car_segments.clear();
  placing.fits = true;
  placing.runs_into.clear();
  const auto& outline = placing.outline;
  for (std::size_t i = 0; i < outline.car_lengths.size(); ++i) {
    const double offset = i < outline.car_offsets.size() ? outline.car_offsets[i] : 0.0;
    TrackTraveller front(network, placing.location.node, placing.location.offset, placing.location.forward);
    const bool front_short = front.move(-offset, JunctionMode::plain, 0).stop != MoveStop::none;
    TrackTraveller rear = front;
    const bool rear_short = rear.move(-outline.car_lengths[i], JunctionMode::plain, 0).stop != MoveStop::none;
    if (front_short || rear_short) {
      placing.fits = false;
      if (!front_short) placing.car_segments.push_back({front.pose(), rear.pose()});
      break;
    }
    placing.car_segments.push_back({front.pose(), rear.pose()});
  }

  std::vector<std::array<simulation::WorldPose, 2>> poses;
  for (const TrainSummary& summary : trains.train_summaries()) {
    const simulation::Train* train = trains.train_by_id(summary.id);
    if (!train || !(train->front() && train->rear())) continue;
    train->car_poses(poses);
    for (const auto& car : poses) {
      auto [ax, az] = map_point(car[0].tile_x, car[0].tile_z, car[0].x, car[0].z);
      auto [bx, bz] = map_point(car[1].tile_x, car[1].tile_z, car[1].x, car[1].z);
      const double dx = (bx - ax) * kBogieToEnd, dz = (bz - az) * kBogieToEnd;
      ax -= dx, az -= dz, bx += dx, bz += dz;
      for (const auto& segment : placing.car_segments) {
        const auto [fx, fz] = map_point(segment[0].tile_x, segment[0].tile_z, segment[0].x, segment[0].z);
        const auto [rx, rz] = map_point(segment[1].tile_x, segment[1].tile_z, segment[1].x, segment[1].z);
        const double points[3][2] = {{fx, fz}, {(fx + rx) / 2, (fz + rz) / 2}, {rx, rz}};
        for (const auto& p : points) {
          if (ground_distance(p[0], p[1], ax, az, bx, bz) < kOverlapGap) {
            placing.runs_into = summary.name;
            return;
          }
        }
      }
    }
  }
}

void TrackControlPanel::move_placing(TrainView& trains, const simulation::TrackLocation& location) {
  if (!placing.active) return;
  const TrackTraveller here(network, placing.location.node, placing.location.offset,
                            placing.location.forward);
  const TrackTraveller there(network, location.node, location.offset, true);
  const double h0 = here.pose().heading, h1 = there.pose().heading;
  placing.location = {location.node, location.offset, std::cos(h1 - h0) >= 0};
  update_placing(trains);
}

void TrackControlPanel::nudge_placing(TrainView& trains, double metres) {
  if (!placing.active || metres == 0 || !std::isfinite(metres)) return;
  const simulation::TrackLocation before = placing.location;
  const bool fitted = placing.fits;
  TrackTraveller traveller(network, before.node, before.offset, before.forward);
  traveller.move(metres, JunctionMode::plain, 0);
  placing.location = {traveller.node, traveller.offset, traveller.forward};
  update_placing(trains);
  if (fitted && !placing.fits) {
    placing.location = before;
    update_placing(trains);
  }
}

void TrackControlPanel::turn_placing(TrainView& trains) {
  if (!placing.active) return;
  TrackTraveller traveller(network, placing.location.node, placing.location.offset, placing.location.forward);
  if (traveller.move(-placing.outline.total_length, JunctionMode::plain, 0).stop != MoveStop::none) {
    status = tr("turning needs the whole consist on the track");
    return;
  }
  placing.location = {traveller.node, traveller.offset, !traveller.forward};
  update_placing(trains);
}

void TrackControlPanel::place_consist(TrainView& trains) {
  if (!placing.active) return;
  if (!placing.fits) {
    status = tr("the consist does not fit here: not enough track");
    return;
  }
  if (network_game()) {
    if (actions.place_consist) {
      actions.place_consist(placing.consist, placing.location);
      status = trf("%s: asked the server to place it", placing.outline.name.c_str());
    }
    placing = Placing{};
    return;
  }
  std::optional<std::uint8_t> category;
  if (train_type == 1) category = 1;
  if (train_type == 2) category = 2;
  if (train_type == 3) category = 0;
  const std::int32_t state = start_state == 1 ? 1 : start_state == 2 ? 0 : -1;
  const std::string error =
      trains.place_consist(placing.consist, placing.location, as_traffic ? 1 : 2, category, state);
  if (!error.empty()) {
    status = error;
    return;
  }
  status = trf("%s put on the track", placing.outline.name.c_str());
  placing = Placing{};
}

void TrackControlPanel::drop_placing() {
  placing = Placing{};
  status = tr("placing dropped");
}

}  // namespace tarvelo::viewer
