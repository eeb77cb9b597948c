// A cab's lamps for the frame's lighting, placed with its car's pose.
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/lights/cab_lamps.h"
#include "core/train_model.h"

namespace tarvelo::viewer {

void TrainModel::car_lights(const CabView& cab, std::size_t car, std::vector<float>& levels, bool sway) {
  if (units.empty()) return;
  CabLampFrame lamps;
  lamps.night = night;
  lamps.daylight = daylight;
  lamps.dt = this->frame.frame_time;
  const dllhost::UnitOutput* dll = dll_car_flag(0, car) ? dll_car_output(0, car) : nullptr;
  if (dll) lamps.dll = &dll->interior_lights;
  const CarPose pose = car_pose(player_unit(), car, sway);
  if (!pose.valid) return;
  step_cab_lamps(cab.interior.light_sources, lamps, pose.model * cab.orientation(), levels, spot_lights);
}

}  // namespace tarvelo::viewer
