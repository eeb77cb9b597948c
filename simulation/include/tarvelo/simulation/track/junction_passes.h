#pragma once
// The junctions a move passed, in order. A move passes a few, so they are held in place and
// only a long run spills to the heap: a move then allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvelo::simulation {

struct JunctionPass {
  uint32_t node = 0;
  bool facing = false;  // entered at the trunk, left by a branch
  uint32_t branch = 0;  // taken, or for a trailing pass the one it came from
  bool reserved_by_other = false;

  bool operator==(const JunctionPass&) const = default;
};

// Two 8-byte stores: a walk writes a pass at every junction, and the four fields one by one
// cost twice the stores. The padding is written as zeros.
inline void write_pass(JunctionPass& to, uint32_t node, bool facing, uint32_t branch) {
  static_assert(sizeof(JunctionPass) == 16 && offsetof(JunctionPass, facing) == 4 &&
                offsetof(JunctionPass, branch) == 8 && offsetof(JunctionPass, reserved_by_other) == 12);
  const uint64_t low = uint64_t{node} | uint64_t{facing} << 32;
  const uint64_t high = uint64_t{branch};
  std::memcpy(reinterpret_cast<unsigned char*>(&to), &low, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + 8, &high, 8);
}

class JunctionPasses {
 public:
  using value_type = JunctionPass;
  using iterator = const JunctionPass*;
  using const_iterator = const JunctionPass*;

  // The held slots are left unset until used: a move's result is made at every move.
  JunctionPasses() {}
  JunctionPasses(const JunctionPasses& other) { *this = other; }
  JunctionPasses& operator=(const JunctionPasses& other) {
    if (this == &other) return *this;
    copy_held(other);
    spilled_ = other.spilled_;
    return *this;
  }
  JunctionPasses(JunctionPasses&& other) noexcept { *this = std::move(other); }
  JunctionPasses& operator=(JunctionPasses&& other) noexcept {
    if (this == &other) return *this;
    copy_held(other);
    spilled_ = std::move(other.spilled_);
    other.spilled_.clear();
    other.size_ = 0;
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
  void hold(size_t count) { size_ = count; }
  void clear() {
    spilled_.clear();
    size_ = 0;
  }

  const JunctionPass* data() const { return size_ > kHeld ? spilled_.data() : held_; }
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
  [[gnu::noinline]] void spill(const JunctionPass& pass) {
    if (size_ == kHeld) spilled_.assign(held_, held_ + kHeld);
    spilled_.push_back(pass);
    ++size_;
  }
  void copy_held(const JunctionPasses& other) {
    size_ = other.size_;
    std::copy(other.held_, other.held_ + std::min(size_, kHeld), held_);
  }

  union {
    JunctionPass held_[kHeld];
  };
  std::vector<JunctionPass> spilled_;  // every pass once there are more than kHeld
  size_t size_ = 0;
};

}  // namespace tarvelo::simulation
