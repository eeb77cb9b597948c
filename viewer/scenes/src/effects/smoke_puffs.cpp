/*
 * Simulates smoke as growing, fading puffs, grouped by the emitter that made them. update matches
 * the sources to emitters by id, has emit add new puffs, then ages and moves them and returns one
 * sprite for each that survives. Puffs keep their own position and speed once started, so smoke
 * stays behind a moving source. An emitter outlives its source until its last puff is gone.
 */
#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tarvelo/viewer/scenes/effects/precipitation_particles.h"
#include "tarvelo/viewer/scenes/roads/road_traffic.h"

namespace tarvelo::viewer {

namespace {

float length_of(const glm::vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec3 wind_direction(const formats::WindLayer& layer) {
  return {layer.direction[0], layer.direction[1], layer.direction[2]};
}

}  // namespace

SmokePuffs::SmokePuffs(TextureLoader textures) : load_texture_(std::move(textures)) {
  emitters_.reserve(8);
  textures_.reserve(8);
}

// Scales a 30-bit draw by 10 and keeps the whole part: a draw of 2^28 gives 2.5, so digit 2. As
// 2^30 leaves 4 when divided by 10, products with a remainder below 4 are drawn again, which makes
// the ten digits equally likely.
int SmokePuffs::random_digit() {
  constexpr uint64_t kSpan = 1ull << 30;
  auto draw = [this] {
    uint64_t u = 0;
    do u = road_random_next(generator_) - 1;
    while (u >= kSpan);
    return u;
  };
  uint64_t m = 10 * draw();
  while (m % kSpan < 4) m = 10 * draw();
  return int(m / kSpan);
}

// Needs a positive rate and dt, which update checks, because both are divisors here.
void SmokePuffs::emit(Emitter& e, const SmokeSource& s, float dt) {
  e.clock += dt;
  const float k0 = std::fabs(s.acceleration / (dt * dt) + length_of(s.velocity) / dt) * 0.003f / e.size;
  // k is how many times faster than its rate the source must puff to keep up with its motion, and
  // at least 1. Rate 10 with k0 = 20 gives k = 2 and an interval of 0.05.
  float k = s.rate >= k0 ? 1.0f : k0 / s.rate;
  float w = 0;
  for (const formats::WindLayer& layer : wind_) {
    const glm::vec3 d = wind_direction(layer);
    if (layer.max_height > s.position.y) w = std::max(w, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  // w holds a squared length, so the root is taken once, for the strongest layer reaching above
  // the source.
  if (w > 0) k = std::max(k, std::sqrt(w) * 0.001f / e.size);
  const float interval = 1.0f / (k * s.rate);
  const glm::vec4 rgba(float((s.colour >> 16) & 255) / 255, float((s.colour >> 8) & 255) / 255,
                       float(s.colour & 255) / 255, float(s.colour >> 24) / 255);
  const float mass = std::clamp(s.mass, 0.5f, 5.0f);
  // A long frame makes several puffs, each with a head start as if emitted earlier. With dt = 0.1
  // and an interval of 0.04, the first puff starts 0.1 ahead and the second 0.06, and the
  // remaining 0.02 makes none.
  if (e.clock > interval) {
    float t = dt;
    int made = 0;
    do {
      const float scale = 0.8f + 0.04f * float(random_digit());
      Puff p;
      p.scale = 1.0f;
      p.expansion = scale * s.magnitude;
      // update divides by fade + 9, so the larger k is, the sooner these puffs die.
      p.fade = k > 1 ? (s.dispersion * s.magnitude + 9) / (scale * 0.3f * k) - 9 : s.dispersion * s.magnitude;
      p.rate = s.rate;
      p.mass = mass;
      p.colour = rgba;
      if (t > interval) p.head_start = t;
      if (e.puffs.size() < kMaxPuffsPerEmitter) e.puffs.push_back(p);
      t -= interval;
    } while (t >= interval && ++made < kMaxPuffsPerFrame);
    // Clearing the clock also rearms the half-interval puff below.
    e.clock = 0;
  } else if (e.clock - dt <= interval / 2 && interval / 2 < e.clock && e.puffs.size() < kMaxPuffsPerEmitter) {
    // One extra puff at half alpha as the clock passes the middle of the interval, filling the gap
    // between batches.
    Puff p;
    p.scale = s.magnitude;
    p.expansion = 1.0f;
    p.fade = 0.5f;
    p.rate = s.rate;
    p.mass = mass;
    p.colour = {rgba.r, rgba.g, rgba.b, rgba.a / 2};
    e.puffs.push_back(p);
  }
}

std::vector<renderer::LightSprite> SmokePuffs::update(float dt, const std::vector<SmokeSource>& sources,
                                                      const glm::vec4& colour) {
  for (auto& [id, e] : emitters_) e.seen = false;
  for (const SmokeSource& s : sources) {
    Emitter& e = emitters_[s.id];
    e.seen = true;
    e.position = s.position;
    e.direction = s.direction;
    e.velocity = s.velocity;
    e.size = std::max(0.01f, s.size);
    if (e.texture == 0) {
      std::string key = s.texture.text;
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
      // A failed load is remembered as 0 as well, so the loader runs once for each name, whatever
      // its letter case.
      auto found = textures_.find(key);
      if (found == textures_.end())
        found = textures_.emplace(key, load_texture_ ? load_texture_(s.texture) : 0).first;
      e.texture = found->second;
    }
    // A source that emits nothing has already been marked as seen, and its old puffs still age
    // below.
    if (!(s.rate > 0) || !(dt > 0)) continue;
    emit(e, s, dt);
  }

  std::vector<renderer::LightSprite> sprites;
  for (auto it = emitters_.begin(); it != emitters_.end();) {
    Emitter& e = it->second;
    size_t kept = 0;
    for (size_t i = 0; i < e.puffs.size(); ++i) {
      Puff p = e.puffs[i];
      float step = dt;
      if (!p.started) {
        p.started = true;
        p.position = e.position;
        p.growth = 1.0f;
        p.exhaust = e.direction * e.size * 1.4f * p.expansion * p.rate;
        p.carried = e.velocity;
        if (p.head_start > 0) step = p.head_start;
      }
      p.growth += p.expansion * step;
      // Life falls to 0.7 by the time growth reaches expansion, where both formulas meet, then
      // drops in a straight line. With fade 0 the puff dies once growth passes about 7.21 times
      // expansion.
      p.life = p.growth <= p.expansion || p.expansion <= 0
                   ? 0.7f * p.expansion / p.growth
                   : (1 - p.growth / p.expansion) / (p.fade + 9) + 0.7f;
      // Puffs skipped here are not copied back, and the limit keeps the division by life below
      // bounded.
      if (!(p.life >= 0.01f)) continue;
      p.carried *= 1 - 0.08f * step;
      p.lift = (1 - 0.1f * p.mass) * (1 - p.life);
      glm::vec3 d = step * p.exhaust + step * p.carried + glm::vec3(0, step * p.lift, 0);
      for (const formats::WindLayer& layer : wind_) {
        // A layer without height would divide by zero.
        if (layer.max_height <= 0 || !(layer.max_height > p.position.y)) continue;
        // The push fades to nothing at the top of the layer and grows as the puff thins out.
        d += ((1 - p.position.y / layer.max_height) * step * 0.1f / p.life) * wind_direction(layer);
      }
      p.position += d;
      if (!finite(p.position) || !std::isfinite(p.growth)) continue;
      renderer::LightSprite& sprite = sprites.emplace_back();
      sprite.centre = p.position;
      sprite.radius = p.scale * p.growth * e.size;
      sprite.uv_rect = {0, 0, 1, 1};
      const uint32_t packed = pack_colour_rgba8(
          {p.colour.r * colour.r, p.colour.g * colour.g, p.colour.b * colour.b, p.colour.a * p.life});
      sprite.colour = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
      sprite.texture = e.texture;
      sprite.far_scale = 0;
      sprite.axis_x = sprite.axis_y = glm::vec3(0.0f);
      sprite.min_pixels = sprite.spread_light = 0;
      // Survivors move to the front in their old order, and the resize cuts off the rest.
      e.puffs[kept++] = p;
    }
    e.puffs.resize(kept);
    if (!e.seen && e.puffs.empty())
      it = emitters_.erase(it);
    else
      ++it;
  }
  return sprites;
}

// Shifts the puffs when the world origin moves: with a shift of 2048, x = 2050 becomes 2. The
// emitter position needs no shift, since update sets it from the source before new puffs read it.
void SmokePuffs::shift_origin(const glm::vec3& shift) {
  for (auto& [id, e] : emitters_)
    for (Puff& p : e.puffs) p.position -= shift;
}

size_t SmokePuffs::puff_count() const {
  size_t n = 0;
  for (const auto& [id, e] : emitters_) n += e.puffs.size();
  return n;
}

std::vector<SmokePuffs::Puff> SmokePuffs::puffs_of(uint64_t id) const {
  const auto found = emitters_.find(id);
  return found == emitters_.end() ? std::vector<Puff>{} : found->second.puffs;
}

}  // namespace tarvelo::viewer
