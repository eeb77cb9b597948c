/*
 * Flips or compares the stored toggles; door sides 1 and 2 become array indexes 0 and 1, and any
 * other side is ignored.
 */
#include "roles/train_toggles.h"

namespace tarvelo::viewer {

bool TrainToggles::doors_open(std::uint8_t side) const {
  return (side == 1 || side == 2) && doors_[side - 1u];
}

bool TrainToggles::hold_horn(bool held) {
  if (held == horn_) return false;
  horn_ = held;
  return true;
}

void TrainToggles::turn_bell() { bell_ = !bell_; }

void TrainToggles::turn_doors(std::uint8_t side) {
  if (side == 1 || side == 2) doors_[side - 1u] = !doors_[side - 1u];
}

}  // namespace tarvelo::viewer
