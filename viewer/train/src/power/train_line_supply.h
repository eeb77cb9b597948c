#pragma once
// What the player's train finds on the contact wire at the last step.

#include <array>

namespace tarvelo::viewer {

class TrainLineSupply {
 public:
  // The highest voltage its raised pantographs find (V, 0 for none) and that supply's frequency
  // (Hz, 0 on direct current).
  const std::array<float, 2>& supply() const { return supply_; }
  // Whether the train has an electric locomotive.
  bool has_electric() const { return has_electric_; }
  void take(float voltage, float frequency, bool electric) {
    supply_ = {voltage, frequency};
    has_electric_ = electric;
  }

 private:
  std::array<float, 2> supply_{};
  bool has_electric_ = false;
};

}  // namespace tarvelo::viewer
