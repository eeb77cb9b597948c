#pragma once
// What the trains hand the scene's drawing and lighting of their lights each frame.

#include <string_view>

#include "tarvelo/renderer/overlays/light_sprites.h"

namespace tarvelo::viewer {

// A car light's glow; the scene turns the texture path into one of its sprite textures.
struct TrainLightSprite {
  // Made by the thousand each frame: its members' own defaults, without zeroing it first.
  TrainLightSprite() {}
  renderer::LightSprite sprite;
  // A content path, held by the trains until their next update; empty for the built-in glow.
  std::string_view texture;
};

}  // namespace tarvelo::viewer
