#pragma once
// The installed RTS's config.ini: found once under the content root and asked for numeric keys
// (view and light distances, its field of view and window height).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::viewer {

// The bytes of RTS/config.ini under the root (names in any case), else of the root's own
// config.ini; empty when the root is empty or neither opens.
std::string read_rts_config(const std::filesystem::path& content_root);

// The first positive value set for the key ("key = value" at a line start, any case). A text that
// starts with FF FE is read through the low bytes of its UTF-16LE code units.
std::optional<float> config_value(std::string_view text, std::string_view key);

// The number of the first line that sets the key (any case), its value after a blank or "=":
// zero and negative values count; none when no such line holds a finite number.
std::optional<float> config_number(std::string_view text, std::string_view key);

// The window loop's start field of view in degrees: "fov" of the RTS config under the root.
std::optional<float> rts_config_fov(const std::filesystem::path& content_root);

// The view distance ("viewdistance", 1000 m without one) and the light distance
// ("maxlightdistance", 0 for none) of the config text.
struct RtsViewDistances {
  float view = 1000.0f;
  float max_light = 0.0f;
};
RtsViewDistances rts_view_distances(std::string_view config);

// How much larger RTS's picture of the same view is than ours: the cursor scale the train view
// takes. 1 when either view cannot be formed. The field of view is in radians.
float rts_view_scale(std::string_view config, float viewport_height, float fov_radians);

}  // namespace tarvelo::viewer
