// The keys handed to the locomotive DLLs and the plug-in each frame, kept between frames.
#include "core/train_model.h"

namespace tarvelo::viewer {

std::vector<KeyEvent> TrainModel::dll_key_events(std::span<const KeyEvent> events, double now, double delay) {
  return frame.repeat_keys(events, now, delay);
}

}  // namespace tarvelo::viewer
