#pragma once
// The launcher's own part of the simulator's command line: content, network, activity, scene.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::viewer {

struct LaunchOptions {
  std::optional<std::filesystem::path> root;
  std::vector<std::filesystem::path> mounts;
  bool hot_reload = true;
  std::string consist;
  std::string path;
  std::int32_t start = -1;  // 0 cold, 1 on and standing, -1 running
  std::string activity;
  std::filesystem::path situation;
  std::string server;
  std::filesystem::path save_snapshot;
  std::string nick = "Tarvelo";
  bool console = false;
  std::filesystem::path snapshot_file;
  std::string save_situation;
  std::int32_t spawn = 0;  // 1 cab, 2 car, 3 above
  bool track_control = false;
  bool time_given = false;
  bool season_given = false;
  bool weather_given = false;
  bool fps_given = false;
};

}  // namespace tarvelo::viewer
