#pragma once
// The small rules of the route scene's frame, apart so they can be checked without a window.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/sky/sky_environment.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::formats {
struct TerrainTile;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

// An on-off world setting: on unless the stored value is exactly "0"; absent is on.
bool world_toggle_on(const std::optional<std::string>& value);

struct WorldToggles {
  bool traffic = true;
  bool precipitation = true;
  bool smoke = true;
};
// "world_traffic", "world_precipitation" and "world_smoke" from the settings file.
WorldToggles read_world_toggles();

// A bare situation name lies in the route's situations folder with the extension ".situation";
// a name with a folder part is taken as given.
std::filesystem::path resolve_situation_path(std::string_view name, const std::filesystem::path& situations);

// The "--path" of a start: a name stays a name of the route's own paths; a path file (a text with
// a "/" or ending in ".pat", a native file or a content path) gives its name when it lies in the
// route's PATHS, and an error naming where it lies otherwise.
struct StartPath {
  std::string name;
  std::string error;  // empty when `name` holds
};
StartPath start_path_of(std::string_view given, const core::VirtualPath& route,
                        const std::filesystem::path& content_root);

// The whole-metre shift that moves the local frame to the camera, once the eye is 1000 m or more
// from the origin along x or z; none for an eye that is not finite.
std::optional<glm::vec3> rebase_shift(const glm::vec3& eye);
// The camera after the frame moved by `shift`.
void shift_camera(ViewerCamera& camera, const glm::vec3& shift);

// The direction under the cursor (normalised device coordinates), through the last submitted
// view-projection at depth 0.5; none when it cannot be inverted to a point away from the eye.
std::optional<glm::vec3> cursor_ray(const glm::mat4& view_projection, const glm::vec3& eye, glm::vec2 cursor);

// The sky's cloud cover: the setting when it is 0 or more, else by the weather (2 rain, 1 snow).
float sky_cloud_cover(float setting_cover, std::uint8_t weather);
// The cloud drift of the first wind layer (direction x speed x 3), or (4, 1.5) without one or
// when it is slower than 3.
glm::vec2 sky_wind_drift(std::optional<glm::vec2> direction, float speed);
// Towards the sun of the program's own sky: the first satellite, or 30 degrees below the horizon
// while it is not shown; without satellites at azimuth 0.
glm::vec3 sky_sun_direction(const renderer::SkyEnvironment& state);

// What the program's own sky advances with this frame. `file` is the bound environment (its first
// wind layer drives the clouds), or null; `setting_cover` as for sky_cloud_cover.
struct SkyFrame {
  formats::RoutePosition eye;
  const formats::EnvironmentFile* file = nullptr;
  float setting_cover = -1.0f;
  std::uint8_t weather = 0;
  float dt = 0.0f;
  float time_speed = 1.0f;
};
renderer::SkyInput sky_input(const renderer::SkyEnvironment& state, const SkyFrame& frame);

// The program's own sky draws only once it exists, the sky state was evaluated and "native_sky"
// is on; otherwise the content's sky layers stand alone.
bool own_sky_active(bool sky_exists, bool sky_state_valid, bool native_sky);

// Streaming and creation budgets: small while the scene is ready and in front.
std::uint64_t model_task_limit(bool ready, bool background, std::uint64_t hardware_threads);
std::uint64_t model_creation_limit(bool ready, bool background);

// The tile's height under a point of the tile (metres from its centre), less `base`; 0 for a
// tile without heights.
float terrain_height_at(const formats::TerrainTile& tile, double x, double z, double base);

// Where the shadow maps look: on the ground ahead of the eye (marched with the ground height
// when looking down), 40 m ahead otherwise.
using GroundHeight = std::function<std::optional<float>(const glm::vec3&)>;
FocusSphere shadow_focus_ahead(const glm::vec3& eye, const glm::vec3& forward, const GroundHeight& ground);

}  // namespace tarvelo::viewer
