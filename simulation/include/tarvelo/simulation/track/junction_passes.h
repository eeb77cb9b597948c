#pragma once
// The junctions a move passed, in order. A move passes a few, so they are held in place and
// only a long run spills to the heap: a move then allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::simulation {

struct JunctionPass {
  uint32_t node = 0;
  bool facing = false;  // entered at the trunk, left by a branch
  uint32_t branch = 0;  // taken, or for a trailing pass the one it came from
  bool reserved_by_other = false;

  bool operator==(const JunctionPass&) const = default;
};

class JunctionPasses {
 public:
  using value_type = JunctionPass;
  using iterator = const JunctionPass*;
  using const_iterator = const JunctionPass*;

  // The held slots are left unset until used: a move's result is made at every move, so making
  // one stores a pointer and two counts.
  JunctionPasses() {}
  JunctionPasses(const JunctionPasses& other) { *this = other; }
  JunctionPasses& operator=(const JunctionPasses& other) {
    if (this == &other) return *this;
    if (other.size_ > kHeld) {
      if (capacity_ < other.size_) {
        spilled_ = std::make_unique<JunctionPass[]>(other.size_);
        capacity_ = other.size_;
      }
      std::copy(other.spilled_.get(), other.spilled_.get() + other.size_, spilled_.get());
    } else {
      std::copy(other.held_, other.held_ + other.size_, held_);
    }
    size_ = other.size_;
    return *this;
  }
  JunctionPasses(JunctionPasses&& other) noexcept { *this = std::move(other); }
  JunctionPasses& operator=(JunctionPasses&& other) noexcept {
    if (this == &other) return *this;
    if (other.size_ <= kHeld) std::copy(other.held_, other.held_ + other.size_, held_);
    spilled_ = std::move(other.spilled_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = 0;
    return *this;
  }

  void push_back(const JunctionPass& pass) {
    if (size_ < kHeld) {
      // Field by field: a copy of the whole record would read back the small stores that
      // just built it, which the processor cannot forward.
      JunctionPass& to = held_[size_++];
      to.node = pass.node;
      to.facing = pass.facing;
      to.branch = pass.branch;
      to.reserved_by_other = pass.reserved_by_other;
    } else {
      spill(pass);
    }
  }
  // The held slots, for a walk that writes its first passes in place and then says how many
  // it wrote (`hold`, at most kHeld); only while the list is empty.
  JunctionPass* held_slots() { return held_; }
  void hold(size_t count) { size_ = static_cast<uint32_t>(count); }
  void clear() { size_ = 0; }

  const JunctionPass* data() const { return size_ > kHeld ? spilled_.get() : held_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const JunctionPass* begin() const { return data(); }
  const JunctionPass* end() const { return data() + size_; }
  const JunctionPass& operator[](size_t i) const { return data()[i]; }
  const JunctionPass& front() const { return data()[0]; }
  const JunctionPass& back() const { return data()[size_ - 1]; }

  friend bool operator==(const JunctionPasses& a, const JunctionPasses& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const JunctionPasses& a, const std::vector<JunctionPass>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  static constexpr size_t kHeld = 4;

 private:
  // Past the held slots every pass moves to the heap, doubling as it fills.
  [[gnu::noinline]] void spill(const JunctionPass& pass) {
    if (size_ >= capacity_) {
      const uint32_t grown = std::max<uint32_t>(2 * kHeld, 2 * size_);
      auto more = std::make_unique<JunctionPass[]>(grown);
      std::copy(data(), data() + size_, more.get());
      spilled_ = std::move(more);
      capacity_ = grown;
    } else if (size_ == kHeld) {
      std::copy(held_, held_ + kHeld, spilled_.get());
    }
    spilled_[size_++] = pass;
  }

  union {
    JunctionPass held_[kHeld];
  };
  std::unique_ptr<JunctionPass[]> spilled_;  // every pass once there are more than kHeld
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;  // of spilled_
};

}  // namespace tarvelo::simulation
