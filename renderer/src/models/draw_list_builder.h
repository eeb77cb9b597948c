#pragma once
// The CPU half of frame preparation: the candidates of the camera's passes, their grouping into
// draw list entries, and the shadow-caster groups of the depth passes.

#include "device/group_table.h"

#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/renderer/models/prepared_frame.h"

#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

namespace tarvelo::renderer {

struct FrameSubmissions {
  const std::vector<ModelInstance>& instances;
  const std::vector<uint32_t>& self_lit_parts;
  const std::vector<uint32_t>& hidden_parts;
  const std::vector<TextureOverride>& texture_overrides;
  glm::vec3 eye{0.0f};
};

// The bind group of a primitive of an instance that has texture overrides or self-lit parts.
using BindGroupChooser = std::function<WGPUBindGroup(const ModelInstance&, const RenderModel::Primitive&)>;

bool part_listed(const std::vector<uint32_t>& parts, uint32_t first, uint32_t count, uint32_t node);

class DrawListBuilder {
 public:
  // Path 1 takes opaque, alpha-tested, sorted blended and late rounds; path 0 the passes -2 to 3.
  void build_candidates(int path, const FrameSubmissions& frame, const BindGroupChooser& choose,
                        std::vector<FrameCandidate>& out);
  // Runs of one pass become entries; with merging, identical primitives share an instanced entry.
  void group(const std::vector<FrameCandidate>& candidates, bool merge, std::vector<DrawListEntry>& draw_list,
             std::vector<glm::uvec2>& ids);

 private:
  struct Blended {
    FrameCandidate candidate;
    float distance = 0.0f;  // squared, from the eye
  };
  struct Group {
    int pipeline = 0;
    uint32_t model = 0;  // the model's place in the run's order of first appearance
    uint32_t number = 0;
    uint32_t first_candidate = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
  };

  void path1(const FrameSubmissions& frame, const BindGroupChooser& choose, std::vector<FrameCandidate>& out);
  void path0(const FrameSubmissions& frame, const BindGroupChooser& choose, std::vector<FrameCandidate>& out);
  void group_run(const std::vector<FrameCandidate>& candidates, size_t begin, size_t end, bool merge,
                 std::vector<DrawListEntry>& draw_list, std::vector<glm::uvec2>& ids);

  GroupTable table_;
  std::vector<Blended> blended_;
  std::vector<FrameCandidate> alpha_tested_;
  std::vector<uint32_t> late_;
  std::array<std::vector<uint32_t>, 6> pass_members_;  // passes -2 to 3
  std::vector<int8_t> modes_;
  std::vector<uint32_t> group_of_;
  std::vector<Group> groups_;
  std::vector<uint32_t> order_;
  std::unordered_map<const RenderModel::Impl*, uint32_t> model_order_;
};

// Every instance takes part; glass and primitives that write no depth cast no shadow.
class ShadowGroupBuilder {
 public:
  void build(const FrameSubmissions& frame, std::vector<ShadowGroup>& groups,
             std::vector<uint32_t>& instances, uint32_t& count);

 private:
  GroupTable table_;
  std::vector<std::pair<uint32_t, uint32_t>> members_;  // (group, instance) in instance order
  std::vector<uint32_t> fill_;
};

}  // namespace tarvelo::renderer
