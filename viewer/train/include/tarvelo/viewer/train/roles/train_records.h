#pragma once
// What the train view remembers of recent couplings and splits, and a cab door it found.

#include <cstddef>
#include <cstdint>

namespace tarvelo::viewer {

// The most recent 16 of each are kept.
inline constexpr std::size_t kKeptTrainRecords = 16;

struct CouplingRecord {
  std::uint64_t first = 0;   // the train that stays
  std::uint64_t second = 0;  // the train that joined it
  std::uint8_t in_front = 0;
  std::uint8_t turned = 0;
};

struct SplitRecord {
  std::uint64_t old_train = 0;
  std::uint64_t first_part = 0;   // the train that keeps the Unit
  std::uint64_t second_part = 0;  // the new part
  std::uint64_t car = 0;          // the split is before this car
  std::uint8_t swapped = 0;       // the Units swapped so that the player keeps his car
};

struct CabDoor {
  std::uint64_t train = 0;
  std::uint64_t car = 0;   // index in its Unit
  std::uint64_t door = 0;  // as the cab's outer-door list names it
};

}  // namespace tarvelo::viewer
