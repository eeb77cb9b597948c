// The car lights' frame: which lights of every car are on, their fades, and their glows and
// beams for the scene; the lamps of the cab the player is in and of the neighbours he sees.
#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "lights/train_lights.h"
#include "tarvelo/core/printf_text.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/lights/car_light_output.h"

namespace tarvelo::viewer {
namespace {

// The train runs with its rear first: its leading end is not its front.
bool runs_reversed(const simulation::Train& train) {
  // A train that lacks either end counts as not reversed. On the same node, offsets 12.0 and
  // 12.0005 are taken as the same place, so rounding does not flip the answer.
  const std::optional<simulation::TrackTraveller> lead = train.leading_end();
  const std::optional<simulation::TrackTraveller> front = train.front();
  if (!lead || !front) return false;
  return lead->node != front->node || std::abs(lead->offset - front->offset) > 0.001;
}

}  // namespace

std::string TrainLights::counts_text() const {
  return core::printf_text("%zu light glows, %zu beams, %zu cab lamps", sprites_.size(), cones_.size(),
                           spot_lights_.size());
}

// The ids come out in ascending order, since the fades are kept in a std::map.
std::vector<std::uint32_t> TrainLights::cars_with_neighbour_lamps() const {
  std::vector<std::uint32_t> out;
  for (const auto& [car, levels] : neighbour_lamps_) out.push_back(car);
  return out;
}

std::string_view TrainLights::texture_path(const std::string& name) {
  // The path is built on a name's first use. An unordered_map does not move its elements when it
  // grows, so views handed out earlier stay good; erasing an entry would leave sprites pointing at
  // freed text.
  const auto [it, added] = texture_paths_.try_emplace(name);
  if (added) it->second = "TRAINS/TRAINSET/" + name;
  return it->second;
}

void TrainLights::update(TrainModel& model, float dt, const glm::vec3& viewpoint) {
  // Emptied before anything else, because the cab lamps and every unit's lights are appended to
  // these lists below. Clearing keeps their storage for the next frame.
  sprites_.clear();
  cones_.clear();
  spot_lights_.clear();
  cone_candidates_.clear();

  const bool inside = model.engineer.in_cab() && model.car_views.current() == 0;
  // -1 stands for no viewed cab: it skips the cab lamps here and matches no car index in the loop
  // below.
  const std::int64_t cab_car = inside ? model.viewed_cab_car() : -1;
  if (cab_car >= 0 && !model.units.empty() &&
      static_cast<std::size_t>(cab_car) < model.player_unit().cars.size()) {
    if (const CabView* cab = model.viewed_cab_view())
      car_lamps(model, *cab, static_cast<std::size_t>(cab_car), cab_lamp_levels_, false);
    for (const DoorViewCar& seen : model.door_views.cars()) {
      if (seen.car >= model.player_unit().cars.size()) continue;
      // Fades are keyed by car id, not by index, so they follow a car whose place in the train
      // changes. A car seen for the first time starts with an empty list.
      if (const CabView* cab = model.existing_cab_view(0, seen.car))
        car_lamps(model, *cab, seen.car, neighbour_lamps_[model.player_unit().cars[seen.car].id], true);
    }
  }
  // Cars that left the player's train take their lamps' fades with them.
  std::erase_if(neighbour_lamps_, [&model](const auto& entry) {
    // With no units left every fade goes, and the test order keeps player_unit() from being asked
    // for then.
    return model.units.empty() ||
           std::none_of(model.player_unit().cars.begin(), model.player_unit().cars.end(),
                        [&](const ViewCar& car) { return car.id == entry.first; });
  });

  const simulation::LightEnvironment environment{night_, daylight_, model.day.weather()};
  const CarMiddleProbe from_viewpoint(model.route.origin(), viewpoint);
  for (std::size_t u = 0; u < model.units.size(); ++u) {
    ViewUnit& unit = model.units[u];
    if (!unit.train || !unit.train->network() || unit.current_positions.empty()) continue;
    const std::uint8_t kind = light_kind(unit.role, unit.train->asleep());
    const bool reversed = runs_reversed(*unit.train);
    // The three lists may differ in length; the shortest bounds the loop so that an index is valid
    // in each.
    const std::size_t count =
        std::min({unit.cars.size(), unit.train->cars().size(), unit.current_positions.size()});
    // Done before the loop takes references to the poses: beam candidates keep the address of a
    // pose's matrix until the end of the update, and resizing in between could move it.
    if (unit.light_poses.size() != unit.cars.size()) unit.light_poses.resize(unit.cars.size());
    for (std::size_t k = 0; k < count; ++k) {
      // The cars' records lie far apart and each definition on its own: ask for the next ones'
      // early, as the switching and placing of this car's lights leaves time for it.
      if (k + 2 < count) __builtin_prefetch(&unit.cars[k + 2].definition);
      if (k + 1 < count) {
        const ViewCar& next = unit.cars[k + 1];
        if (next.definition) __builtin_prefetch(&next.definition->lights);
        __builtin_prefetch(&next.light_states);
      }
      ViewCar& car = unit.cars[k];
      if (!car.definition || car.definition->lights.empty()) continue;
      // The player's unit is exempt from the reach. A car passed over here does not step its ramps
      // either, so its fades wait where they were.
      if (u > 0 && from_viewpoint.distance_squared(unit.current_positions[k]) > kLightReach * kLightReach)
        continue;
      const std::vector<formats::WagonLights>& lights = car.definition->lights;

      CarLightSwitches by;
      const dllhost::UnitOutput* dll = nullptr;
      if (unit.remote) {
        by.remote = &car.remote_lights_on;
      } else if (model.dll_car_flag(u, k)) {
        by.dll_driven = true;
        dll = model.dll_car_output(u, k);
        if (dll) by.dll = &dll->lights;
      }
      // A car its train switches keeps its list while nothing it is switched by changed.
      const bool stopped = car.engine && car.cold;
      std::optional<LightSwitchKey> key;
      if (!by.remote && !by.dll_driven)
        key = light_switch_key(lights, k, count, kind, reversed, stopped, environment);
      // Remote and DLL cars have no key and are switched anew each frame. Storing that empty key
      // also forces a fresh list on the first frame after the train takes over the switching
      // again.
      if (!key || car.lights_switched_by != key || car.lights_on.size() != lights.size()) {
        const std::vector<bool> on =
            car_lights_on(lights, by, k, count, kind, reversed, stopped, environment);
        car.lights_on.assign(on.begin(), on.end());
        car.lights_switched_by = key;
      }
      car.light_states.resize(lights.size());
      const bool is_cab_car = u == 0 && static_cast<std::int64_t>(k) == cab_car;
      // The viewed cab's car gets false here, as its lamps did from car_lamps above.
      const StandingPose& pose = model.standing_car_pose(unit, k, !is_cab_car, unit.light_poses[k]);
      for (std::size_t i = 0; i < lights.size(); ++i) {
        const formats::WagonLights& light = lights[i];
        simulation::Ramp& ramp = car.light_states[i];
        // Stepped before the tests below, so a fade goes on even while the car has no valid pose.
        ramp.step(light, car.lights_on[i] != 0, dt);
        if (!(ramp.level > 0.0f) || !pose.valid || light.states.empty()) continue;
        const formats::WagonLights::State& state =
            light.states[std::min(ramp.state, light.states.size() - 1)];
        const std::uint32_t value = dll && i < dll->lights.size() ? dll->lights[i] : 0;
        const bool cone = light.type != 0;
        // The comparison acts as an exclusive or: the DLL's bit turns a light round, a cone at
        // unit 3 or 5 is turned by itself, and both together cancel. Value 0x11 on a cone at unit
        // 5 gives true != true, so it is not turned.
        const bool turned = ((value & 0x10u) != 0) != (cone && (light.unit == 3 || light.unit == 5));
        if (cone)
          add_cone_candidate(pose.model, light, state, turned, ramp.level, viewpoint, cone_candidates_);
        else
          add_glow_sprite(pose.model, state, turned, ramp.level,
                          light.texture.empty() ? std::string_view() : texture_path(light.texture), viewpoint,
                          sprites_);
      }
    }
  }
  // Left until all units are done, so the limit picks the nearest beams over every train rather
  // than the first ones found.
  keep_nearest_cones(cone_candidates_, kMaxLightCones, cones_);
}

}  // namespace tarvelo::viewer
