// The player's own paths of a route, read from his folder and put after the route's paths.

#include "tarvelo/viewer/train/paths/user_paths.h"

#include "tarvelo/core/virtual_path.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "user/";

std::optional<std::string> read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

fs::path user_paths_folder(const fs::path& settings_folder, const core::VirtualPath& route) {
  // Names inside are UTF-8, as are the platform's file names.
  return settings_folder / "user_paths" / fs::path(std::string(route.file_name()));
}

void load_user_paths(std::vector<formats::TrackPath>& paths, const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // a folder we may not read keeps the paths we had

  std::vector<formats::TrackPath> found;
  for (const fs::directory_entry& entry : it) {
    const fs::path& file = entry.path();
    if (file.extension().native() != ".pat" || !entry.is_regular_file(ec)) continue;
    const std::optional<std::string> bytes = read_whole(file);
    if (!bytes) continue;
    formats::TrackPath path = formats::parse_path(*bytes);
    if (!path.error.empty() || path.nodes.empty()) continue;
    path.name = std::string(kPrefix) + file.stem().string();
    found.push_back(std::move(path));
  }
  // std::string compares bytes as unsigned char: the byte order of the names.
  std::sort(found.begin(), found.end(),
            [](const formats::TrackPath& a, const formats::TrackPath& b) { return a.name < b.name; });

  std::erase_if(paths, [](const formats::TrackPath& p) { return p.name.starts_with(kPrefix); });
  paths.insert(paths.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

}  // namespace tarvelo::viewer
