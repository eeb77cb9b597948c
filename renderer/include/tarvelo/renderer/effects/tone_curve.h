#pragma once
// The last pass of an HDR frame: the scene as drawn, mapped to the window's picture through one of
// the tone curves and a saturation adjustment.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>

namespace tarvelo::renderer {

namespace tone_curves {
inline constexpr uint32_t none = 0;  // clamped, the look the content was painted for
inline constexpr uint32_t neutral = 1;
inline constexpr uint32_t agx = 2;  // also any value not listed here
inline constexpr uint32_t aces = 3;
inline constexpr uint32_t day_neutral_night_agx = 4;
}  // namespace tone_curves

class ToneCurve {
 public:
  // The 32-byte uniform block of the shader, in its order.
  struct Settings {
    uint32_t curve = tone_curves::none;
    float exposure = 1;
    float night = 0;           // weight of the night curve for curve 4
    float night_exposure = 1;  // exposure of the night curve
    float saturation = 1;
  };

  ToneCurve(WGPUDevice device, WGPUTextureFormat output_format);
  ~ToneCurve();
  ToneCurve(const ToneCurve&) = delete;
  ToneCurve& operator=(const ToneCurve&) = delete;

  bool is_ready() const;
  // One full-screen pass from the HDR source into the target; nothing when a view or a GPU object
  // is missing.
  void record(WGPUCommandEncoder encoder, WGPUTextureView source, WGPUTextureView target,
              const Settings& settings);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
