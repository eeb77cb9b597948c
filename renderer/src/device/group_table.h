#pragma once
// An open-addressing table from (primitive, bind group, flag) to a group number, emptied between
// runs by raising its generation instead of clearing it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

class GroupTable {
 public:
  // Makes room for `keys` new keys and forgets the old ones.
  void begin(size_t keys);
  // The key's group number; a new key is given `next` and `added` is set.
  uint32_t find_or_add(const void* primitive, const void* bind_group, uint32_t flag, uint64_t seed,
                       uint32_t next, bool& added);

 private:
  struct Slot {
    const void* primitive = nullptr;
    const void* bind_group = nullptr;
    uint32_t flag = 0;
    uint32_t group = 0;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  uint32_t generation_ = 0;
  unsigned bits_ = 0;
};

}  // namespace tarvelo::renderer
