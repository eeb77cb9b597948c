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
  if (unit.role != kRoleDriven || index == cabs.driven_car() || car >= unit.cars.size()) return;
  const formats::WagonDefinition* definition = unit.cars[car].definition;
  if (!definition || !definition->engine) return;

  // The second cab when the engineer already looks at that car, else its own.
  std::unique_ptr<CabView> taken;
  if (index != cabs.viewed_car() || !cabs.second()) {
    taken = take_cab_view(car);
    if (!taken) return;
  }
  // The DLLs go where their cars are: they move to a DLL car, and keep a DLL car driven.
  const trainplugin::LegacyConsist* consist = dlls.running() ? dlls.set()->consist.get() : nullptr;
  if (consist && consist->unit_flag(car)) {
    if (!dlls.switch_driven_car(car, *unit.train, unit.start_state.value_or(-1))) {
      if (taken) replace_cab_view(car, std::move(taken));
      return;
    }
  } else if (consist && cabs.driven_car() >= 0 &&
             consist->unit_flag(static_cast<std::uint64_t>(cabs.driven_car()))) {
    if (taken) replace_cab_view(car, std::move(taken));
    return;
  }

  if (taken) {
    // A cab viewed so far keeps its state in the cache rather than being made again.
    cabs.put_back_second(*this);
    cabs.view_second(std::move(taken), cabs.viewed_car());
    model_requests.forget_viewed_cab();
  }
  cabs.drive_second(*this, index);
  model_requests.swap_cabs();

  if (!dlls.running()) {
    simulation::Train& train = *unit.train;
    for (std::size_t i = 0; i < train.cars().size(); ++i) train.set_controller(i, nullptr);
    // The handles stay as the player set them, but the new cab starts shut off.
    keyboard.take_shut_off(train, car);
  }
  attach_native();
  windows.show_message(trf("the cab of car %zu is driven now", car + 1));
}

}  // namespace tarvelo::viewer
