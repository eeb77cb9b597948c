/*
 * Answers requests that choose the followed train and aim a camera from its first or last car.
 * Both choices are stored in the train view, which outlives a single request.
 */
#include "views/probe_car_view.h"

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::tools::train_probe {

std::string follow(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!id) return "error usage: follow ID";
  c.view.following.set_train_for_tests(*id);
  return "ok";
}

// The camera is local to the call, so an earlier aim cannot affect this answer.
std::string carview(ProbeContext& c, const Fields& f) {
  if (f.size() != 2 || (f[1] != "first" && f[1] != "last")) return "error usage: carview first|last";
  c.view.car_views.set_for_tests(f[1] == "first" ? 1 : 2);
  // A flying camera shows whether the aim took it over.
  viewer::ViewerCamera camera;
  camera.flying = true;
  c.view.aim_car_view(camera);
  if (camera.flying) return "carview unchanged";
  // The far distance is cut to a whole number: 1500.7 prints as 1500.
  return "carview target " + fixed3(camera.target.x) + " " + fixed3(camera.target.y) + " " +
         fixed3(camera.target.z) + " fly 0 last " + std::to_string(static_cast<long long>(camera.far));
}

}  // namespace tarvelo::tools::train_probe
