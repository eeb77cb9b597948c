#pragma once
// What frame preparation makes of the submitted instances: the camera pass's draw list with its
// instance ids and indirect commands, the shadow-caster groups, the GPU instances and the depth
// draws of each depth pass. Read by drawing, the statistics and tests.

#include "tarvelo/renderer/models/model_gpu_records.h"
#include "tarvelo/renderer/models/render_model.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

struct FrameCandidate {
  const RenderModel::Primitive* primitive = nullptr;
  RenderModel::Impl* model = nullptr;
  bool blended = false;
  bool depth_write = true;
  bool alpha_test = false;
  uint32_t instance = 0;
  int32_t pass = 0;
  WGPUBindGroup bind_group = nullptr;
};

struct DrawListEntry {
  const RenderModel::Primitive* primitive = nullptr;
  RenderModel::Impl* model = nullptr;
  bool blended = false;
  bool depth_write = true;
  bool alpha_test = false;
  uint32_t first_instance = 0;  // into the instance ids
  uint32_t instance_count = 0;
  bool after_opaque = false;  // pass 2 or 3
  WGPUBindGroup bind_group = nullptr;
  bool late = false;  // pass 3
};

struct ShadowGroup {
  const RenderModel::Primitive* primitive = nullptr;
  RenderModel::Impl* model = nullptr;
  WGPUBindGroup bind_group = nullptr;
  bool cutout = false;
  bool shadow_only = false;
  uint32_t first = 0;  // into the shadow instance list
  uint32_t count = 0;
};

// The standard indexed indirect command.
struct IndirectCommand {
  uint32_t index_count = 0;
  uint32_t instance_count = 0;
  uint32_t first_index = 0;
  uint32_t base_vertex = 0;
  uint32_t first_instance = 0;
};
static_assert(sizeof(IndirectCommand) == 20);

struct DepthDraw {
  uint32_t group = 0;
  uint32_t first = 0;  // into the instance ids buffer
  uint32_t count = 0;
  bool portal_round = false;
};

struct PreparedFrame {
  std::vector<FrameCandidate> candidates;
  std::vector<DrawListEntry> draw_list;
  std::vector<glm::uvec2> camera_ids;  // (instance, draw slot)
  std::vector<IndirectCommand> commands;
  std::vector<ShadowGroup> shadow_groups;
  std::vector<uint32_t> shadow_instances;  // grouped by shadow group
  uint32_t shadow_id_count = 0;
  std::vector<GpuInstance> gpu_instances;
  std::vector<glm::vec4> spheres;  // world centre and radius per instance
  std::vector<int32_t> owners;
  std::vector<int32_t> portals;
  uint32_t instance_chunks = 0;  // worker tasks that wrote the GPU instances; 0 when written inline
  // Per depth pass, what its last recording drew; each pass writes only its own list.
  std::array<std::vector<DepthDraw>, depth_passes> depth_draws;
};

}  // namespace tarvelo::renderer
