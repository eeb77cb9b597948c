#pragma once
// The two choices made per submitted instance: its distance level and, for animated and posed
// instances, the model-space matrix of every node.

#include "tarvelo/renderer/models/model_gpu_records.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

// The first level whose limit the distance does not exceed, the last beyond all; 0 with fewer
// than two levels.
uint32_t distance_level(const std::vector<float>& limits, float distance);

// One Local per node, in node order: a node's matrix after its parent's. Each node is computed
// once; a parent outside the list is none, and a cycle is cut where it closes.
void append_pose_locals(const std::vector<glm::mat4>& node_matrices, const std::vector<int32_t>& parents,
                        std::vector<GpuLocal>& out);

}  // namespace tarvelo::renderer
