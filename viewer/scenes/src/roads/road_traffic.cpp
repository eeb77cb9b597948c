/*
 * Runs road cars from the car spawners among the world objects passed to each update. Construction
 * reads or takes over the car types and the road network, then looks for a shape file per type.
 * Each update matches the spawners to the current objects, drops those no longer listed and lets
 * the active ones spawn and move cars. A car's type is an index that car_types_ and car_models_
 * share, so both must keep the same length and order.
 */
#include "tarvelo/viewer/scenes/roads/road_traffic.h"

#include <cmath>
#include <cstdio>

#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/viewer/scenes/roads/crossing_view.h"
#include "tarvelo/viewer/scenes/roads/road_database.h"

namespace tarvelo::viewer {

namespace {

// Numbers that are no numbers, infinite or not positive keep the defaults.
float positive_or(float value, float fallback) {
  return std::isfinite(value) && value > 0 ? value : fallback;
}

void sanitise(formats::CarSpawnerList& types) {
  for (formats::CarSpawnerItem& type : types.items) {
    type.length = positive_or(type.length, 5);
    type.spread = positive_or(type.spread, 1);
    type.acceleration[0] = positive_or(type.acceleration[0], 0.5f);
    type.acceleration[1] = positive_or(type.acceleration[1], 1.0f);
    type.max_velocity = positive_or(type.max_velocity, 33);
  }
}

}  // namespace

RoadTraffic::RoadTraffic(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route,
                         formats::RoutePosition origin)
    : vfs_(vfs), route_folder_(route), origin_(origin), tiles_(vfs, route) {
  car_types_ = formats::load_carspawn(*vfs_, route_folder_);
  sanitise(car_types_);
  // Without car types there is nothing to spawn, so the road database is not even read. The early
  // returns here also leave car_models_ empty, as find_shapes runs only at the end.
  if (car_types_.items.empty()) return;
  const std::optional<std::string> text = read_road_database(*vfs_, route_folder_);
  if (!text) return;
  formats::TrackDatabase database = formats::parse_track_db(*text);
  formats::TrackSections sections = formats::load_tsection(*vfs_, route_folder_);
  if (!database.error.empty() || !sections.error.empty()) {
    std::printf("road traffic: %s\n", (!database.error.empty() ? database.error : sections.error).c_str());
    std::fflush(stdout);
    return;
  }
  road_ = simulation::build_track_network(std::move(database), std::move(sections));
  find_shapes();
}

RoadTraffic::RoadTraffic(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route,
                         formats::RoutePosition origin, std::unique_ptr<simulation::TrackNetwork> road,
                         formats::CarSpawnerList car_types)
    : vfs_(vfs),
      route_folder_(route),
      origin_(origin),
      road_(std::move(road)),
      car_types_(std::move(car_types)),
      tiles_(vfs, route) {
  sanitise(car_types_);
  find_shapes();
}

RoadTraffic::~RoadTraffic() {
  // Waits for the model tasks still running, so that none of them outlives this object.
  for (CarModel& model : car_models_)
    if (model.pending.valid()) model.pending.wait();
}

void RoadTraffic::find_shapes() {
  car_models_.clear();
  car_models_.resize(car_types_.items.size());
  std::vector<core::VirtualPath> folders;
  // The route's own folder comes first and the search stops at the first hit, so a route's shape
  // hides a common one of the same name.
  if (const auto own = route_folder_.join("SHAPES")) folders.push_back(*own);
  if (const auto common = core::VirtualPath::parse("GLOBAL/SHAPES")) folders.push_back(*common);
  for (size_t i = 0; i < car_types_.items.size(); ++i)
    for (const core::VirtualPath& folder : folders) {
      const std::optional<core::VirtualPath> path = folder.join(car_types_.items[i].shape);
      // A name that climbs out of its folder is no car shape.
      if (!path || path->above_root || !vfs_->exists(*path)) continue;
      car_models_[i].path = *path;
      break;
    }
}

uint64_t RoadTraffic::car_count() const {
  uint64_t cars = 0;
  for (const auto& [key, spawner] : spawners_) cars += spawner.cars.size();
  return cars;
}

void RoadTraffic::update(float dt, std::span<const renderer::LoadedObject> objects,
                         const CrossingView* crossings, renderer::ModelLibrary* library) {
  if (!usable()) return;
  // Spawners are marked and swept: all start as unseen, those met among the objects are marked,
  // and the rest are erased with their cars below.
  for (auto& [key, spawner] : spawners_) spawner.seen = false;
  for (const renderer::LoadedObject& object : objects) {
    if (object.kind != formats::kWorldCarSpawner) continue;
    const WorldObjectKey key{object.world_tile_x, object.world_tile_z, uint32_t(object.uid)};
    if (auto at = spawners_.find(key); at != spawners_.end()) {
      at->second.seen = true;
      continue;
    }
    const formats::WorldObjectPlacement* record = tiles_.find(key, formats::kWorldCarSpawner);
    // Null also means that the tile is still being read; no spawner is made yet, so the next
    // update asks again.
    if (!record) continue;
    Spawner& spawner = spawners_[key];
    // Works on a copy, so the corrections below leave the tile's record as it was read.
    spawner.placement = *record;
    spawner.placement.car_frequency = positive_or(spawner.placement.car_frequency, 30);
    // Only NaN and infinity are replaced here: an average speed of 0 or below is kept, unlike the
    // frequency above.
    if (!std::isfinite(spawner.placement.car_average_speed)) spawner.placement.car_average_speed = 20;
    prepare(spawner);
    spawner.seen = true;
  }
  std::erase_if(spawners_, [](const auto& entry) { return !entry.second.seen; });
  // Types already asked for are requested on every update, even when no car of that type is left.
  if (library)
    for (uint64_t type = 0; type < car_models_.size(); ++type)
      if (car_models_[type].requested || car_models_[type].pending.valid()) request_model(type, *library);
  for (auto& [key, spawner] : spawners_) {
    if (spawner.inactive) continue;
    // Spawning comes first, so a car made in this update has its model requested and is moved in
    // the same update.
    spawn_timer(spawner, dt, library);
    if (library)
      for (const Car& car : spawner.cars) request_model(car.type, *library);
    move_cars(spawner, dt, crossings);
  }
}

}  // namespace tarvelo::viewer
