// The probe's car views and cab hand-over requests.
#include "views/probe_car_views.h"

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::tools::train_probe {

// Uses the camera kept in the context rather than a new one, so repeated requests carry on from
// where the last one left it.
std::string cycleview(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: cycleview";
  viewer::ViewerCamera& camera = c.car_view_camera;
  c.view.cycle_car_view(camera);
  return "view " + std::to_string(c.view.car_views.current()) + " yaw " + fixed3(camera.yaw) + " pitch " +
         fixed3(camera.pitch) + " distance " + fixed3(camera.distance) + " target " +
         fixed3(camera.target.x) + " " + fixed3(camera.target.y) + " " + fixed3(camera.target.z);
}

// The "ok" says only that CAR was a readable number, not that the car is now being driven.
std::string drivecar(ProbeContext& c, const Fields& f) {
  const auto car = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!car) return "error usage: drivecar CAR";
  c.view.drive_car(*car);
  return "ok";
}

// A refusal by the view answers "viewcab 0"; the error text is kept for malformed requests.
std::string viewcab(ProbeContext& c, const Fields& f) {
  const auto car = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!car) return "error usage: viewcab CAR";
  return std::string("viewcab ") + (c.view.view_cab(*car) ? "1" : "0");
}

std::string resume(ProbeContext& c, const Fields& f) {
  const auto train = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!train) return "error usage: resume ID";
  return std::string("resume ") + (c.view.resume_returned_train(*train) ? "1" : "0");
}

// The answer starts with "resume", just as for the request that names a train, so a caller has to
// know which one it sent.
std::string resumeleft(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: resumeleft";
  return std::string("resume ") + (c.view.resume_left_train_dlls() ? "1" : "0");
}

// Only the number of changes is reported, not which sounds changed.
std::string sounds(ProbeContext& c, const Fields& f) {
  const auto train = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!train) return "error usage: sounds ID";
  return "sounds " + std::to_string(c.view.take_car_sound_changes(*train).size());
}

}  // namespace tarvelo::tools::train_probe
