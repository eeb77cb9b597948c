#pragma once
// The simulator's start-up between the command line and the window loop.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

// The scene of one window mode for the content it names, or null and the reason.
using SceneMaker =
    std::function<std::pair<std::unique_ptr<ViewerScene>, std::string>(SceneSetup, const core::VirtualPath&)>;

// The scenes live above the shell; the program hands their makers in.
struct SceneMakers {
  SceneMaker route;  // "--route"
  SceneMaker shape;  // "--shape"
};

// The exit code: 0 for a mode other than "--route" and "--shape", 2 for a bad option, a view
// that does not load or content that cannot be located.
int run_viewer(std::string_view mode, std::string_view target, const std::vector<std::string_view>& options,
               const SceneMakers& makers);

}  // namespace tarvelo::viewer
