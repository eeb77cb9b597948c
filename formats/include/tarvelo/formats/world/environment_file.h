#pragma once
// Environment files (.env): fog, sky layers and satellites, ambient light, water, precipitation
// and wind, each textured layer with an animated shader. Times are seconds since midnight.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

// The file as a tree. Names keep their case; look-ups ignore it.
struct EnvironmentBlock {
  std::string name;
  std::vector<std::string> values;
  std::vector<EnvironmentBlock> children;

  // First child of that name, case-insensitively; null when none.
  const EnvironmentBlock* find(std::string_view child_name) const;
  // All children of that name, in order.
  std::vector<const EnvironmentBlock*> find_all(std::string_view child_name) const;
};

// Builds the tree under a nameless root. A word followed by "(" names a block, every other word
// is a value; a stray ")" at the top ends the root. Fails (nothing, *error set) only on blocks
// nested deeper than max_text_block_depth.
std::optional<EnvironmentBlock> build_environment_tree(std::string_view text, std::string* error);

struct AnimatedShaderFrame {
  std::array<float, 2> uv_tiles{1, 1};
  std::array<float, 2> uv_scroll{0, 0};
  bool has_uv_scroll = false;
  bool has_uv_tiles = false;
  std::array<float, 4> uv_stamp{0, 0, 1, 1};
  bool has_uv_stamp = false;
};

struct AnimatedShader {
  std::string shader;
  std::string texture;
  int64_t texture_slot_value = 1;
  std::vector<AnimatedShaderFrame> frames;
  float frame_length = 0;
};

struct SkyEdgeStep {
  int32_t height = 0;
  int32_t radius = 0;
};

struct SkyLayer {
  int32_t fade_in_start = 0;
  int32_t fade_in_end = 0;
  int32_t fade_out_start = 0;
  int32_t fade_out_end = 0;
  int32_t top_faces = 0;
  int32_t top_radius = 0;
  int32_t top_height = 0;
  std::vector<SkyEdgeStep> edge_steps;
  AnimatedShader shader;
};

struct SkySatellite {
  int16_t low_scale = 0;
  int16_t high_scale = 0;
  int16_t rise_position = 0;
  int32_t rise_time = 0;
  int32_t set_time = 0;
  std::array<uint32_t, 3> direct_colours{};   // rise, high, set
  std::array<uint32_t, 3> ambient_colours{};  // rise, high, set
  bool gives_light = false;
  AnimatedShader shader;
};

struct WaterLayer {
  float height = 0;
  bool sky_reflection = false;
  AnimatedShader shader;
};

struct WaterSettings {
  float wave_height = 0;
  float wave_speed = 0;
  std::vector<WaterLayer> layers;
};

struct PrecipitationSettings {
  bool snow = false;
  int32_t density = 1024;
  float speed = 5;
  AnimatedShader shader;
};

struct WindLayer {
  float max_height = 0;
  std::array<float, 3> direction{};
  float speed = 0;
  float turbulence = 0;
};

struct EnvironmentFile {
  float fog_distance = 0;
  uint32_t fog_day_colour = 0;
  uint32_t fog_night_colour = 0;
  std::optional<uint32_t> ambient_light;
  int16_t sky_layers_behind_satellites = 0;
  std::vector<SkyLayer> sky_layers;
  std::vector<SkySatellite> satellites;
  std::optional<WaterSettings> water;
  std::optional<PrecipitationSettings> precipitation;
  std::vector<WindLayer> wind_layers;
  std::string error;
};

EnvironmentFile load_environment(const core::Vfs& vfs, const core::VirtualPath& path);
EnvironmentFile parse_environment(std::string_view bytes);

// "h:m:s" as seconds: parts weighted 3600, 60 and 1, later parts ignored, a part that is not a
// whole decimal integer adds nothing. The sum saturates at the signed 32-bit limits.
int32_t parse_time_seconds(std::string_view text);

}  // namespace tarvelo::formats
