/*
 * Turns each frame's sun, wind, eye and cloud cover into the shader block, the fog colours and the
 * placing of the cloud shadow, without recording any GPU work. update must run first in a frame;
 * begin_cloud_pass and end_cloud_pass then bracket the cloud pass, and shadow_step says what
 * shadow work to record, with shadow_drawn to be called after it. Two shadow records are kept:
 * newest_ for the map being drawn and shown_ for the map in use. Comparisons with the last pass
 * and map decide whether old results can be reused.
 */
#include "tarvelo/renderer/sky/sky_frame_state.h"

#include "tarvelo/renderer/sky/sky_atmosphere.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::renderer {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr glm::dvec3 airglow{0.004, 0.006, 0.012};
constexpr float layer_depth = 2200.0f;

// Angles are in radians; azimuth 0 points along +z and turns towards +x.
glm::dvec3 towards(double elevation, double azimuth) {
  return {std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
          std::cos(azimuth) * std::cos(elevation)};
}

// floor also brings negative positions into the range from 0 to the period, where fmod would keep
// their sign.
double wrap_field(double v) { return v - std::floor(v / cloud_field_period) * cloud_field_period; }

// Where smoothstep(0, 1, t) is y.
float smooth_inverse(float y) { return 0.5f - std::sin(std::asin(1.0f - 2.0f * y) / 3.0f); }

}  // namespace

glm::vec2 cloud_band(float cover) {
  // Finds where a smoothstep rising over 0 to 0.12 and one falling over 0.5 to 1 cross this edge,
  // then widens the band by 0.005 at both ends. A cover of 0.5 gives an edge of 0.19 and a band of
  // about 0.028 to 0.866; above about 0.69 the band is the full 0 to 1.
  const float edge = 1.0f - std::clamp(cover + 0.3f, 0.0f, 1.0f) - 0.01f;
  if (edge <= 0.0f) return {0.0f, 1.0f};
  return {0.12f * smooth_inverse(edge) - 0.005f, 0.5f + 0.5f * smooth_inverse(1.0f - edge) + 0.005f};
}

void SkyFrameState::update(const SkyInput& in, const CloudShadowSettings& settings, bool hdr) {
  // A sun of no usable length keeps the last one rather than spreading NaN into the block.
  const float sun_length = glm::length(in.sun);
  if (std::isfinite(sun_length) && sun_length > 0.0f) sun_ = in.sun / sun_length;
  const glm::dvec3 sun(sun_);
  const float h = std::max(in.eye_height, 1.0f);

  // Positions add up in double, so small wind steps are not lost as the drift grows. field_ stays
  // unwrapped for measuring distances, while the block gets the wrapped one, which still fits a
  // float well.
  drift_ += glm::dvec2(in.wind_x, in.wind_z) * double(in.dt);
  field_ = drift_ + glm::dvec2(in.eye_x, in.eye_z);
  wrapped_ = {wrap_field(field_.x), wrap_field(field_.y)};
  frame_ += 1;

  const float cover = std::clamp(in.cover, 0.0f, 1.0f);
  const glm::vec2 band = cloud_band(cover);
  block_.sun = glm::vec4(sun_, band.y);
  // A smoothstep over the sun's y from -0.12 to 0.02: full night below, none above, and half at
  // -0.05.
  const float n = std::clamp((sun_.y + 0.12f) / 0.14f, 0.0f, 1.0f);
  const float night = 1.0f - n * n * (3.0f - 2.0f * n);
  block_.eye = {h, night, band.x, float(radiance_scale)};
  // The layer stays at least 600 above the eye: at a height of 2000 it spans 2600 to 4800.
  const float base = std::max(h + 600.0f, 1500.0f), top = base + layer_depth;
  block_.clouds.x = cover;
  block_.clouds.y = base;
  block_.clouds.z = top;

  const float sharpness = std::clamp(settings.sharpness, 1.0f, 10.0f);
  const float middle = (base + top) * 0.5f;
  middle_above_eye_ = middle - h;
  sun_factor_ = std::clamp((sun_.y - 0.02f) / 0.1f, 0.0f, 1.0f);
  // Dropping the map here makes the next one be drawn whole, since there is no valid map to show
  // while quarters are drawn.
  if (!settings.enabled || sun_factor_ == 0.0f) shadow_valid_ = false;
  // The newest map, drawn or in quarters, decides when the next is begun, so that a whole new one
  // stands every fourth frame.
  const bool reuse = shadow_valid_ && frame_ - newest_.frame < 4 && glm::dot(sun_, newest_.sun) >= 0.99999f &&
                     glm::length(field_ - newest_.field) <= 300.0 && sharpness == newest_.sharpness;
  const bool begun = !reuse;
  if (begun) {
    // The offset is where the ray from the eye to the sun crosses the middle of the layer: a sun
    // of x 0.6 and y 0.8 with the middle 1000 above the eye gives 750. The floor of 0.05 limits it
    // for a low sun.
    newest_ = {frame_, field_, glm::vec2(sun_.x, sun_.z) * middle_above_eye_ / std::max(0.05f, sun_.y), sun_,
               sharpness};
    shadow_due_ = true;
    shadow_whole_ = !shadow_valid_;
    quarters_drawn_ = 0;
    if (shadow_whole_) shown_ = newest_;
  }
  block_.shadow = {newest_.offset.x, newest_.offset.y, cloud_shadow_half_width, newest_.sharpness};

  block_.field.x = float(wrapped_.x);
  block_.field.y = float(wrapped_.y);
  // Multiples of the golden ratio's fraction spread evenly over 0 to 1 however many frames are
  // taken: 0.618, 0.236, 0.854 and so on.
  block_.field.z = float(std::fmod(double(frame_) * 0.6180339887498949, 1.0));
  // Later quarters draw from this copy, so wind and eye movement between frames leave no seams
  // between the bands.
  if (begun) shadow_block_ = block_;

  const glm::dvec3 glow = airglow * double(night);
  const glm::dvec3 t_mid = transmittance_at_height(middle, sun);
  const glm::dvec3 t_eye = transmittance_at_height(h, sun);
  glm::dvec3 mean(0.0);
  for (double el : {15.0, 45.0, 80.0})
    for (double az : {45.0, 135.0, 225.0, 315.0})
      mean += atmosphere_radiance(towards(el * degree, az * degree), sun, middle);
  mean /= 12.0;
  block_.sun_at_clouds = glm::vec4(glm::vec3(t_mid * radiance_scale), 0.0f);
  block_.ambient_top = glm::vec4(glm::vec3(mean + glow), 0.0f);
  // Sunlight on level ground that reflects a fifth of it evenly in all directions; below the
  // horizon the sun adds nothing.
  const glm::dvec3 ground = t_eye * radiance_scale * std::max(double(sun_.y), 0.0) * 0.2 / std::numbers::pi;
  block_.ambient_bottom = glm::vec4(glm::vec3((ground + mean * 0.3) * 0.5 + glow), 0.0f);

  glm::dvec3 fog(0.0);
  for (int k = 0; k < 8; ++k)
    fog += atmosphere_radiance(towards(2.0 * degree, (22.5 + 45.0 * k) * degree), sun, h);
  fog_colour_ = display_colour(fog / 8.0 + glow, hdr);

  const glm::vec2 way(sun_.x, sun_.z);
  const float way_length = glm::length(way);
  // With the sun almost straight up or down its heading is undefined, so +z is used rather than
  // dividing by nearly zero.
  const glm::vec2 w = way_length > 1e-4f ? way / way_length : glm::vec2(0.0f, 1.0f);
  fog_ring_.valid = true;
  fog_ring_.way_x = w.x;
  fog_ring_.way_z = w.y;
  const double up = std::sin(0.5 * degree), across = std::cos(0.5 * degree);
  for (int j = 0; j < 12; ++j) {
    // Angles from the sun's heading grow with the square of j, closest together near the sun:
    // about 1.5 degrees at j = 1 and 180 at j = 11. One half circle is stored.
    const double a = std::numbers::pi * (j / 11.0) * (j / 11.0);
    const glm::dvec3 view{(std::cos(a) * w.x - std::sin(a) * w.y) * across, up,
                          (std::cos(a) * w.y + std::sin(a) * w.x) * across};
    fog_ring_.colours[j] = display_colour(atmosphere_radiance(view, sun, h) + glow, hdr);
  }
}

float SkyFrameState::begin_cloud_pass(const glm::mat4& view_projection, bool new_target) {
  // History needs a cloud pass in the frame just before, a sun that turned less than about half a
  // degree and a field that moved at most 300. Otherwise a weight of 1 makes the new clouds
  // replace the old ones entirely.
  const bool history = !new_target && last_cloud_frame_ + 1 == frame_ &&
                       glm::dot(sun_, cloud_sun_) >= 0.99996f &&
                       glm::length(wrapped_ - cloud_wrapped_) <= 300.0;
  block_.inverse_view_projection = glm::inverse(view_projection);
  block_.previous_view_projection = previous_vp_;
  block_.field.w = history ? cloud_history_weight : 1.0f;
  block_.clouds.w = 0.0f;
  return block_.field.w;
}

void SkyFrameState::end_cloud_pass(const glm::mat4& view_projection) {
  block_.field.w = 1.0f;
  previous_vp_ = view_projection;
  last_cloud_frame_ = frame_;
  cloud_sun_ = sun_;
  cloud_wrapped_ = wrapped_;
}

ShadowStep SkyFrameState::shadow_step(const CloudShadowSettings& settings) const {
  if (!shadow_due_ || !settings.enabled || sun_factor_ <= 0.0f) return {};
  if (shadow_whole_) return {ShadowStep::Work::whole, 0};
  return {ShadowStep::Work::quarter, quarters_drawn_};
}

void SkyFrameState::shadow_drawn() {
  // A whole map finishes in one call, and the short circuit leaves the quarter count alone.
  // Quarters return here until the last, so shown_ keeps describing the old map until the new one
  // is copied over it.
  if (!shadow_whole_ && ++quarters_drawn_ < cloud_shadow_quarters) return;
  shown_ = newest_;
  shadow_valid_ = true;
  shadow_due_ = false;
}

CloudShadow SkyFrameState::cloud_shadow(WGPUTextureView view, const CloudShadowSettings& settings) const {
  CloudShadow out;
  if (!view) return out;
  out.view = view;
  // The map stays fixed in the cloud field, so its offset shrinks by the distance moved since it
  // was begun: 10 along x lowers offset_x by 10.
  out.offset_x = float(shown_.offset.x - (field_.x - shown_.field.x));
  out.offset_z = float(shown_.offset.y - (field_.y - shown_.field.y));
  out.half_width = cloud_shadow_half_width;
  out.middle_above_eye = middle_above_eye_;
  out.sun_x = shown_.sun.x;
  out.sun_y = shown_.sun.y;
  out.sun_z = shown_.sun.z;
  // A whole map that is still due counts as well, because shown_ already describes it.
  out.strength = (shadow_valid_ || (shadow_due_ && shadow_whole_)) && settings.enabled
                     ? std::clamp(settings.darkness, 0.0f, 1.0f) * sun_factor_
                     : 0.0f;
  // Greater sharpness narrows the edge about 0.5: 1 gives 0 to 1, and 4 gives 0.25 to 0.75.
  const float s = std::max(shown_.sharpness, 1.0f);
  out.edge_low = 0.5f - 0.5f / std::sqrt(s);
  out.edge_high = 0.5f + 0.5f / std::sqrt(s);
  return out;
}

}  // namespace tarvelo::renderer
