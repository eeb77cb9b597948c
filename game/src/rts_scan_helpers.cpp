/*
 * Searches folders and names for the scan without keeping state; missing folders and names come
 * back as false, -1 or an empty result.
 */
#include <algorithm>
#include <system_error>

#include "tarvelo/core/ascii.h"
#include "tarvelo/game/rts_scan.h"

namespace tarvelo::game {

bool has_routes_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  return std::filesystem::is_directory(folder / "ROUTES", error);
}

// Ignores ASCII case and returns the first match.
std::int32_t index_of_name(const std::vector<std::string>& names, const std::optional<std::string>& saved) {
  if (!saved) return -1;
  const std::string key = core::to_lower_ascii(*saved);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (core::to_lower_ascii(names[i]) == key) return static_cast<std::int32_t>(i);
  return -1;
}

std::vector<std::string> list_situation_files(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  if (folder.empty()) return out;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // increment(error) reports a failure through the code instead of throwing; the loop then ends
  // and keeps the names found so far.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::filesystem::path& file = it->path();
    if (file.extension() != ".situation") continue;
    out.push_back(file.stem().string());
  }
  // Directory order is unspecified; sorting lets update_situations compare two listings directly.
  std::sort(out.begin(), out.end());
  return out;
}

std::filesystem::path search_rts_folder(const std::vector<std::filesystem::path>& starts) {
  for (const std::filesystem::path& start : starts) {
    std::filesystem::path folder = start;
    // Tries the start and up to five folders above it. A root is its own parent, which ends the
    // climb early.
    for (int level = 0; level < 6 && !folder.empty(); ++level) {
      if (has_routes_folder(folder)) return folder;
      const std::filesystem::path parent = folder.parent_path();
      if (parent == folder) break;
      folder = parent;
    }
  }
  return {};
}

}  // namespace tarvelo::game
