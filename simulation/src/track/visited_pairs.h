#pragma once
// The (node, direction) pairs a walk has been on: an open-addressing set, since a walk adds a
// pair per node and a node-based set would allocate for each. The first slots are held in
// place: most walks pass a few nodes, and the speed limits walk at every tick.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo::simulation {

class VisitedPairs {
 public:
  VisitedPairs() { std::fill(held_, held_ + kHeld, uint64_t{0}); }
  VisitedPairs(const VisitedPairs&) = delete;
  VisitedPairs& operator=(const VisitedPairs&) = delete;

  // False when the pair was there already.
  bool insert(uint32_t node, bool forward) {
    if (2 * (count_ + 1) > size_) grow();
    return place(key(node, forward));
  }

 private:
  static uint64_t key(uint32_t node, bool forward) { return ((uint64_t{node} << 1) | (forward ? 1 : 0)) + 1; }

  static constexpr size_t kHeld = 64;

  bool place(uint64_t k) {
    const size_t mask = size_ - 1;
    for (size_t i = (k * 0x9E3779B97F4A7C15ull) >> 40 & mask;; i = (i + 1) & mask) {
      if (slots_[i] == k) return false;
      if (slots_[i] == 0) {
        slots_[i] = k;
        ++count_;
        return true;
      }
    }
  }

  void grow() {
    std::vector<uint64_t> old(slots_, slots_ + size_);
    grown_.assign(size_ * 2, 0);
    slots_ = grown_.data();
    size_ = grown_.size();
    count_ = 0;
    for (const uint64_t k : old) {
      if (k) place(k);
    }
  }

  uint64_t held_[kHeld];
  std::vector<uint64_t> grown_;
  uint64_t* slots_ = held_;  // 0 is empty; a power of two long
  size_t size_ = kHeld;
  size_t count_ = 0;
};

}  // namespace tarvelo::simulation
