// The engineer's mass against the cab's swing, from the RTS configuration.
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"

namespace tarvelo::viewer {

float TrainModel::engineer_mass_factor(const Unit& unit) const {
  if (!unit.train || unit.train->settings().body_motion != 1) return 1.0f;
  float mass = 90.0f;
  // A mass of none or less, or no number, would stop or turn the sway: it keeps the default.
  if (const std::optional<float> configured =
          settings.rts_config().empty() ? std::nullopt : config_value(settings.rts_config(), "engineer.mass");
      configured && std::isfinite(*configured) && *configured > 0.0f)
    mass = *configured;
  return mass / 180.0f;
}

}  // namespace tarvelo::viewer
