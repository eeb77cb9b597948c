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
  const core::VirtualPath engine = formats::trainset_file_path(car.folder, car.file, true);
  const std::optional<core::VirtualPath> path = engine.parent().join(name);
  if (!path || path->above_root || path->text.empty()) {
    error = "the name leaves the content folder";
    return {};
  }
  const std::filesystem::path folder = legacy_extract_folder(error);
  if (folder.empty()) return {};
  const std::optional<std::filesystem::path> file = vfs.extract_to_file(*path, folder, &error);
  if (!file) {
    if (error.empty()) error = path->text + " is not there";
    return {};
  }
  return *file;
}

// A control's value as the cab record holds it: a whole notch within the control's count. The
// plug-in may set any value; a NaN or one below 0 is notch 0, one past the last notch the last.
std::int32_t whole_notch(double value, std::int32_t states) {
  const double highest = std::max(states - 1, 0);
  if (!(value > 0)) return 0;
  return static_cast<std::int32_t>(std::lround(std::min(value, highest)));
}

float within_notches(double value, std::int32_t states) {
  const double highest = std::max(states - 1, 0);
  return !(value > 0) ? 0.0f : static_cast<float>(std::min(value, highest));
}

}  // namespace

void TrainModel::attach_native() {
  // Hands each control step to the plug-in, which does not take over the brakes.
  class Forward : public simulation::LocomotiveController {
   public:
    explicit Forward(std::shared_ptr<trainplugin::NativeLocomotive> plugin) : plugin_(std::move(plugin)) {}
    void update(float dt, const simulation::LocomotiveInputs& inputs,
                simulation::ControllerOutputs& outputs) override {
      plugin_->update(dt, inputs, outputs);
    }

   private:
    std::shared_ptr<trainplugin::NativeLocomotive> plugin_;
  };

  plugin_car = -1;
  plugin_values.clear();
  plugin_step_down.clear();
  plugin_cab_state.reset();
  const bool driven = !units.empty() && player_unit().train && player_unit().role == kRoleDriven &&
                      driven_car >= 0 && static_cast<std::uint64_t>(driven_car) < player_unit().cars.size();
  const ViewCar* car = driven ? &player_unit().cars[static_cast<std::size_t>(driven_car)] : nullptr;
  const formats::WagonDefinition* definition = car ? car->definition : nullptr;
  if (!definition || !definition->engine || definition->engine->train_plugin.empty() ||
      dll_car_flag(0, static_cast<std::uint64_t>(driven_car))) {
    native_plugin.reset();
    plugin_definition = nullptr;
    return;
  }
  const std::string& name = definition->engine->train_plugin;
  if (!native_plugin || plugin_definition != definition) {
    native_plugin.reset();
    plugin_definition = nullptr;
    std::string error;
    const std::filesystem::path file = vfs ? plugin_file(*vfs, *car, name, error) : std::filesystem::path();
    if (file.empty()) {
      status_text = trf("native plugin %s: not found", name.c_str());
      std::fprintf(stderr, "native plugin %s: not found %s\n", name.c_str(), error.c_str());
      std::fflush(stderr);
      return;
    }
    std::unique_ptr<trainplugin::NativeLocomotive> loaded = trainplugin::load_native_locomotive(
        file, *definition, driven_cab ? &driven_cab->interior : nullptr, &error);
    if (!loaded) {
      status_text = trf("native plugin: %s", error.c_str());
      std::fprintf(stderr, "native plugin: %s\n", error.c_str());
      std::fflush(stderr);
      return;
    }
    native_plugin = std::move(loaded);
    plugin_definition = definition;
    std::fprintf(stderr, "native plugin: %s on car %zu\n", native_plugin->name().c_str(),
                 static_cast<std::size_t>(driven_car + 1));
    std::fflush(stderr);
  }
  plugin_car = driven_car;
  player_unit().train->set_controller(static_cast<std::uint64_t>(driven_car),
                                      std::make_unique<Forward>(native_plugin));
  native_plugin->set_active(true);
  if (!driven_cab) return;
  for (const formats::InteriorDetails::Switch& control : driven_cab->interior.switches) {
    const std::size_t names = control.assign_keys.size();
    for (std::size_t k = 0; k < names && k < 2; ++k) {
      const KeyChord chord = parse_cab_key(control.assign_keys[k]);
      if (chord.key == 0) continue;
      const std::int32_t step = names >= 2 ? (k == 0 ? 1 : -1) : 0;
      plugin_values.push_back(
          {static_cast<std::uint32_t>(control.id), chord.key, chord.shift, chord.ctrl, step});
    }
  }
}

bool TrainModel::native_plugin_present() const { return native_plugin != nullptr; }

void TrainModel::native_plugin_keys(std::span<const KeyEvent> events, const std::optional<glm::vec3>&) {
  if (!native_plugin || plugin_car < 0 || plugin_values.empty()) return;
  // The reach points lie in the cab's frame: the engineer's eye is taken back into it.
  EngineerPosition position;
  if (engineer.in_cab() && drawing.cab_matrix()) {
    const glm::vec4 local = glm::inverse(*drawing.cab_matrix()) * glm::vec4(frame.eye, 1.0f);
    position = {glm::vec3(local), true};
  }
  const CabView* cab = viewed_cab_view();
  for (const KeyEvent& event : events) {
    if (!event.pressed) continue;
    for (const CabKey& row : plugin_values) {
      if (row.key != static_cast<std::uint32_t>(event.key) || row.shift != event.shift ||
          row.ctrl != event.ctrl)
        continue;
      const formats::InteriorDetails::Switch* item =
          cab ? cab->interior.find_item(static_cast<std::int32_t>(row.id)) : nullptr;
      if (item && !LegacyDlls::key_in_reach(*item, position)) continue;
      step_plugin_parameter(row.id, row.step);
    }
  }
}

void TrainModel::take_plugin_outputs() {
  if (!native_plugin || units.empty() || plugin_car < 0 ||
      static_cast<std::uint64_t>(plugin_car) >= player_unit().cars.size())
    return;
  Car& car = player_unit().cars[static_cast<std::size_t>(plugin_car)];
  for (const std::uint32_t value : native_plugin->take_values(false)) car.pending_events.push_back(value);
  for (const std::uint32_t value : native_plugin->take_values(true)) car.cab_events.push_back(value);
  for (std::string& message : native_plugin->take_messages()) status_text = std::move(message);
}

void TrainModel::refresh_plugin_cab_record() {
  if (!native_plugin) {
    plugin_cab_state.reset();
    return;
  }
  if (!plugin_cab_state) plugin_cab_state = std::make_unique<dllhost::UnitOutput>();
  dllhost::UnitOutput& record = *plugin_cab_state;
  record.dll_ready = true;
  const std::vector<trainplugin::PluginControl>& controls = native_plugin->controls();
  record.controls.assign(controls.size(), dllhost::ControlRecord{});
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const trainplugin::PluginControl& c = controls[i];
    dllhost::ControlRecord& entry = record.controls[i];
    entry.settled = whole_notch(c.value, c.states);
    entry.commanded = whole_notch(c.target, c.states);
    entry.position = within_notches(c.position, c.states);
    entry.switch_64 = static_cast<std::uint32_t>(i);  // the control's id: the plug-in keeps them by id
  }
  const std::vector<trainplugin::PluginDisplay>& displays = native_plugin->displays();
  record.displays.assign(displays.size(), dllhost::DisplayRecord{});
  for (std::size_t i = 0; i < displays.size(); ++i) {
    // A gauge at NaN would have no place on its dial.
    record.displays[i].value = std::isfinite(displays[i].value) ? displays[i].value : 0.0f;
    record.displays[i].state = displays[i].extra;
  }
  // The plug-in's flag byte marks the signal as valid; the cab's signal lamps show the aspect of
  // the player's train.
  record.signal_valid = native_plugin->active();
  record.signal_word = 1;
  record.signal_aspect = units.empty() ? 0 : train_signal_state(player_unit());
}

std::string TrainModel::native_plugin_status() const {
  if (!native_plugin || plugin_car < 0) return {};
  return core::printf_text("; native plugin '%s' on car %zu", native_plugin->name().c_str(),
                           static_cast<std::size_t>(plugin_car + 1));
}

}  // namespace tarvelo::viewer
