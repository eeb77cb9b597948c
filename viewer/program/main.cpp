// tarvelo_viewer: the simulator. The crash report is in place before anything else can fail.
#include "tarvelo/viewer/network/net_client.h"
#include "tarvelo/viewer/panels/activity_runtime.h"
#include "tarvelo/viewer/panels/scene_inspector_adapter.h"
#include "tarvelo/viewer/panels/scene_track_control_adapter.h"
#include "tarvelo/viewer/panels/tape/scene_tape_window_adapter.h"
#include "tarvelo/viewer/scenes/scene/route_scene.h"
#include "tarvelo/viewer/scenes/scene/shape_scene.h"
#include "tarvelo/viewer/shell/program/crash_handler.h"
#include "tarvelo/viewer/shell/program/program_entry.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"

// Hands the command line to run_program together with two scene makers, one for routes and one for
// shapes, and returns its result as the exit code.
int main(int argc, char** argv) {
  using namespace tarvelo::viewer;
  install_crash_handler();
  // Binds the train, track control, activity, inspector and tape window makers, so the caller
  // supplies just the setup and folder; play_client_maker() runs on each call, not at startup.
  const auto route = [](SceneSetup setup, const tarvelo::core::VirtualPath& folder) {
    return make_route_scene(std::move(setup), folder, make_scene_trains, make_scene_track_control,
                            make_scene_activity, make_scene_inspector, make_scene_tape_window,
                            play_client_maker());
  };
  return run_program(program_arguments(argc, argv), SceneMakers{route, make_shape_scene});
}
