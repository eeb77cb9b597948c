#pragma once
// The trains' lights of a frame: which lights of every car are on and their fades, their glows and
// nearest beams for the scene, and the lamps of the cab the player is in and of the neighbours he
// sees through its passage doors; all under the light the route scene gives.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/viewer/scenes/effects/scenery_lights.h"
#include "tarvelo/viewer/scenes/interfaces/train_lights.h"
#include "tarvelo/viewer/train/lights/car_light_output.h"

namespace tarvelo::viewer {

class CabView;
class TrainModel;

class TrainLights {
 public:
  void update(TrainModel& model, float dt, const glm::vec3& viewpoint);
  // The route scene's light: night, and the daylight's share (0..1).
  void set_environment(bool night, float daylight) {
    night_ = night;
    daylight_ = daylight;
  }
  bool night() const { return night_; }
  float daylight() const { return daylight_; }

  const std::vector<TrainLightSprite>& glows() const { return sprites_; }
  const std::vector<LightParams>& beams() const { return cones_; }
  const std::vector<LightParams>& cab_lamps() const { return spot_lights_; }
  // "N light glows, N beams, N cab lamps" of the last update.
  std::string counts_text() const;

  // The lamps' fades of the neighbours' cabs, by car id; an update drops those of cars that left
  // the player's train.
  void set_neighbour_lamps(std::uint32_t car, std::vector<float> levels) {
    neighbour_lamps_[car] = std::move(levels);
  }
  std::vector<std::uint32_t> cars_with_neighbour_lamps() const;

 private:
  // Steps the lamps of one car's cab with `levels` (one per lamp) and adds the lit ones to the cab
  // lamps while they are fewer than 8; `sway` goes to the car's pose.
  void car_lamps(TrainModel& model, const CabView& cab, std::size_t car, std::vector<float>& levels,
                 bool sway);
  // The glows' texture paths by the lights' texture names: the sprites point into it.
  std::string_view texture_path(const std::string& name);

  bool night_ = false;
  float daylight_ = 1.0f;
  std::vector<TrainLightSprite> sprites_;
  std::vector<LightParams> cones_;
  std::vector<LightParams> spot_lights_;
  std::vector<float> cab_lamp_levels_;                           // the viewed cab's
  std::map<std::uint32_t, std::vector<float>> neighbour_lamps_;  // by car id
  std::vector<ConeCandidate> cone_candidates_;                   // kept for its storage
  std::unordered_map<std::string, std::string> texture_paths_;
};

}  // namespace tarvelo::viewer
