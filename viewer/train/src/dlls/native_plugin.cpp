// The native plug-in of the driven car: found beside its engine file, extracted into the user's
// private folder, loaded and installed as the car's controller.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/core/printf_text.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/trains/locomotive_controller.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// The plug-in's real file; empty with `error` set when its name leaves the content or it cannot
// be extracted.
std::filesystem::path plugin_file(const core::Vfs& vfs, const ViewCar& car, const std::string& name,
                                  std::string& error) {
  // The plug-in's name counts from the folder of the car's engine file, so a name without any
  // folder means a file right beside that engine file.
  const core::VirtualPath engine = formats::trainset_file_path(car.folder, car.file, true);
  const std::optional<core::VirtualPath> path = engine.parent().join(name);
  // A name that climbs above the content root or resolves to nothing is refused before anything is
  // written to the private folder.
  if (!path || path->above_root || path->text.empty()) {
    error = "the name leaves the content folder";
    return {};
  }
  const std::filesystem::path folder = legacy_extract_folder(error);
  if (folder.empty()) return {};
  const std::optional<std::filesystem::path> file = vfs.extract_to_file(*path, folder, &error);
  if (!file) {
    // The reason the extraction gave is kept; this text fills in when it gave none.
    if (error.empty()) error = path->text + " is not there";
    return {};
  }
  return *file;
}

// A control's value as the cab record holds it: a whole notch within the control's count. The
// plug-in may set any value; a NaN or one below 0 is notch 0, one past the last notch the last.
std::int32_t whole_notch(double value, std::int32_t states) {
  // A control with no states, or a negative count, gets 0 as its top notch, so the range stays
  // valid and each of its values ends at 0.
  const double highest = std::max(states - 1, 0);
  // The negated test also catches NaN, which must not reach lround. With 4 states the top is 3:
  // 2.6 rounds to notch 3, 7 is cut to 3, and -1 gives 0.
  if (!(value > 0)) return 0;
  return static_cast<std::int32_t>(std::lround(std::min(value, highest)));
}

// The same limits as whole_notch but without rounding, so a lever can be shown between two
// notches: 2.6 with 4 states stays 2.6.
float within_notches(double value, std::int32_t states) {
  const double highest = std::max(states - 1, 0);
  return !(value > 0) ? 0.0f : static_cast<float>(std::min(value, highest));
}

}  // namespace

// Constructor and destructor are defined here because the header merely declares UnitOutput, and
// the unique_ptr that holds one needs the full type to delete it.
TrainPlugin::TrainPlugin() = default;
TrainPlugin::~TrainPlugin() = default;

void TrainModel::attach_native() { plugin.attach(*this); }
void TrainModel::refresh_plugin_cab_record() { plugin.refresh_cab_record(*this); }
void TrainModel::step_plugin_parameter(std::uint32_t index, std::int32_t step) {
  plugin.step_parameter(*this, index, step);
}

void TrainPlugin::attach(TrainModel& trains) {
  // Hands each control step to the plug-in, which does not take over the brakes.
  class Forward : public simulation::LocomotiveController {
   public:
    explicit Forward(std::shared_ptr<trainplugin::NativeLocomotive> loaded) : plugin_(std::move(loaded)) {}
    void update(float dt, const simulation::LocomotiveInputs& inputs,
                simulation::ControllerOutputs& outputs) override {
      plugin_->update(dt, inputs, outputs);
    }

   private:
    // A share of its own: the plug-in stays alive while the train holds this controller, even
    // after drop() has let go of TrainPlugin's share.
    std::shared_ptr<trainplugin::NativeLocomotive> plugin_;
  };

  // What belongs to one attachment is cleared before any early return, so a failed attach leaves
  // no driven car and no cab keys. The loaded plug-in is left alone here because it may be reused
  // below.
  car_ = -1;
  keys_.clear();
  step_down_.clear();
  cab_state_.reset();
  const std::int64_t driven_index = trains.cabs.driven_car();
  // The order matters: a Unit must exist before player_unit() is asked, and the index must be at
  // least 0 before it is cast to unsigned and compared with the car count.
  const bool driven = !trains.units.empty() && trains.player_unit().train &&
                      trains.player_unit().role == kRoleDriven && driven_index >= 0 &&
                      static_cast<std::uint64_t>(driven_index) < trains.player_unit().cars.size();
  const ViewCar* car = driven ? &trains.player_unit().cars[static_cast<std::size_t>(driven_index)] : nullptr;
  const formats::WagonDefinition* definition = car ? car->definition : nullptr;
  // A car that the DLL set drives gets no native plug-in, so the two do not both control it.
  if (!definition || !definition->engine || definition->engine->train_plugin.empty() ||
      trains.dlls.car_flag(trains, 0, static_cast<std::uint64_t>(driven_index))) {
    drop();
    return;
  }
  const std::string& name = definition->engine->train_plugin;
  // Definitions are compared by address. Attaching again with the same one keeps the loaded
  // instance, also when the driven car is now another car of that definition.
  if (!plugin_ || definition_ != definition) {
    // The old plug-in goes before the new one is looked for, so a failure below leaves none rather
    // than one made for another engine.
    drop();
    std::string error;
    const std::filesystem::path file =
        trains.route.vfs() ? plugin_file(*trains.route.vfs(), *car, name, error) : std::filesystem::path();
    if (file.empty()) {
      trains.windows.show_message(trf("native plugin %s: not found", name.c_str()));
      std::fprintf(stderr, "native plugin %s: not found %s\n", name.c_str(), error.c_str());
      std::fflush(stderr);
      return;
    }
    const CabView* cab = trains.cabs.driven();
    std::unique_ptr<trainplugin::NativeLocomotive> loaded =
        trainplugin::load_native_locomotive(file, *definition, cab ? &cab->interior : nullptr, &error);
    if (!loaded) {
      trains.windows.show_message(trf("native plugin: %s", error.c_str()));
      std::fprintf(stderr, "native plugin: %s\n", error.c_str());
      std::fflush(stderr);
      return;
    }
    plugin_ = std::move(loaded);
    definition_ = definition;
    std::fprintf(stderr, "native plugin: %s on car %zu\n", plugin_->name().c_str(),
                 static_cast<std::size_t>(driven_index + 1));
    std::fflush(stderr);
  }
  car_ = driven_index;
  // A new Forward is installed even when the plug-in was kept, since the driven index may have
  // changed.
  trains.player_unit().train->set_controller(static_cast<std::uint64_t>(driven_index),
                                             std::make_unique<Forward>(plugin_));
  plugin_->set_active(true);
  if (!trains.cabs.driven()) return;
  for (const formats::InteriorDetails::Switch& control : trains.cabs.driven()->interior.switches) {
    const std::size_t names = control.assign_keys.size();
    // With two or more keys the first steps up and the second down, and further ones are ignored.
    // A single key gets step 0, which makes step_parameter walk up and back.
    for (std::size_t k = 0; k < names && k < 2; ++k) {
      const KeyChord chord = parse_cab_key(control.assign_keys[k]);
      // An entry without a usable key is skipped, but it still counts in `names`: if the first of
      // two is skipped, the second still steps down.
      if (chord.key == 0) continue;
      const std::int32_t step = names >= 2 ? (k == 0 ? 1 : -1) : 0;
      keys_.push_back({static_cast<std::uint32_t>(control.id), chord.key, chord.shift, chord.ctrl, step});
    }
  }
}

void TrainPlugin::drop() {
  plugin_.reset();
  definition_ = nullptr;
  car_ = -1;
}

void TrainPlugin::keys(TrainModel& trains, std::span<const KeyEvent> events) {
  if (!plugin_ || car_ < 0 || keys_.empty()) return;
  const EngineerPosition position = trains.engineer_in_cab_frame();
  const CabView* cab = trains.viewed_cab_view();
  for (const KeyEvent& event : events) {
    if (!event.pressed) continue;
    for (const CabKey& row : keys_) {
      // Shift and Ctrl must match exactly, so a row for the plain key does not answer to the same
      // key with Shift held. Rows that share a chord each take their step.
      if (row.key != static_cast<std::uint32_t>(event.key) || row.shift != event.shift ||
          row.ctrl != event.ctrl)
        continue;
      const formats::InteriorDetails::Switch* item =
          cab ? cab->interior.find_item(static_cast<std::int32_t>(row.id)) : nullptr;
      // Reach is tested where the viewed cab has an item with this id; without a cab or such an
      // item the key works from anywhere.
      if (item && !LegacyDlls::key_in_reach(*item, position)) continue;
      step_parameter(trains, row.id, row.step);
    }
  }
}

void TrainPlugin::step_parameter(TrainModel& trains, std::uint32_t index, std::int32_t step) {
  if (!plugin_ || index >= plugin_->controls().size()) return;
  const trainplugin::PluginControl& control = plugin_->controls()[index];
  const std::int32_t highest = std::max(control.states - 1, 0);
  // A value that is not finite counts as notch 0.
  const float value = std::isfinite(control.target) ? control.target : 0.0f;
  // The clamp keeps the rounded value well inside 32 bits, so a huge target from the plug-in
  // cannot overflow the cast or the step added below.
  const auto current = static_cast<std::int32_t>(std::lround(std::clamp(value, -1e6f, 1e6f)));
  std::int32_t next = 0;
  if (step != 0) {
    next = std::clamp(current + step, 0, highest);
  } else {
    // A parameter's first click finds false here and goes up. The direction turns at the ends and
    // holds between them: with 3 states the clicks give 1, 2, 1, 0, 1.
    bool& down = step_down_[index];
    if (current >= highest) down = true;
    if (current <= 0) down = false;
    next = std::clamp(down ? current - 1 : current + 1, 0, highest);
  }
  const auto wanted = static_cast<float>(next);
  // The comparison uses the raw target, not the rounded one. With 4 states, a target of 3.4
  // stepped up gives 3, which differs and is sent; a NaN target equals nothing, so it is replaced
  // too.
  if (wanted == control.target) return;
  if (!plugin_->set_parameter(static_cast<std::int32_t>(index), wanted))
    trains.windows.show_message(tr("the locomotive refuses that"));
}

void TrainPlugin::set_parameter(std::uint32_t id, float value) {
  if (plugin_) plugin_->set_parameter(static_cast<std::int32_t>(id), value);
}

void TrainPlugin::take_outputs(TrainModel& trains) {
  // The car index was taken at attach time, so it is checked again against the Unit's present
  // cars.
  if (!plugin_ || trains.units.empty() || car_ < 0 ||
      static_cast<std::uint64_t>(car_) >= trains.player_unit().cars.size())
    return;
  ViewCar& car = trains.player_unit().cars[static_cast<std::size_t>(car_)];
  for (const std::uint32_t value : plugin_->take_values(false)) car.pending_events.push_back(value);
  for (const std::uint32_t value : plugin_->take_values(true)) car.cab_events.push_back(value);
  for (std::string& message : plugin_->take_messages()) trains.windows.show_message(std::move(message));
}

void TrainPlugin::refresh_cab_record(const TrainModel& trains) {
  if (!plugin_) {
    cab_state_.reset();
    return;
  }
  if (!cab_state_) cab_state_ = std::make_unique<dllhost::UnitOutput>();
  dllhost::UnitOutput& record = *cab_state_;
  record.dll_ready = true;
  const std::vector<trainplugin::PluginControl>& controls = plugin_->controls();
  // Each entry starts from its defaults every time, so fields not set below carry nothing over
  // from the last refresh.
  record.controls.assign(controls.size(), dllhost::ControlRecord{});
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const trainplugin::PluginControl& c = controls[i];
    dllhost::ControlRecord& entry = record.controls[i];
    // The three fields can differ while a control moves: with 4 states, a value of 1.2, a target
    // of 3 and a position of 1.7 give settled 1, commanded 3 and position 1.7.
    entry.settled = whole_notch(c.value, c.states);
    entry.commanded = whole_notch(c.target, c.states);
    entry.position = within_notches(c.position, c.states);
    entry.switch_64 = static_cast<std::uint32_t>(i);  // the control's id: the plug-in keeps them by id
  }
  const std::vector<trainplugin::PluginDisplay>& displays = plugin_->displays();
  record.displays.assign(displays.size(), dllhost::DisplayRecord{});
  for (std::size_t i = 0; i < displays.size(); ++i) {
    // A gauge at NaN would have no place on its dial.
    record.displays[i].value = std::isfinite(displays[i].value) ? displays[i].value : 0.0f;
    record.displays[i].state = displays[i].extra;
  }
  // The plug-in's flag byte marks the signal as valid; the cab's signal lamps show the aspect of
  // the player's train.
  record.signal_valid = plugin_->active();
  record.signal_word = 1;
  record.signal_aspect = trains.units.empty() ? 0 : trains.train_signal_state(trains.player_unit());
}

std::string TrainPlugin::status() const {
  // A plug-in may be loaded while no car is attached, so both are tested. Car numbers are shown
  // from 1: index 0 reads as car 1.
  if (!plugin_ || car_ < 0) return {};
  return core::printf_text("; native plugin '%s' on car %zu", plugin_->name().c_str(),
                           static_cast<std::size_t>(car_ + 1));
}

}  // namespace tarvelo::viewer
