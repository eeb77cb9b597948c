/*
 * Simulates precipitation as points in a box 100 wide, 60 high and 100 deep that follows the eye.
 * configure sets the block, wind and texture and drops the old points; step then brings the points
 * to the wanted count, turns them into sprites and moves them on. Points that leave the box are
 * put back inside it, so the count holds. The points and the generator state carry over from one
 * step to the next.
 */
#include "tarvelo/viewer/scenes/effects/precipitation_particles.h"

#include <algorithm>
#include <cmath>

#include "tarvelo/viewer/scenes/roads/road_traffic.h"

namespace tarvelo::viewer {

namespace {

constexpr float kHalfWidth = 50, kHalfHeight = 30;

// Clamps, then rounds to the nearest step: 0.5 gives 128, and NaN ends up as 0.
uint8_t channel_byte(float c) { return uint8_t(std::min(1.0f, std::max(0.0f, c)) * 255.0f + 0.5f); }

}  // namespace

uint32_t pack_colour_rgba8(const glm::vec4& colour) {
  return uint32_t(channel_byte(colour.r)) | uint32_t(channel_byte(colour.g)) << 8 |
         uint32_t(channel_byte(colour.b)) << 16 | uint32_t(channel_byte(colour.a)) << 24;
}

// Density 1000 at intensity 0.5 gives 500; an intensity above 1 adds no more.
uint32_t precipitation_count(float density, float intensity) {
  const float wanted = density * std::min(intensity, 1.0f);
  // A float beyond the unsigned range (or NaN) has no defined conversion.
  if (!(wanted > 0)) return 0;
  return uint32_t(std::min(wanted, kMaxPrecipitationParticles));
}

PrecipitationParticles::PrecipitationParticles() = default;

float PrecipitationParticles::random_unit() {
  // 2130706432 is 127 times 2^24, so dividing an accepted value by 127 gives one of 2^24 equally
  // likely steps and the result stays below 1. A draw of 0 wraps round in v - 1 and is drawn
  // again.
  uint32_t v = road_random_next(generator_);
  while (v - 1 >= 2130706432u) v = road_random_next(generator_);
  return float((v - 1) / 127) * 0x1p-24f;
}

void PrecipitationParticles::configure(std::optional<formats::PrecipitationSettings> block,
                                       std::vector<formats::WindLayer> wind, uint32_t texture) {
  wind_ = std::move(wind);
  particles_.clear();
  block_ = std::move(block);
  texture_ = block_ ? texture : 0;
}

std::vector<renderer::LightSprite> PrecipitationParticles::step(float dt, const glm::vec3& eye,
                                                                const glm::vec3& side, float intensity,
                                                                const glm::vec4& colour) {
  std::vector<renderer::LightSprite> sprites;
  if (!block_ || !(intensity > 0) || texture_ == 0) {
    particles_.clear();
    return sprites;
  }
  const glm::vec3 lo = eye - glm::vec3(kHalfWidth, kHalfHeight, kHalfWidth);
  const glm::vec3 hi = eye + glm::vec3(kHalfWidth, kHalfHeight, kHalfWidth);
  const uint32_t wanted = precipitation_count(float(block_->density), intensity);
  while (particles_.size() < wanted) {
    const float x = lo.x + random_unit() * (hi.x - lo.x);
    const float y = lo.y + random_unit() * (hi.y - lo.y);
    const float z = lo.z + random_unit() * (hi.z - lo.z);
    particles_.emplace_back(x, y, z);
  }
  if (particles_.size() > wanted) particles_.resize(wanted);

  const float fall = block_->speed * dt;
  const auto& frames = block_->shader.frames;
  const uint32_t packed = pack_colour_rgba8(colour);
  renderer::LightSprite base;
  base.radius = 2.0f;
  base.colour = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
  base.texture = texture_;
  base.far_scale = 0;
  base.axis_x = side;
  base.axis_y = glm::vec3(0, 1, 0);
  sprites.reserve(particles_.size());
  for (size_t i = 0; i < particles_.size(); ++i) {
    glm::vec3& p = particles_[i];
    glm::vec4 uv(0, 1, 1, 0);
    if (!frames.empty()) {
      const float d = std::hypot(p.x - eye.x, p.z - eye.z);
      // The frame follows the horizontal distance, and a short list falls back to its last frame:
      // at distance 3 the level is 2, but with two frames frame 1 is used.
      const size_t level = d >= 5 ? 0 : d >= 2.5f ? 2 : 3;
      const auto& frame = frames[std::min(level, frames.size() - 1)];
      if (frame.has_uv_stamp)
        uv = {frame.uv_stamp[0], frame.uv_stamp[3], frame.uv_stamp[2], frame.uv_stamp[1]};
    }
    for (const formats::WindLayer& layer : wind_) {
      if (layer.max_height >= p.y - eye.y)
        p += layer.speed * glm::vec3(layer.direction[0], layer.direction[1], layer.direction[2]) * dt;
    }
    renderer::LightSprite& s = sprites.emplace_back(base);
    // Taken after the wind but before the fall and the wrap, so those show in the next step.
    s.centre = p + 2.0f * side - glm::vec3(0, 2, 0);
    s.uv_rect = uv;
    p.y -= fall;
    // The box has moved with the eye, so a point past one side re-enters at the opposite side.
    for (int axis : {0, 2}) {
      bool wrapped = false;
      if (p[axis] < lo[axis]) {
        p[axis] = hi[axis];
        wrapped = true;
      } else if (p[axis] > hi[axis]) {
        p[axis] = lo[axis];
        wrapped = true;
      }
      if (wrapped) p.y = lo.y + random_unit() * (hi.y - p.y);
    }
    if (p.y < lo.y || p.y > hi.y) {
      // A point past the floor or roof restarts anywhere across the box, less than 4 below the
      // top. The index term spreads neighbours out: i = 25 and a draw of 0.5 give (0.5 + 0.5) * 2
      // = 2 below.
      p.x = lo.x + random_unit() * 100.0f;
      p.z = lo.z + random_unit() * 100.0f;
      p.y = hi.y - (random_unit() + float(i % 50) * 0.02f) * 4.0f * 0.5f;
    }
  }
  return sprites;
}

}  // namespace tarvelo::viewer
