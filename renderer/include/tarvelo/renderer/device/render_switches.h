#pragma once
// Process-wide values the window loop sets and the renderer reads: the frame's sample count and
// HDR switch (read when pipelines are built) and the shading switches (read every frame).

#include <cstdint>

namespace tarvelo::renderer {

struct ShadingSwitches {
  bool physical_light_falloff = false;
  bool light_fullbright = false;  // FullBright surfaces lit as ordinary ones
  float night_ambient = 1.0f;     // the experimental path's ambient factor at night
  bool native_water = false;      // the program's own water surfaces in place of the content's layers
};

// The clouds' shadow on the ground, from the graphics settings; refreshed every frame.
struct CloudShadowSettings {
  bool enabled = true;
  float darkness = 0.85f;  // 0..1
  float sharpness = 3.0f;  // 1..10
};

void set_frame_sample_count(uint32_t samples);  // 0 is taken as 1
uint32_t frame_sample_count();                  // 1 until set
// Samplers without anisotropic filtering, for a software rasterizer whose filter can spin for
// minutes on a face seen edge-on (distant ground, a track piece end-on). Set before the first
// sampler is made.
void set_plain_filtering(bool on);
uint16_t sampler_anisotropy(uint16_t wanted);  // wanted until plain filtering is on, then 1
void set_hdr_frame(bool on);
bool hdr_frame();  // false until set
void set_shading_switches(const ShadingSwitches& switches);
ShadingSwitches shading_switches();
void set_cloud_shadow_settings(const CloudShadowSettings& settings);
CloudShadowSettings cloud_shadow_settings();

}  // namespace tarvelo::renderer
