#pragma once
// The inspector as the route scene holds it: the program hands the scene this maker.

#include <memory>

#include "tarvelo/viewer/scenes/interfaces/scene_inspector.h"

namespace tarvelo::viewer {

std::unique_ptr<SceneInspector> make_scene_inspector();

}  // namespace tarvelo::viewer
