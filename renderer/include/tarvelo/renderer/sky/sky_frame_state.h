#pragma once
// The sky's per-frame state on the CPU: the shader's uniform block, the cloud lighting, the fog
// colour and ring taken from the atmosphere, and when the cloud shadow and history are renewed.

#include "tarvelo/renderer/device/render_switches.h"

#include <webgpu/webgpu.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace tarvelo::renderer {

struct SkyInput {
  glm::vec3 sun{0, 1, 0};  // towards the sun; normalised by update
  float eye_height = 0;
  double eye_x = 0, eye_z = 0;
  float cover = 0;
  float wind_x = 0, wind_z = 0;  // m/s
  float dt = 0;                  // s
};

// The horizon's colours around the sun's way along the ground, for the fog.
struct FogRing {
  bool valid = false;
  float way_x = 0, way_z = 1;
  std::array<glm::vec3, 12> colours{};  // at pi (j / 11)² from the way, display-encoded
};

// Where the cloud shadow map lies and how strongly it darkens the ground.
struct CloudShadow {
  WGPUTextureView view = nullptr;
  float offset_x = 0, offset_z = 0;  // the square's middle from the eye now (m)
  float half_width = 0;
  float middle_above_eye = 0;
  float sun_x = 0, sun_y = 0, sun_z = 0;
  float strength = 0;
  float edge_low = 0, edge_high = 1;
};

// The sky shader's uniform block, 256 bytes.
struct SkyBlock {
  glm::mat4 inverse_view_projection{1.0f};
  glm::vec4 sun{0.0f};     // towards the sun, the top of the cloud band
  glm::vec4 eye{0.0f};     // height, night factor, the bottom of the cloud band, radiance scale
  glm::vec4 clouds{0.0f};  // cover, base, top, unused
  glm::vec4 field{0.0f};   // wrapped field x and z, jitter, history weight
  glm::vec4 sun_at_clouds{0.0f};
  glm::vec4 ambient_top{0.0f};
  glm::vec4 ambient_bottom{0.0f};
  glm::mat4 previous_view_projection{1.0f};
  glm::vec4 shadow{0.0f};  // centre x and z from the eye, half width, sharpness
};
static_assert(sizeof(SkyBlock) == 256);

// The band of the cloud layer (as fractions of its depth) outside which no cover can make a cloud
// for a cover setting: the shape noise is at most 1 and the weather adds at most 0.3 to the cover,
// so below its bottom and above its top the height profile alone keeps the density at 0. With
// margins for rounding. The same for every pixel, so worked out here rather than in the shaders.
glm::vec2 cloud_band(float cover);

inline constexpr double cloud_field_period = 65536.0;
inline constexpr float cloud_shadow_half_width = 8192.0f;
inline constexpr float cloud_history_weight = 0.12f;
inline constexpr uint32_t cloud_shadow_quarters = 4;

struct ShadowStep {
  enum class Work { none, whole, quarter };
  Work work = Work::none;
  uint32_t quarter = 0;  // of a quarter: which band of rows, from the top
};

class SkyFrameState {
 public:
  void update(const SkyInput& input, const CloudShadowSettings& settings, bool hdr);

  // The cloud pass of this frame: the block's history weight, 1 when there is no history (the
  // first pass, a new target, a skipped frame, the sun turned or the eye jumped). Call before
  // recording it, with the view-projection without translation.
  float begin_cloud_pass(const glm::mat4& view_projection, bool new_target);
  // After recording it: the view-projection becomes the next pass's previous one.
  void end_cloud_pass(const glm::mat4& view_projection);
  // What this frame's cloud pass draws of the cloud shadow map; then mark it drawn. A map in use is
  // replaced by one drawn a quarter a frame from the block as it stood when the map was begun
  // (shadow_block), so no frame pays for the whole; with no map in use it is drawn whole at once.
  ShadowStep shadow_step(const CloudShadowSettings& settings) const;
  void shadow_drawn();
  const SkyBlock& shadow_block() const { return shadow_block_; }

  CloudShadow cloud_shadow(WGPUTextureView view, const CloudShadowSettings& settings) const;
  const FogRing& fog_ring() const { return fog_ring_; }
  glm::vec3 fog_colour() const { return fog_colour_; }
  SkyBlock& block() { return block_; }
  const SkyBlock& block() const { return block_; }
  glm::vec3 sun() const { return sun_; }
  uint64_t frame() const { return frame_; }
  bool shadow_due() const { return shadow_due_; }
  bool shadow_valid() const { return shadow_valid_; }
  float sun_factor() const { return sun_factor_; }

 private:
  SkyBlock block_;
  glm::dvec2 drift_{0.0};
  glm::dvec2 field_{0.0};    // not wrapped
  glm::dvec2 wrapped_{0.0};  // in [0, 65536)
  glm::vec3 sun_{0, 1, 0};
  glm::vec3 fog_colour_{0.6f};
  FogRing fog_ring_;
  uint64_t frame_ = 0;

  // A cloud shadow map as it was begun: when, where the eye was in the field, where its middle lay
  // from the eye, the sun and the sharpness.
  struct ShadowMap {
    uint64_t frame = 0;
    glm::dvec2 field{0.0};
    glm::vec2 offset{0.0f};
    glm::vec3 sun{0.0f};
    float sharpness = 0;
  };
  bool shadow_valid_ = false;  // the map in use holds a drawn shadow
  bool shadow_due_ = false;    // the newest map is still to be drawn, or its quarters
  bool shadow_whole_ = false;  // it is drawn at once, as no map is in use
  uint32_t quarters_drawn_ = 0;
  ShadowMap shown_, newest_;
  SkyBlock shadow_block_;
  float middle_above_eye_ = 0;
  float sun_factor_ = 0;

  uint64_t last_cloud_frame_ = ~uint64_t(0);
  glm::mat4 previous_vp_{1.0f};
  glm::vec3 cloud_sun_{0.0f};
  glm::dvec2 cloud_wrapped_{0.0};
};

}  // namespace tarvelo::renderer
