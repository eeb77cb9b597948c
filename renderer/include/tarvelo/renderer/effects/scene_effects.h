#pragma once
// The experimental lighting of a frame: sun shadows in cascades, the cab's focus map, lamp shadows,
// a depth pre-pass with ambient occlusion, clustered lamps, aerial perspective and cloud shadows.
// The Effects block and its companions are bind group 2 of the model and terrain pipelines.

#include "tarvelo/renderer/effects/depth_pass_kind.h"
#include "tarvelo/renderer/effects/light_rings.h"
#include "tarvelo/renderer/effects/shadow_focus.h"

#include <webgpu/webgpu.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvelo::viewer {
struct SceneEnvironment;
}

namespace tarvelo::renderer {

struct CloudShadow;
class TaskPool;

inline constexpr uint64_t effects_block_bytes = 1712;
inline constexpr uint32_t effects_max_lamps = 512;
inline constexpr uint32_t effects_max_lamp_shadows = 8;
inline constexpr uint32_t effects_depth_passes = 14;

// The group-2 layout shared by the model and terrain pipelines; null on failure. The caller owns it.
WGPUBindGroupLayout create_effects_layout(WGPUDevice device);

// The Effects struct, the group-2 bindings and the effect functions.
std::string_view effects_block_wgsl();

struct EffectSettings {
  uint8_t effect_shadows = 1;
  uint8_t effect_clusters = 1;
  uint8_t effect_ao = 1;
  uint8_t ao_low = 0;
  uint8_t effect_aerial = 1;
  float shadow_distance = 250;
  uint32_t shadow_quality = 2048;
  uint32_t shadow_cascades = 3;
  float shadow_softness = 1;
  uint8_t shadow_cache = 1;
  uint8_t shadow_cab = 1;
  float lamps_daylight = 0.25f;
  float ground_bounce = 0.2f;
  uint32_t lamp_shadows = 3;
  uint8_t show_ao = 0;
};

struct EffectsCamera {
  glm::mat4 view{1.0f};        // world to view
  glm::mat4 projection{1.0f};  // reversed depth
  glm::vec3 eye{0.0f};
  float fov = 1;  // vertical, radians
  float aspect = 1;
  float near = 0.1f;
  float far = 1000;
  uint32_t width = 1, height = 1;
};

struct EffectsStatistics {
  uint32_t cascades = 0;
  uint32_t cascades_drawn = 0;
  uint32_t lamps = 0;
  uint32_t focus_map = 0;
  float focus_texel = 0;
  float cascade_texel = 0;
  float daylight = 0;
  float lamp_strength = 0;
  uint32_t lamp_shadows = 0;
  uint32_t lamp_candidates = 0;
  float lamp_focus_radius = 0;
  std::array<float, 4> cascade_ms{};
  float focus_ms = 0;
  float lamps_ms = 0;
  float camera_ms = 0;
};

// (pass encoder, pass index, view-projection, kind); called once per recorded depth pass, from
// several workers at once during parallel recording.
using DepthCallback = std::function<void(WGPURenderPassEncoder, unsigned, const glm::mat4&, DepthPassKind)>;

// The light a lamp gives a world point, 0 outside it: what rates lamps for their shadows.
float lamp_factor(const LightRecord& light, const glm::vec3& point);

class SceneEffects {
 public:
  explicit SceneEffects(WGPUDevice device);
  ~SceneEffects();
  SceneEffects(SceneEffects&&) noexcept;
  SceneEffects& operator=(SceneEffects&&) noexcept;
  SceneEffects(const SceneEffects&) = delete;
  SceneEffects& operator=(const SceneEffects&) = delete;

  bool is_ready() const;
  void set_settings(const EffectSettings& settings);
  // Refills the block, sizes the targets, gathers the lamps and fits the sun cascades.
  void begin_frame(const EffectsCamera& camera, const viewer::SceneEnvironment& environment, bool effects_run,
                   const CloudShadow& clouds);
  // The frame's Effects bind group; owned by this object, null when it could not be made.
  WGPUBindGroup bind_group() const;
  float shadow_reach() const;
  bool any_shadows() const;
  // Fits the cab's focus map and chooses the shadowed lamps, then uploads the block again.
  void update_shadows(const std::optional<ShadowFocus>& cab, const std::optional<ShadowFocus>& view);

  void record_serial(WGPUCommandEncoder encoder, const DepthCallback& callback);
  // Hands the passes to the pool, one encoder a task; pair with take_command_buffers, calling
  // nothing else of this object in between.
  void record_parallel(WGPUDevice device, TaskPool& pool, const DepthCallback& callback);
  // Waits for the pool; the recorded command buffers in slot order, the caller's to submit and release.
  std::vector<WGPUCommandBuffer> take_command_buffers(TaskPool& pool);
  // The owner id of the lamp a pass index 6.. draws for, 0 otherwise.
  uint32_t lamp_shadow_slot(unsigned pass_index) const;

  EffectsStatistics statistics() const;

  // For inspection: the CPU copy of the block last uploaded, the buffers and the map arrays.
  const std::array<uint8_t, effects_block_bytes>& block_bytes() const;
  WGPUBuffer effects_buffer() const;
  WGPUBuffer lamp_buffer() const;
  WGPUBuffer cluster_count_buffer() const;
  WGPUBuffer cluster_index_buffer() const;
  WGPUTexture sun_shadow_map() const;
  WGPUTexture lamp_shadow_map() const;
  WGPUTexture occlusion_texture() const;  // the blurred one, or the 1 × 1 fallback
  uint32_t raw_occlusion_width() const;
  // The workgroups (x, y) the GTAO and blur kernels are dispatched with; 0 when they do not run.
  std::array<glm::uvec2, 2> occlusion_workgroups() const;
  uint64_t sun_map_generation() const;
  // The pass matrix each cascade layer was last fitted with, and whether it is drawn this frame.
  glm::mat4 pass_matrix(uint32_t layer) const;
  bool layer_drawn(uint32_t layer) const;
  // Slots of the last parallel recording still held (null where nothing was recorded).
  std::vector<bool> recorded_slots() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
