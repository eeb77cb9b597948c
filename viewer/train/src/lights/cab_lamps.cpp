/*
 * Turns cab lamp descriptions into light parameters, frame by frame. step_cab_lamps decides
 * whether each lamp is on, moves its brightness towards that state and appends a light while any
 * brightness remains. The levels belong to the caller and must be passed back each frame for fades
 * to continue. The single-lamp functions share the same flag and light rules, which match
 * lowercased flags.
 */
#include "tarvelo/viewer/train/lights/cab_lamps.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "tarvelo/core/ascii.h"

namespace tarvelo::viewer {
namespace {

glm::vec3 v3(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
bool has(const std::string& flags, const char* word) { return flags.find(word) != std::string::npos; }

bool flags_on(const std::string& flags, const CabLamp& lamp, bool night, float daylight) {
  bool on = has(flags, "running");
  // Replaces what "running" decided. With a positive threshold of 0.3 the lamp is on at daylight
  // 0.3 or lower; otherwise the night flag decides.
  if (has(flags, "night_auto"))
    on = lamp.auto_when_world_lit > 0.0f ? lamp.auto_when_world_lit >= daylight : night;
  // Only narrows: without another flag that turns the lamp on, it stays off.
  if (has(flags, "night_only")) on = on && night;
  return on;
}

float kind_of(const std::string& flags) {
  if (has(flags, "light_cone")) return 4.0f;
  if (has(flags, "light_sphere")) return 2.0f;
  return 3.0f;
}

LightParams lamp_light(const CabLamp& lamp, const std::string& flags, float level, const glm::mat4& cab) {
  const glm::vec3 position = v3(lamp.position);
  glm::vec3 aim = v3(lamp.points_to);
  float reach = glm::distance(aim, position);
  // A lamp aimed at its own position has no direction to normalize, so it points straight down
  // with reach 1; the negated test also catches NaN.
  if (!(reach >= 0.001f)) {
    aim = position - glm::vec3(0.0f, 1.0f, 0.0f);
    reach = 1.0f;
  }
  const glm::vec3 z = glm::normalize(aim - position);
  glm::vec3 x = glm::vec3(1.0f, 0.0f, 0.0f) - z * z.x;
  // When the lamp points almost along x, nothing usable is left of that axis, so z supplies the
  // sideways direction.
  if (glm::length(x) < 0.001f) x = glm::vec3(0.0f, 0.0f, 1.0f) - z * z.z;
  x = glm::normalize(x);
  const glm::vec3 y = glm::cross(z, x);
  const glm::mat4 world =
      cab * glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(z, 0.0f), glm::vec4(position, 1.0f));
  LightParams out;
  out.colour = {float((lamp.colour >> 16) & 0xFF) / 255.0f * level,
                float((lamp.colour >> 8) & 0xFF) / 255.0f * level, float(lamp.colour & 0xFF) / 255.0f * level,
                1.0f};
  // The inverse takes world positions into the lamp's own space.
  out.translation = glm::inverse(world);
  out.direction = glm::normalize(glm::vec3(world[2]));
  out.kind = kind_of(flags);
  glm::vec2 widths(std::max(0.01f, lamp.radius[0]),
                   std::max(0.01f, lamp.radius[1] > 0.0f ? lamp.radius[1] : lamp.radius[0]));
  // A cone stores squared width over reach: radius 0.5 at reach 2 becomes 0.0625.
  if (out.kind == 4.0f) widths = (widths / reach) * (widths / reach);
  out.size = {widths.x, widths.y, reach, lamp.source_radius};
  out.spot_exponent = std::clamp(lamp.spot_exponent, 0.0f, 1.0f) * 128.0f;
  out.attenuation = {lamp.attenuation_c, lamp.attenuation_a, lamp.attenuation_b};
  return out;
}

}  // namespace

bool cab_lamp_on(const CabLamp& lamp, bool night, float daylight) {
  return flags_on(core::to_lower_ascii(lamp.flags), lamp, night, daylight);
}

float step_lamp_level(float level, bool on, float fade, float dt) {
  const float goal = on ? 1.0f : 0.0f;
  if (!(fade > 0.0f)) return goal;
  // The fade is the time for a full swing: with 0.5, a dt of 0.1 moves the level by 0.2.
  const float by = dt / fade;
  return level < goal ? std::min(goal, level + by) : std::max(goal, level - by);
}

LightParams cab_lamp_light(const CabLamp& lamp, float level, const glm::mat4& cab) {
  return lamp_light(lamp, core::to_lower_ascii(lamp.flags), level, cab);
}

void step_cab_lamps(std::span<const CabLamp> lamps, const CabLampFrame& frame, const glm::mat4& cab,
                    std::vector<float>& levels, std::vector<LightParams>& out) {
  // Existing levels survive the resize; added lamps start dark.
  levels.resize(lamps.size(), 0.0f);
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    const CabLamp& lamp = lamps[i];
    const std::string flags = core::to_lower_ascii(lamp.flags);
    // When DLL values are given they overrule the flags, and lamps past their end are off.
    const bool on = frame.dll ? i < frame.dll->size() && (*frame.dll)[i] != 0
                              : flags_on(flags, lamp, frame.night, frame.daylight);
    levels[i] = step_lamp_level(levels[i], on, lamp.light_fade[0], frame.dt);
    // A lamp switched off still shines until its fade ends. Lights already in the list count
    // towards the limit, but levels keep stepping when it is full.
    if (levels[i] > 0.0f && out.size() < kMaxCabLamps) out.push_back(lamp_light(lamp, flags, levels[i], cab));
  }
}

}  // namespace tarvelo::viewer
