#pragma once
// The locomotive controller of a car whose RTS DLL runs in the DLL host: each step it turns the
// unit's latest DLL outputs into the car's controller outputs and, by the shared air setting, lets
// the simulator's air brake follow the DLL.

#include <cstdint>
#include <memory>

#include "tarvelo/trainplugin/dll_air_setting.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/trainplugin/settings/cab_brake_tables.h"

namespace tarvelo::simulation {
class LocomotiveController;
}  // namespace tarvelo::simulation

namespace tarvelo::trainplugin {

// `unit` indexes the outputs' units (all ones: none); an empty `air` counts as mode 0.
std::unique_ptr<simulation::LocomotiveController> make_legacy_controller(
    std::weak_ptr<const LegacyConsist::Outputs> outputs, std::uint64_t unit,
    std::shared_ptr<const DllAirSetting> air, CabBrakeTables tables);

}  // namespace tarvelo::trainplugin
