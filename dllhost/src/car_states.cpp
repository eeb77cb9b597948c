// The car records of requests 3, 4 and 8 into the LOCO objects, and the brake values of request 3.

#include <algorithm>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

void DllSession::apply_car_states(const std::vector<CarState>& cars) {
  // Cars and units are paired by index; surplus cars are ignored and surplus units keep their old
  // values.
  const std::size_t n = std::min(cars.size(), impl_->units.size());
  for (std::size_t i = 0; i < n; ++i) {
    UnitRecord& unit = *impl_->units[i];
    const CarState& c = cars[i];
    std::uint8_t* loco = unit.loco;
    // The entered bit belongs to the host: it is kept from the LOCO object, and the one in the
    // record is masked out.
    put_u32(loco, 28, (c.packed & ~FLAG_ENTERED) | (get_u32(loco, 28) & FLAG_ENTERED));
    loco[14] = c.end_valves;
    put_f32(loco, 36, c.mass);
    put_f32(loco, 68, c.speed);
    put_f32(loco, 72, c.acceleration);
    put_f32(loco, 76, c.resistance_force);
    put_f32(loco, 80, c.gradient_force);
    put_f64(loco, 88, c.position);
    put_f32(loco, 44, c.brake_force);
    put_f32(loco, 96, c.brake_cylinder);
    put_f32(loco, 52, c.independent_cylinder);
    // The larger of the two cylinder values, so 2.5 and 3.0 give 3.0.
    put_f32(loco, 48, std::max(c.brake_cylinder, c.independent_cylinder));
    put_f32(loco, 56, c.auxiliary_reservoir);
    put_f32(loco, 64, c.working_chamber);
    put_f32(loco, 100, c.brake_pipe);
    put_f32(loco, 104, c.brake_pipe);
    put_f32(loco, 108, c.second_brake_pipe);
    put_f32(loco, 112, c.handbrake);
    put_u32(loco, 84, 0);
    put_f32(loco, 60, -1.0f);
    // Wagons stop here, and the line values further down are for electric locomotives only.
    if (!unit.is_locomotive()) continue;
    put_f32(loco, 404, c.main_reservoir);
    if (unit.settings.engine_kind != KIND_ELECTRIC) continue;
    put_f32(loco, 504, c.line_voltage);
    put_f32(loco, 508, c.line_frequency);
    put_f32(loco, 512, c.pantograph_current);
    set_bits(loco, LOCO_STATE, 0x200, c.current_cut_off != 0);
  }
}

void DllSession::read_brake_values(OutputsRecord& outputs) {
  auto& list = outputs.values.brake_states;
  // Rebuilt at full size each time, one entry per unit in unit order. The values come from the
  // offsets that apply_car_states fills, so a change made there by a DLL is included. Wagons
  // report 0 for the main reservoir.
  list.assign(impl_->units.size(), UnitBrakeState{});
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint8_t* loco = impl_->units[i]->loco;
    list[i] = UnitBrakeState{
        get_f32(loco, 100), get_f32(loco, 108), get_f32(loco, 96),
        get_f32(loco, 56),  get_f32(loco, 64),  impl_->units[i]->is_locomotive() ? get_f32(loco, 404) : 0.0f};
  }
}

}  // namespace tarvelo::dllhost
