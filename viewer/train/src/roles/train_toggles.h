#pragma once
// The driven train's toggle keys as the player left them: the horn held, the bell rung on, and
// each side's doors open.

#include <array>
#include <cstdint>

namespace tarvelo::viewer {

class TrainToggles {
 public:
  bool horn() const { return horn_; }
  bool bell() const { return bell_; }
  // The doors of side 1 (right) or 2 (left); no other side has any.
  bool doors_open(std::uint8_t side) const;
  // The horn sounds while its key is held: whether this frame started or stopped it.
  bool hold_horn(bool held);
  // Each press rings the bell on or off, and opens or shuts a side's doors.
  void turn_bell();
  void turn_doors(std::uint8_t side);
  // The player's train's pantographs, lowered by the P key, by a cold start, or by the DLLs' start
  // as their mode says.
  bool pantographs_lowered() const { return pantographs_lowered_; }
  void turn_pantographs() { pantographs_lowered_ = !pantographs_lowered_; }
  void set_pantographs_lowered(bool lowered) { pantographs_lowered_ = lowered; }

 private:
  bool horn_ = false;
  bool bell_ = false;
  std::array<bool, 2> doors_{};
  bool pantographs_lowered_ = false;
};

}  // namespace tarvelo::viewer
