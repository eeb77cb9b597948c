#pragma once
// The lamps of scenery objects, the train lights and the flashlight, faded in and out and sorted
// into the light rings around the eye once a frame.

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/formats/shapes/shape_descriptor.h"
#include "tarvelo/renderer/effects/light_rings.h"
#include "tarvelo/renderer/models/frustum.h"

namespace tarvelo::renderer {
class ModelLibrary;
struct LoadedObject;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

// One light as the light rings take it.
struct LightParams {
  glm::vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  glm::mat4 translation{1.0f};  // world to light space
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec4 size{0.0f};  // two widths, reach length, base radius
  float kind = 1.0f;     // 1 spotlight, 2 sphere, 3 orthogonal, 4 cone
  float spot_exponent = 64.0f;
  glm::vec3 attenuation{2.0f, 0.6f, 0.4f};  // type, start, fade length
  std::uint32_t array_count = 0;
  glm::vec3 array_step{0.0f};  // in light space
  float step_length_squared = 0.0f;
  std::uint32_t owner = 0;  // world object index + 1 for scenery lights

  renderer::LightRecord record() const;
};

using ShapeLight = formats::ShapeDescriptor::LightSource;

LightParams make_scenery_light(const ShapeLight& light, const glm::mat4& placement);

// A radius that encloses the lamp's lit area: its widths (a width of 0 counts as 1, a second
// width of 0 as the first) scaled by how far its attenuation reaches.
float lamp_radius(const ShapeLight& light);

struct LightFade {
  static constexpr std::uint8_t fading_in = 1, fading_out = 2, fully_on = 4;
  float level = 0.0f;
  std::uint8_t bits = 0;
};

// One frame of fading; a fade time of 0 switches at once.
void step_light_fade(LightFade& fade, bool on, float fade_ms, float frame_ms);
bool light_fade_active(const LightFade& fade);

// Whether the lamp's name asks for it in this daylight.
bool scenery_light_on(const ShapeLight& light, float daylight, bool night);

// A scenery object's lamps as the pass sees them.
struct SceneryObject {
  using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t>;  // world tile x, z, UiD
  Key key;
  const std::vector<ShapeLight>* lights = nullptr;
  std::array<float, 4> bounds{};  // model-space sphere centre and radius
  glm::mat4 placement{1.0f};
  std::uint32_t index = 0;  // in the streamer's list
};

struct SceneryLightFrame {
  glm::vec3 eye{0.0f};
  float frame_time = 0.0f;  // seconds
  float view_distance = 1000.0f;
  float max_light_distance = 0.0f;  // 0: none
  bool experimental = false;
  float light_range = 0.0f;      // the "light_range" graphics setting
  float headlight_reach = 1.0f;  // the "headlight_reach" graphics setting
  renderer::FrustumPlanes frustum{};
  bool flashlight = false;
  glm::vec3 camera_forward{0.0f, 0.0f, -1.0f};
  const std::vector<LightParams>* train_lights = nullptr;
  bool sky_valid = false;
  float daylight = 1.0f;
  bool night = false;
};

// The streamer's objects whose models are loaded and have lamps, in list order; the models are
// looked up without starting a load. `out` is refilled.
void collect_scenery_objects(const std::vector<renderer::LoadedObject>& objects,
                             const renderer::ModelLibrary& library, std::vector<SceneryObject>& out);

// The fade states of every object seen, per object and not per model path, so that N lamps of
// one model do not fade N times as fast; kept for the scene's life.
class SceneryLights {
 public:
  // Resets the rings around the eye and fills them; returns the scenery lamps added.
  std::uint64_t update(const SceneryLightFrame& frame, const std::vector<SceneryObject>& objects,
                       renderer::LightRings& rings);
  std::uint64_t lit_count() const { return lit_; }
  const std::vector<LightFade>* fades(const SceneryObject::Key& key) const;

 private:
  std::map<SceneryObject::Key, std::vector<LightFade>> fades_;
  std::uint64_t lit_ = 0;
};

}  // namespace tarvelo::viewer
