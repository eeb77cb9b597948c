/*
 * Finds or assigns group numbers by linear probing; begin must run first to size the table.
 */
#include "group_table.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tarvelo::renderer {

void GroupTable::begin(size_t keys) {
  // At least twice the keys, so probing always meets a free slot: 100 keys give 256 slots.
  size_t capacity = 64;
  while (capacity < keys * 2) capacity *= 2;
  // Generation 0 marks a slot as empty, so the counter restarts only after a full reset.
  if (capacity > slots_.size() || generation_ == std::numeric_limits<uint32_t>::max()) {
    slots_.assign(std::max(capacity, slots_.size()), Slot{});
    generation_ = 0;
  }
  ++generation_;
  bits_ = unsigned(std::countr_zero(slots_.size()));
}

uint32_t GroupTable::find_or_add(const void* primitive, const void* bind_group, uint32_t flag, uint64_t seed,
                                 uint32_t next, bool& added) {
  const uint64_t hash =
      seed ^ (uint64_t(uintptr_t(bind_group)) * 0xC2B2AE3D27D4EB4FULL) ^ uint64_t(uintptr_t(primitive));
  const size_t mask = slots_.size() - 1;
  // The top bits of the product pick the start; the flag is compared below but not hashed.
  size_t at = size_t((hash * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
  for (;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.generation != generation_) {
      slot = {primitive, bind_group, flag, next, generation_};
      added = true;
      return next;
    }
    if (slot.primitive == primitive && slot.bind_group == bind_group && slot.flag == flag) {
      added = false;
      return slot.group;
    }
  }
}

}  // namespace tarvelo::renderer
