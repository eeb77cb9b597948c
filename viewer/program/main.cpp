// tarvelo_viewer: the simulator. The crash report is in place before anything else can fail.
#include "tarvelo/viewer/crash_handler.h"
#include "tarvelo/viewer/program_entry.h"

int main(int argc, char** argv) {
  tarvelo::viewer::install_crash_handler();
  return tarvelo::viewer::run_program(tarvelo::viewer::program_arguments(argc, argv));
}
