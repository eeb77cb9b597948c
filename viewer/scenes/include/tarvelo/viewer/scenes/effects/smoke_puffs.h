#pragma once
// Exhaust smoke as puffs: emitted from the locomotives' outlets at their rate, lifted, carried by
// the car's motion and the wind, grown and faded. Pure stepping; the sprites go to the renderer.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/overlays/light_sprites.h"

namespace tarvelo::viewer {

struct SmokeSource {
  uint64_t id = 0;  // stable for one exhaust of one car
  glm::vec3 position{0.0f}, direction{0.0f}, velocity{0.0f};
  float acceleration = 0, size = 0, rate = 0, magnitude = 0, dispersion = 0, mass = 0;
  uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB
  core::VirtualPath texture;
};

// The emission speed-up grows with 1 / dt² on a short frame, so the puffs are capped.
inline constexpr int kMaxPuffsPerFrame = 8;  // per source and frame
inline constexpr size_t kMaxPuffsPerEmitter = 400;

class SmokePuffs {
 public:
  // The texture index of a path (called once per path key).
  using TextureLoader = std::function<uint32_t(const core::VirtualPath&)>;
  explicit SmokePuffs(TextureLoader textures);

  void set_wind(std::vector<formats::WindLayer> wind) { wind_ = std::move(wind); }
  std::vector<renderer::LightSprite> update(float dt, const std::vector<SmokeSource>& sources,
                                            const glm::vec4& colour);
  void shift_origin(const glm::vec3& shift);
  size_t puff_count() const;
  size_t emitter_count() const { return emitters_.size(); }

  struct Puff {
    glm::vec3 position{0.0f};
    float growth = 1, scale = 1, life = 0, expansion = 0, fade = 0, rate = 0, mass = 0;
    glm::vec4 colour{1.0f};
    glm::vec3 carried{0.0f};
    float lift = 0;
    glm::vec3 exhaust{0.0f};
    float head_start = 0;
    bool started = false;
  };
  // An emitter's puffs, oldest first; empty for an unknown id.
  std::vector<Puff> puffs_of(uint64_t id) const;

 private:
  struct Emitter {
    std::vector<Puff> puffs;
    float clock = 0;
    glm::vec3 position{0.0f}, direction{0.0f}, velocity{0.0f};
    float size = 0.01f;
    uint32_t texture = 0;
    bool seen = false;
  };
  void emit(Emitter& e, const SmokeSource& s, float dt);
  int random_digit();

  TextureLoader load_texture_;
  std::vector<formats::WindLayer> wind_;
  std::unordered_map<uint64_t, Emitter> emitters_;
  std::unordered_map<std::string, uint32_t> textures_;
  uint32_t generator_ = 19750331;
};

}  // namespace tarvelo::viewer
