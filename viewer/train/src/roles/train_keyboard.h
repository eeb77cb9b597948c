#pragma once
// The keyboard that works the driven train: the handles every locomotive's keyboard controller
// shares, which keep their positions across changes of the train. The player's keys move them;
// the cab, the panels, the tape and the sounds read them.

#include <cstdint>
#include <memory>

#include "tarvelo/simulation/trains/keyboard_controller.h"

namespace tarvelo::viewer {

struct SceneInput;
class TrainModel;

class TrainKeyboard {
 public:
  // Null while no locomotive is worked by the keys.
  const simulation::DriverHandles* handles() const { return handles_.get(); }

  // Every locomotive of `train` gets a keyboard controller, `car` the driven one (else the
  // first engine): over new handles; over the handles where the player left them, only the
  // notch count the new train's; or over those with the new cab shut off, its throttle and
  // reverser at 0 and the brake valve below its first place, which the keys take up next frame.
  // None when the train has no locomotive.
  void take(simulation::Train& train, std::uint64_t car);
  void take_keeping_handles(simulation::Train& train, std::uint64_t car);
  void take_shut_off(simulation::Train& train, std::uint64_t car);
  void drop() { handles_.reset(); }

  // The player's driving keys: the throttle, the reverser (forward the way the driver faces),
  // the driver's and the independent brake valve, and the EP brake.
  void apply(const TrainModel& trains, const SceneInput& input);
  // The release position springs back to running once its key is let go.
  void spring_back_from_release();
  // The throttle closed and the reverser in neutral, as a train newly driven starts.
  void close_throttle();
  // The train braked in emergency until the player releases it.
  void brake_in_emergency();
  void set_ep_brake(bool on);
  // Whether that changed the sanding.
  bool set_sanding(bool on);

  // The seam by which tests set the handles; the view never calls it.
  simulation::DriverHandles* handles_for_tests() { return handles_.get(); }

 private:
  std::shared_ptr<simulation::DriverHandles> handles_;
};

}  // namespace tarvelo::viewer
