#pragma once
// A start that cannot go on: its exit code, and the sentence its window shows the player. The
// sentence is made when it is shown, once the window loop has set the player's language.

#include <functional>
#include <memory>
#include <string>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

using ScreenText = std::function<std::string()>;

struct StartFailure {
  int exit_code = 2;
  ScreenText said;  // the sentence on the screen; its English line went to standard error already
};

// The window of a failed start: the sentence in the middle of it until the player closes it. A
// capture run reports it as a "screen message:" line and fails with it.
std::unique_ptr<ViewerScene> make_start_failure_scene(ScreenText said);

}  // namespace tarvelo::viewer
