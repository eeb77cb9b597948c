// Another engine of the player's train becomes the driven cab: its cab view takes the driven
// slot, the DLL set moves to it, or without DLLs the keyboards and plug-in do.
#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {

void TrainModel::drive_car(std::size_t car) {
  if (units.empty() || !player_unit().train) return;
  Unit& unit = player_unit();
  const auto index = static_cast<std::int64_t>(car);
  if (unit.role != kRoleDriven || index == driven_car || car >= unit.cars.size()) return;
  const formats::WagonDefinition* definition = unit.cars[car].definition;
  if (!definition || !definition->engine) return;

  // The second cab when the engineer already looks at that car, else its own.
  std::unique_ptr<CabView> taken;
  if (index != viewed_car || !viewed_cab) {
    taken = take_cab_view(car);
    if (!taken) return;
  }
  // The DLLs go where their cars are: they move to a DLL car, and keep a DLL car driven.
  const trainplugin::LegacyConsist* consist = legacy_dlls ? legacy_dlls->consist.get() : nullptr;
  if (consist && consist->unit_flag(car)) {
    if (!legacy_dlls->switch_driven_car(car, *unit.train, unit.start_state.value_or(-1))) {
      if (taken) replace_cab_view(car, std::move(taken));
      return;
    }
  } else if (consist && driven_car >= 0 && consist->unit_flag(static_cast<std::uint64_t>(driven_car))) {
    if (taken) replace_cab_view(car, std::move(taken));
    return;
  }

  if (taken) {
    // A cab viewed so far keeps its state in the cache rather than being made again.
    if (viewed_cab && viewed_car >= 0 && viewed_car != driven_car)
      replace_cab_view(static_cast<std::uint64_t>(viewed_car), std::move(viewed_cab));
    viewed_cab = std::move(taken);
    model_requests.viewed_cab = {};
  }
  std::swap(driven_cab, viewed_cab);
  std::swap(model_requests.driven_cab, model_requests.viewed_cab);
  const std::int64_t former = driven_car;
  driven_car = index;
  viewed_car = index;
  if (former >= 0 && viewed_cab) replace_cab_view(static_cast<std::uint64_t>(former), std::move(viewed_cab));
  viewed_cab.reset();

  if (!legacy_dlls) {
    simulation::Train& train = *unit.train;
    for (std::size_t i = 0; i < train.cars().size(); ++i) train.set_controller(i, nullptr);
    const std::shared_ptr<simulation::DriverHandles> old = keyboard_handles;
    keyboard_handles = simulation::make_keyboard_controller(train, car);
    if (old && keyboard_handles) {
      // The handles stay as the player set them, but the new cab starts shut off: throttle and
      // reverser at 0 and the brake valve below its first place, which the keys take up next frame.
      const std::uint32_t notches = keyboard_handles->notch_count;
      *keyboard_handles = *old;
      keyboard_handles->notch_count = notches;
      keyboard_handles->notch = 0;
      keyboard_handles->reverser = 0;
      keyboard_handles->valve_position = 0;
      keyboard_handles->flag_a = false;
      keyboard_handles->flag_b = false;
      keyboard_handles->flag_c = false;
    }
  }
  attach_native();
  status_text = trf("the cab of car %zu is driven now", car + 1);
}

}  // namespace tarvelo::viewer
