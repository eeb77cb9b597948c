// A cab's lamps for the frame's lighting, placed with its car's pose.
#include "core/train_model.h"
#include "lights/train_lights.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/lights/cab_lamps.h"

namespace tarvelo::viewer {

// The car index counts within the player's unit, which is unit 0 in the DLL queries.
void TrainLights::car_lamps(TrainModel& model, const CabView& cab, std::size_t car,
                            std::vector<float>& levels, bool sway) {
  if (model.units.empty()) return;
  CabLampFrame lamps;
  lamps.night = night_;
  lamps.daylight = daylight_;
  lamps.dt = model.frame.frame_time();
  // Stays null for a car its DLL does not drive, and then the lamps get no DLL values.
  const dllhost::UnitOutput* dll = model.dll_car_flag(0, car) ? model.dll_car_output(0, car) : nullptr;
  if (dll) lamps.dll = &dll->interior_lights;
  const CarPose pose = model.car_pose(model.player_unit(), car, sway);
  // Leaves before the step, so the fades in the levels keep their values until the pose is valid
  // again.
  if (!pose.valid) return;
  step_cab_lamps(cab.interior.light_sources, lamps, pose.model * cab.orientation(), levels, spot_lights_);
}

}  // namespace tarvelo::viewer
