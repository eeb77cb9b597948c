#pragma once
// What the trains hand the scene's drawing and lighting of their lights each frame.

#include <string>

#include "tarvelo/renderer/overlays/light_sprites.h"

namespace tarvelo::viewer {

// A car light's glow; the scene turns the texture path into one of its sprite textures.
struct TrainLightSprite {
  // Made by the thousand each frame: its members' own defaults, without zeroing it first.
  TrainLightSprite() {}
  renderer::LightSprite sprite;
  std::string texture;  // a content path; empty for the built-in glow
};

}  // namespace tarvelo::viewer
