/*
 * Converts between the live camera and a stored DebugView, and writes the view to disk. Cameras
 * work in floats relative to the scene's origin, while a view holds a tile and an offset in it,
 * with 2048 units to a tile. view_of and apply_view are inverses in this and must change together.
 * A scene without an origin stores its local coordinates directly.
 */
#include "tarvelo/viewer/shell/views/view_saving.h"

#include <cstdio>

#include "tarvelo/renderer/terrain/world_placement.h"

namespace tarvelo::viewer {

// The last part of the content path and the local time make the name, as in
// yard_YYYYMMDD_HHMMSS.view. Two saves within one second share a name, and the later replaces the
// earlier.
std::string view_file_name(std::string_view content, const std::tm& local_time) {
  const size_t slash = content.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? content : content.substr(slash + 1);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local_time);
  return std::string(last) + "_" + stamp + ".view";
}

DebugView view_of(const DebugView& base, const std::optional<formats::RoutePosition>& origin,
                  const ViewerCamera& camera, const ClockState& clock, int shading_path) {
  // The copy carries over root, mode and content, which the camera does not know.
  DebugView view = base;
  const glm::vec3 eye = camera.eye();
  formats::RoutePosition at{0, 0, eye.x, eye.y, eye.z};
  if (origin) at = renderer::route_position_from_local(eye, *origin);
  view.tile_x = at.tile_x;
  view.tile_z = at.tile_z;
  view.x = at.x;
  view.y = at.y;
  view.z = at.z;
  // In flight the orbit target is stale, so the point at the orbit distance ahead of the eye is
  // stored instead.
  const glm::vec3 target = camera.flying ? eye + camera.distance * camera.forward() : camera.target;
  double tx = target.x, ty = target.y, tz = target.z;
  if (origin) {
    // The target is stored relative to the eye's tile, not its own. With the origin at tile 10, x
    // 100, and the eye in tile 11, a local 2000 becomes 2000 - (2048 - 100) = 52; apply_view gets
    // 2048 + 52 - 100 = 2000 back.
    tx -= double(at.tile_x - origin->tile_x) * 2048.0 - origin->x;
    ty -= -origin->y;
    tz -= double(at.tile_z - origin->tile_z) * 2048.0 - origin->z;
  }
  view.target_x = tx;
  view.target_y = ty;
  view.target_z = tz;
  view.yaw = camera.yaw;
  view.pitch = camera.pitch;
  view.distance = camera.distance;
  view.fly = camera.flying;
  view.time_of_day = std::int32_t(clock.time_of_day);
  view.season = clock.season;
  view.weather = clock.weather;
  view.experimental = shading_path == 1;
  return view;
}

std::string save_view_now(const DebugView& base, const std::optional<formats::RoutePosition>& origin,
                          const ViewerCamera& camera, const ClockState& clock, int shading_path,
                          const std::filesystem::path& folder) {
  const DebugView view = view_of(base, origin, camera, clock, shading_path);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = view_file_name(view.content, local);
  std::string error;
  // If the named file fails, last.view is left as it was. Either way the returned text is the
  // message to show.
  if (!save_debug_view(folder / name, view, error) || !save_debug_view(folder / "last.view", view, error))
    return error;
  std::printf("debug view saved: %s\n", (folder / name).c_str());
  std::fflush(stdout);
  return "saved " + name + " (and last.view)";
}

void apply_view(const DebugView& view, const std::optional<formats::RoutePosition>& origin,
                ViewerCamera& camera) {
  camera.flying = view.fly;
  camera.yaw = view.yaw;
  camera.pitch = view.pitch;
  // A file without a distance reads as 0, which keeps the camera's present one.
  if (view.distance > 0) camera.distance = view.distance;
  const auto local = [&](double x, double y, double z) {
    if (!origin) return glm::vec3(float(x), float(y), float(z));
    // The sum is done in double and narrowed last, so large offsets cancel before float precision
    // applies.
    return glm::vec3(float(double(view.tile_x - origin->tile_x) * 2048.0 + x - origin->x),
                     float(y - origin->y),
                     float(double(view.tile_z - origin->tile_z) * 2048.0 + z - origin->z));
  };
  camera.target = local(view.target_x, view.target_y, view.target_z);
  camera.fly_position = local(view.x, view.y, view.z);
}

}  // namespace tarvelo::viewer
