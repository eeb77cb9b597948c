/*
 * Turns the loaded layers and satellites and the current sky state into an ordered list of draw
 * records, without touching the GPU. Layers come out in index order with the satellites inserted
 * at one point among them; in native mode only satellites are produced. Items that are not
 * drawable, not visible or without a state entry are skipped, so a record's index points into the
 * caller's item list, not into the output.
 */
#include "tarvelo/renderer/sky/sky_layer_draws.h"

#include "tarvelo/renderer/models/shape_material.h"

#include <algorithm>
#include <numbers>

namespace tarvelo::renderer {

namespace {

constexpr float degree = std::numbers::pi_v<float> / 180.0f;

void add_satellites(std::vector<SkyDrawRecord>& out, const std::vector<SkyItemInfo>& satellites,
                    const SkyEnvironment& state, const glm::mat4& vp, bool native) {
  for (uint32_t j = 0; j < satellites.size(); ++j) {
    if (!satellites[j].drawable || j >= state.satellites.size() || !state.satellites[j].visible) continue;
    if (native && j == 0) continue;  // the sky draws its own sun
    const SatelliteState& s = state.satellites[j];
    SkyDrawRecord r;
    r.satellite = true;
    r.index = j;
    r.blended = shader_kind_blends(satellites[j].named_shader);
    r.block.mvp = vp;
    r.block.colour = color_from_argb(s.direct_colour);
    r.block.azimuth = {s.azimuth * degree, s.elevation * degree, 0.0f, 0.0f};
    // A scale of 1 gives a half size of 100 units, or 150 for satellite 0.
    r.block.half_size = s.scale * 100.0f * (j == 0 ? 1.5f : 1.0f);
    r.block.named_shader = int32_t(satellites[j].named_shader);
    r.block.draw_flags = native ? sky_flag_native : j == 0 ? sky_flag_sun : 0;
    out.push_back(r);
  }
}

}  // namespace

std::vector<SkyDrawRecord> collect_sky_draws(const std::vector<SkyItemInfo>& layers,
                                             const std::vector<SkyItemInfo>& satellites, int32_t behind,
                                             const SkyEnvironment& state, const glm::mat4& vp, bool native) {
  std::vector<SkyDrawRecord> out;
  if (native) {
    add_satellites(out, satellites, state, vp, native);
    return out;
  }
  // Satellites come after layer `behind` + 1; when that is past the last layer they come after
  // it rather than being left out.
  const auto count = int64_t(layers.size());
  // With 3 layers, `behind` 0 gives 1 (satellites follow layer 0) and -1 gives 0 (ahead of the
  // layers). Widening first keeps the + 1 from overflowing.
  const int64_t at = std::clamp<int64_t>(int64_t(behind) + 1, 0, count);
  for (int64_t i = 0; i <= count; ++i) {
    if (i == at) add_satellites(out, satellites, state, vp, native);
    if (i == count) break;
    const auto index = size_t(i);
    if (!layers[index].drawable || index >= state.layers.size() || !state.layers[index].visible) continue;
    const LayerState& l = state.layers[index];
    const bool fading = l.strength < 1.0f;
    SkyDrawRecord r;
    r.index = uint32_t(index);
    // A strength below 1 reaches the shader as alpha, so it needs blending even for an opaque
    // shader kind.
    r.blended = shader_kind_blends(layers[index].named_shader) || fading;
    r.block.mvp = vp;
    r.block.shift = {l.scroll_x, l.scroll_y, fading ? l.strength : 1.0f, 1.0f};
    r.block.named_shader = int32_t(layers[index].named_shader);
    out.push_back(r);
  }
  return out;
}

}  // namespace tarvelo::renderer
