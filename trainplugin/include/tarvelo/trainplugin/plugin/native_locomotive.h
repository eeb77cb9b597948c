#pragma once
// A locomotive driven by a native train plug-in loaded into the simulator's process: its table,
// one instance, the cab's controls and displays as the plug-in sees them, and the queues of its
// messages and sound triggers. One thread: the plug-in's callbacks come from inside create and
// step.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tarvelo/simulation/trains/locomotive_controller.h>

#include "tarvelo/trainplugin/plugin/plugin_interface.h"

namespace tarvelo::formats {
struct InteriorDetails;
}  // namespace tarvelo::formats

namespace tarvelo::trainplugin {

// A cab switch, at the index of its id.
struct PluginControl {
  std::string name;  // empty where no switch has the index
  std::int32_t states = 2;
  float anim_time = 0;  // s
  float value = 0;      // what the plug-in sees
  float target = 0;     // what the user asked for
  // Where the animation stands; double, so that a long animation arrives on the step it should.
  double position = 0;
  bool extra_state = false;
};

struct PluginDisplay {
  std::string name;
  float value = 0;
  std::int32_t extra = 0;
};

class NativeLocomotive : public simulation::LocomotiveController {
 public:
  ~NativeLocomotive() override;  // ends the instance, then unloads the library
  NativeLocomotive(const NativeLocomotive&) = delete;
  NativeLocomotive& operator=(const NativeLocomotive&) = delete;

  void update(float dt, const simulation::LocomotiveInputs& inputs,
              simulation::ControllerOutputs& outputs) override;
  // The user's change of a control; false when the index is outside or the plug-in refuses.
  bool set_parameter(std::int32_t index, float value);
  std::vector<std::string> take_messages();
  std::vector<std::uint32_t> take_values(bool cab);  // the cab's or the car's sound triggers
  void set_active(bool active);
  bool active() const;

  const std::string& name() const;
  const std::vector<PluginControl>& controls() const;
  const std::vector<PluginDisplay>& displays() const;
  const PluginOutput& last_output() const;

  struct Impl;

 private:
  explicit NativeLocomotive(std::unique_ptr<Impl> impl);
  friend std::unique_ptr<NativeLocomotive> load_native_locomotive(const std::filesystem::path&,
                                                                  const formats::WagonDefinition&,
                                                                  const formats::InteriorDetails*,
                                                                  std::string*);
  std::unique_ptr<Impl> impl_;
};

// The plug-in at `path` made for the car (which must outlive it) with its cab (null for none).
// On failure: null, and one message in `error`.
std::unique_ptr<NativeLocomotive> load_native_locomotive(const std::filesystem::path& path,
                                                         const formats::WagonDefinition& wagon,
                                                         const formats::InteriorDetails* cab,
                                                         std::string* error = nullptr);

}  // namespace tarvelo::trainplugin
