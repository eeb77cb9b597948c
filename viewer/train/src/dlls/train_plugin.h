#pragma once
// The driven car's native plug-in: found beside its engine file, loaded and installed as the car's
// controller, with the cab keys that step its parameters, the direction a click walks each one,
// and the cab record made from its controls and displays each frame. The cab's mouse, the panels
// and the sounds work it through its members and read it through plugin().

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/train/dlls/cab_key.h"

namespace tarvelo::dllhost {
struct UnitOutput;
}  // namespace tarvelo::dllhost

namespace tarvelo::formats {
struct WagonDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::trainplugin {
class NativeLocomotive;
}  // namespace tarvelo::trainplugin

namespace tarvelo::viewer {

class TrainModel;

class TrainPlugin {
 public:
  TrainPlugin();
  ~TrainPlugin();
  TrainPlugin(const TrainPlugin&) = delete;
  TrainPlugin& operator=(const TrainPlugin&) = delete;

  // The driven car's plug-in as its controller when its engine names one and the DLLs do not
  // drive it; the one loaded already is kept for the same definition. A failure is said.
  void attach(TrainModel& trains);
  // The plug-in goes (the train is another player's now).
  void drop();

  bool present() const { return plugin_ != nullptr; }
  // The car of the player's Unit it drives; -1 while it drives none.
  std::int64_t car() const { return car_; }
  bool drives(std::int64_t index) const { return plugin_ && car_ >= 0 && index == car_; }
  // Null while none is loaded.
  const trainplugin::NativeLocomotive* plugin() const { return plugin_.get(); }
  // The cab record made from its controls and displays; null without one.
  const dllhost::UnitOutput* cab_record() const { return cab_state_.get(); }
  // The status line's segment; empty while it drives no car.
  std::string status() const;

  // The frame's key presses on the cab keys, each within the engineer's reach.
  void keys(TrainModel& trains, std::span<const KeyEvent> events);
  // Moves parameter `index` by `step` notches; 0 walks it up to its top and back.
  void step_parameter(TrainModel& trains, std::uint32_t index, std::int32_t step);
  // Parameter `id` at `value`, as a panel sets it.
  void set_parameter(std::uint32_t id, float value);
  // Its sound triggers to the car's queues and its messages to the screen, once a step.
  void take_outputs(TrainModel& trains);
  void refresh_cab_record(const TrainModel& trains);

  // The seams by which tests reach the loaded plug-in and put one in place; the view never
  // calls them.
  const std::shared_ptr<trainplugin::NativeLocomotive>& plugin_for_tests() const { return plugin_; }
  void set_for_tests(std::shared_ptr<trainplugin::NativeLocomotive> loaded) { plugin_ = std::move(loaded); }

 private:
  std::shared_ptr<trainplugin::NativeLocomotive> plugin_;
  const formats::WagonDefinition* definition_ = nullptr;  // the one it was made for
  std::int64_t car_ = -1;
  std::vector<CabKey> keys_;
  std::map<std::uint32_t, bool> step_down_;  // by parameter: a click walks it down
  std::unique_ptr<dllhost::UnitOutput> cab_state_;
};

}  // namespace tarvelo::viewer
