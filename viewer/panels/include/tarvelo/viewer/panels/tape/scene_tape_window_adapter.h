#pragma once
// The maker of the route scene's tape window that the program hands the scene.

#include "tarvelo/viewer/scenes/interfaces/scene_tape_window.h"

namespace tarvelo::viewer {

std::unique_ptr<SceneTapeWindow> make_scene_tape_window();

}  // namespace tarvelo::viewer
