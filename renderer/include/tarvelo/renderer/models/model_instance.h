#pragma once
// What a scene hands the model renderer per drawn model: the instance record, per-part poses and
// texture overrides, and the kinds of depth pass the renderer draws into.

#include "tarvelo/renderer/effects/depth_pass_kind.h"
#include "tarvelo/renderer/models/render_model.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>

namespace tarvelo::renderer {

struct ModelInstance {
  RenderModel::Impl* model = nullptr;  // kept alive by the renderer for the frame
  glm::mat4 transform{1.0f};           // model to world
  uint8_t level = 0;
  uint32_t texture_overrides_first = 0;
  uint32_t texture_overrides_count = 0;
  uint32_t self_lit_first = 0;
  uint32_t self_lit_count = 0;
  uint32_t hidden_first = 0;
  uint32_t hidden_count = 0;
  bool late = false;         // drawn after the scene's late callback
  bool shadow_only = false;  // only in shadow passes
  uint32_t object_flags = 0;
  bool decal = false;
  int32_t owner = 0;  // the world object's number + 1, 0 for none
  int32_t portal = 0;
  int64_t locals_first = -1;
};

struct PartOverride {
  int32_t part = -1;       // node index; negative entries are ignored
  glm::mat4 matrix{1.0f};  // applied after the node's own matrix
  float frame = -1.0f;     // animation frame of the node's own matrix; negative: rest pose
  bool self_lit = false;
  bool hidden = false;
  bool shown = false;  // forces the node visible: wins over any hide of the same node
};

struct TextureOverride {
  int32_t image = -1;
  std::shared_ptr<GpuTexture> texture;
};

}  // namespace tarvelo::renderer
