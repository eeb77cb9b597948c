#pragma once
// Saved views: where the camera was, in which content, at what time, season and weather, kept as
// small ".view" text files in the settings folder's "debug_views".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::viewer {

struct DebugView {
  std::string root;     // content root, UTF-8; may be empty
  std::string mode;     // "route" or "shape"
  std::string content;  // content path of the route folder or the shape file
  std::int32_t tile_x = 0;
  std::int32_t tile_z = 0;
  double x = 0, y = 0, z = 0;
  double target_x = 0, target_y = 0, target_z = 0;
  float yaw = 0, pitch = 0, distance = 0;
  bool fly = true;
  std::int32_t time_of_day = 0;
  std::int32_t season = 0;
  std::int32_t weather = 0;
  bool experimental = false;

  bool operator==(const DebugView&) const = default;
};

std::filesystem::path debug_views_folder();
// The file a name on the command line stands for: "last", a path with folders, an existing
// file, or a name in the views folder (".view" added when it has no extension).
std::filesystem::path find_debug_view(std::string_view name);
std::optional<DebugView> load_debug_view(const std::filesystem::path& path, std::string& error);
bool save_debug_view(const std::filesystem::path& path, const DebugView& view, std::string& error);

// The pieces of the two file operations, for callers that hold the text.
std::filesystem::path find_debug_view_in(std::string_view name, const std::filesystem::path& folder);
// The record of a view file's text, valid or not (mode or content may be empty).
DebugView parse_debug_view(std::string_view text);
// The whole file; `file_name` goes into the header line.
std::string debug_view_text(const DebugView& view, std::string_view file_name);

}  // namespace tarvelo::viewer
