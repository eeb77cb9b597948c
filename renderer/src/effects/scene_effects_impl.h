#pragma once
// The state of the scene effects, shared by the files that set up, fill, fit and record them.

#include "effects_block.h"

#include "tarvelo/renderer/effects/scene_effects.h"

#include <webgpu/webgpu.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

inline constexpr uint64_t lamp_record_bytes = 192;
inline constexpr uint32_t cluster_count = 16 * 9 * 24;
inline constexpr uint32_t lamps_per_cluster = 64;
inline constexpr uint32_t sun_layers_most = 5;
inline constexpr unsigned camera_depth_pass = 4;
inline constexpr unsigned focus_pass = 5;
inline constexpr unsigned first_lamp_pass = 6;

// A texture with the view the bind groups use, and its per-layer views for drawing.
struct EffectTarget {
  WGPUTexture texture = nullptr;
  WGPUTextureView view = nullptr;
  std::vector<WGPUTextureView> layer_views;
  uint32_t width = 0, height = 0, layers = 0;

  WGPUTextureView layer(uint32_t i) const { return i < layer_views.size() ? layer_views[i] : nullptr; }
};

void release_target(EffectTarget& t);
// A Depth32Float array of that side and layer count, with one drawing view a layer when `drawn`.
EffectTarget make_depth_array(WGPUDevice device, uint32_t side, uint32_t layers, bool drawn,
                              const char* label);

struct CascadeCache {
  glm::vec3 centre{0.0f};
  float radius = 0;
  glm::vec3 sun{0.0f};
  float texel = 0;
  uint64_t generation = 0;
  bool valid = false;
};

// Where a lamp stands: the translation of the inverse of its to-light matrix.
glm::vec3 lamp_position(const LightRecord& light);

// Sun and focus map side: 1024, 2048 or 4096.
uint32_t shadow_map_side(uint32_t quality);
uint32_t lamp_map_side(uint32_t quality);

struct SceneEffects::Impl {
  WGPUDevice device = nullptr;
  EffectSettings settings;

  WGPUBindGroupLayout layout = nullptr, gtao_layout = nullptr, blur_layout = nullptr, assign_layout = nullptr;
  WGPUComputePipeline gtao_high = nullptr, blur_high = nullptr, gtao_low = nullptr, blur_low = nullptr,
                      assign = nullptr;
  WGPUBuffer block_buffer = nullptr, lamp_buffer = nullptr, sphere_buffer = nullptr, count_buffer = nullptr,
             index_buffer = nullptr;
  WGPUSampler shadow_sampler = nullptr, cloud_sampler = nullptr;
  EffectTarget cloud_fallback;
  WGPUTextureView cloud_view = nullptr;  // the sky's, not owned
  EffectTarget sun_map, lamp_map, depth_target, raw_ao, blurred_ao, ao_fallback;
  bool ao_targets = false, ao_half = false;
  WGPUBindGroup group = nullptr, gtao_group = nullptr, blur_group = nullptr, assign_group = nullptr;
  bool dirty = true;

  EffectsBlock block;
  std::array<uint8_t, effects_block_bytes> uploaded{};
  EffectsCamera camera;
  glm::vec3 forward{0.0f, 0.0f, -1.0f};  // the camera's, derived once a frame from its view
  bool effects_run = false;
  uint32_t cascades = 0;
  uint32_t lamp_count = 0;  // lamps in the buffer

  std::array<glm::mat4, sun_layers_most> pass_matrices{};
  std::array<bool, sun_layers_most> drawn{};
  bool focus_on = false;
  uint32_t focus_layer = 0;
  float daylight = 0;
  std::vector<LightRecord> gathered;          // in lamp-buffer order
  std::vector<glm::vec3> gathered_positions;  // lamp_position of each, found while gathering
  bool lamp_shadows_run = false;
  uint32_t lamp_shadows = 0, lamp_candidates = 0;
  float lamp_focus_radius = 0;
  std::array<glm::mat4, effects_max_lamp_shadows> lamp_matrices{};
  std::array<uint32_t, effects_max_lamp_shadows> lamp_owners{};
  std::vector<glm::vec3> chosen_last;
  std::array<CascadeCache, 4> cache{};
  uint64_t frame_counter = 0;
  uint64_t generation = 1;

  std::vector<WGPUCommandBuffer> slots;
  std::vector<float> slot_ms;
  std::vector<bool> last_slots;

  explicit Impl(WGPUDevice d);
  ~Impl();

  void make_groups();
  void release_groups();
  void upload_block();
  void ensure_sun_shadow_map(bool on);
  void ensure_lamp_shadow_map(bool on);
  void ensure_ao_targets(bool on, uint32_t width, uint32_t height, bool low);
  void gather_lamps(const std::vector<LightRecord>& lights);
  void fit_cascades(const glm::vec3& towards, const glm::mat4& inverse_view);
  void fit_focus_map(const std::optional<ShadowFocus>& cab);
  void choose_lamp_shadows(const std::optional<ShadowFocus>& focus, bool in_flight);

  // The recording shared by both ways; each writes only into the encoder given.
  void record_depth_pass(WGPUCommandEncoder encoder, WGPUTextureView view, const glm::mat4& matrix,
                         unsigned index, const DepthCallback& callback, uint8_t timer_kind) const;
  void record_last_pass(WGPUCommandEncoder encoder, const DepthCallback& callback) const;
  bool recorded_depth_pre_pass() const;
};

}  // namespace tarvelo::renderer
