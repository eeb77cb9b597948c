// tarvelo_viewer: the simulator. The crash report is in place before anything else can fail.
#include "tarvelo/viewer/scenes/scene/route_scene.h"
#include "tarvelo/viewer/scenes/scene/shape_scene.h"
#include "tarvelo/viewer/shell/crash_handler.h"
#include "tarvelo/viewer/shell/program_entry.h"

int main(int argc, char** argv) {
  using namespace tarvelo::viewer;
  install_crash_handler();
  return run_program(program_arguments(argc, argv), SceneMakers{make_route_scene, make_shape_scene});
}
