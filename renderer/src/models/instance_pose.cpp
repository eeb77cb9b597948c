/*
 * Picks a distance level from a list of limits and turns parent-relative node matrices into
 * model-space ones for the GPU.
 */
#include "tarvelo/renderer/models/instance_pose.h"

namespace tarvelo::renderer {

// Limits are inclusive upper bounds: with {50, 200}, distance 50 gives level 0, 120 gives 1, and
// 500 also gives 1, the last level.
uint32_t distance_level(const std::vector<float>& limits, float distance) {
  if (limits.size() < 2) return 0;
  for (size_t i = 0; i < limits.size(); ++i)
    if (distance <= limits[i]) return uint32_t(i);
  return uint32_t(limits.size() - 1);
}

void append_pose_locals(const std::vector<glm::mat4>& node_matrices, const std::vector<int32_t>& parents,
                        std::vector<GpuLocal>& out) {
  enum : uint8_t { open, in_chain, done };
  const size_t count = node_matrices.size();
  std::vector<glm::mat4> placed(count);
  std::vector<uint8_t> state(count, open);
  std::vector<size_t> chain;
  auto parent_of = [&](size_t node) -> int64_t {
    const int64_t parent = node < parents.size() ? parents[node] : -1;
    return parent >= 0 && uint64_t(parent) < count ? parent : -1;
  };
  for (size_t node = 0; node < count; ++node) {
    if (state[node] == done) continue;
    chain.clear();
    int64_t at = int64_t(node);
    while (at >= 0 && state[size_t(at)] == open && chain.size() < count) {
      state[size_t(at)] = in_chain;
      chain.push_back(size_t(at));
      at = parent_of(size_t(at));
    }
    // The walk stops at a root, a finished ancestor or a node already in the chain. That last
    // case, a parent loop, starts from identity: if nodes 0 and 1 are each other's parents, node 1
    // acts as root and node 0 gets M1 * M0.
    glm::mat4 above = at >= 0 && state[size_t(at)] == done ? placed[size_t(at)] : glm::mat4(1.0f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      placed[*it] = above * node_matrices[*it];
      state[*it] = done;
      above = placed[*it];
    }
  }
  out.reserve(out.size() + count);
  for (const glm::mat4& m : placed) out.push_back(pack_local(m));
}

}  // namespace tarvelo::renderer
