#pragma once
// Cars on the route's roads: they appear at the car spawners of the streamed world, drive along
// the road network of the road database to the spawner's second road item, slow for curves and
// the car ahead, stop before closed level crossings and go once past the end of the stretch.

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/car_spawner.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/renderer/models/frustum.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/viewer/scenes/roads/world_object_tiles.h"

namespace tarvelo::viewer {

class CrossingView;

// The road traffic's random numbers: the minimal standard generator (× 48271 mod 2^31 − 1).
uint32_t road_random_next(uint32_t& state);
// A number in [0, 1) from two draws, as the car type choice takes it.
double road_random_unit(uint32_t& state);
// The car type for these spread weights, each divided by one more than the cars made of it.
uint64_t choose_car_type(uint32_t& state, std::span<const formats::CarSpawnerItem> types,
                         std::span<const uint32_t> spawned);
// Whether a car's bounding sphere is drawn: within the cull distance (0: any) of the eye, allowing
// its radius, and inside the planes when there are any.
bool car_in_view(const glm::vec3& centre, float radius, const glm::vec3& eye, float cull_distance,
                 const renderer::FrustumPlanes* planes);
// The curve speed limit of a road section; 0 for none.
float road_curve_limit(const formats::TrackSection* section);

class RoadTraffic {
 public:
  struct SpeedZone {
    double start = 0, end = 0;  // metres from the first road item
    float limit = 0;            // m/s
  };
  struct CrossingStop {
    double distance = 0;
    int32_t item = 0;
  };
  struct Car {
    uint64_t type = 0;
    double position = 0;  // of its front, from the first road item
    float speed = 0;
    float cruise_speed = 0;
    float length = 0;
    float wheel_phase = 0;  // animation frames, [0, 20)
  };
  struct Spawner {
    formats::WorldObjectPlacement placement;
    simulation::TrackTraveller start;
    bool has_start = false;
    double length = 0;
    std::vector<SpeedZone> speed_zones;
    std::vector<CrossingStop> crossings;
    std::vector<Car> cars;  // front-most first
    float elapsed = 0;
    float next_spawn = 0;
    std::vector<uint32_t> spawned;
    bool seen = false;
    bool inactive = false;
  };
  struct CarModel {
    std::optional<core::VirtualPath> path;
    bool requested = false;
    std::future<renderer::StreamedModelAsset> pending;
  };

  RoadTraffic(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route, formats::RoutePosition origin);
  // Over a road network and car types of the caller's.
  RoadTraffic(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route, formats::RoutePosition origin,
              std::unique_ptr<simulation::TrackNetwork> road, formats::CarSpawnerList car_types);
  // Waits for the tile and shape loads still running.
  ~RoadTraffic();
  RoadTraffic(const RoadTraffic&) = delete;
  RoadTraffic& operator=(const RoadTraffic&) = delete;

  bool usable() const { return road_ && !car_types_.items.empty(); }
  void set_origin(const formats::RoutePosition& origin) { origin_ = origin; }
  void update(float dt, std::span<const renderer::LoadedObject> objects, const CrossingView* crossings,
              renderer::ModelLibrary* library);
  void submit(renderer::ModelRenderer& renderer, const renderer::ModelLibrary& library,
              const renderer::FrustumPlanes* planes, const glm::vec3& eye, float cull_distance);
  uint64_t car_count() const;
  uint64_t spawner_count() const { return spawners_.size(); }

  // The parts of one spawner's life, for whoever drives them directly.
  void prepare(Spawner& spawner) const;
  void spawn_timer(Spawner& spawner, float dt, const renderer::ModelLibrary* library);
  bool spawn(Spawner& spawner, const renderer::ModelLibrary* library);
  void move_cars(Spawner& spawner, float dt, const CrossingView* crossings) const;
  std::optional<glm::mat4> car_pose(const Spawner& spawner, const Car& car) const;
  // One override per animated wheel controller of the shape's first animation.
  static void wheel_overrides(const formats::ShapeModel& shape, float wheel_phase,
                              std::vector<renderer::PartOverride>& out);

  const std::map<WorldObjectKey, Spawner>& spawners() const { return spawners_; }
  const formats::CarSpawnerList& car_types() const { return car_types_; }
  const std::vector<CarModel>& car_models() const { return car_models_; }
  const simulation::TrackNetwork* road() const { return road_.get(); }
  uint32_t random_state() const { return random_; }

 private:
  void find_shapes();
  void request_model(uint64_t type, renderer::ModelLibrary& library);

  std::shared_ptr<const core::Vfs> vfs_;
  core::VirtualPath route_folder_;
  formats::RoutePosition origin_;
  std::unique_ptr<simulation::TrackNetwork> road_;
  formats::CarSpawnerList car_types_;
  std::vector<CarModel> car_models_;
  std::map<WorldObjectKey, Spawner> spawners_;
  WorldObjectTiles tiles_;
  uint32_t random_ = 20261103;
};

}  // namespace tarvelo::viewer
