#pragma once
// Capture runs of tests that are about neither the clouds' shadows nor the picture's detail. On
// the software rasteriser the cloud shadow map (1024 texels square, marched through the clouds)
// took most of a frame's time, and a full-size picture most of the rest; a run's scene clock
// counts at most 0.1 s a frame, so a run of seconds of it took minutes.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvelo::viewer::testing {

// Writes a settings file without the cloud shadows into the data folder (XDG_DATA_HOME) the
// runs are given.
inline void without_cloud_shadows(const std::filesystem::path& data_home) {
  std::filesystem::create_directories(data_home / "Tarvelo");
  std::ofstream(data_home / "Tarvelo/viewer_state.ini", std::ios::binary) << "cloud_shadows=0\n";
}

// Arguments of a run whose picture no check reads: a small one, in the window's proportions.
inline std::vector<std::string> small_picture(std::vector<std::string> args) {
  args.insert(args.end(), {"--capture-size", "320x180"});
  return args;
}

// Arguments of a run whose checks read shares of the picture's middle, which a quarter of the
// pixels shows as well.
inline std::vector<std::string> middle_picture(std::vector<std::string> args) {
  args.insert(args.end(), {"--capture-size", "640x360"});
  return args;
}

// Arguments of a run whose checks read what the scene did, not how fast it was drawn: every frame
// counts the scene's longest step, so a small picture's quick frames run the scene ahead of the
// wall clock.
inline std::vector<std::string> fixed_steps(std::vector<std::string> args) {
  args.insert(args.end(), {"--capture-step", "0.1"});
  return args;
}

}  // namespace tarvelo::viewer::testing
