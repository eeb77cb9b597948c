#pragma once
// Installing a release archive over the game folder it runs from: every file is written beside
// its target as ".new", then each target is moved aside to ".old" and the new file put in its
// place; any failure before the end puts the folder back as it was, and a journal lets the next
// start do the same after a kill.

#include "tarvelo/core/zip_archive.h"
#include "tarvelo/update/old_files.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::update {

// The menu's program at the top of a release.
inline constexpr std::string_view kMenuProgram = "tarvelo_game";
// An entry that says it is larger is refused before it is read.
inline constexpr std::uint64_t kMaxEntrySize = 512ull << 20;

struct InstallItem {
  const core::ZipEntry* entry = nullptr;
  std::filesystem::path target;
  std::filesystem::path new_path;
  std::filesystem::path old_path;  // where the file in place is moved; empty when there is none
  bool moved = false;
  bool placed = false;
  mode_t mode = 0644;
};

bool install_archive(const std::filesystem::path& archive, const std::filesystem::path& game_folder,
                     const std::filesystem::path& list_path, std::string* error);

void remove_new_files(const std::vector<InstallItem>& items);

// The path with the suffix appended to its file name.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

// True for a name that an install gives a moved-aside file: ".old", or ".old" and 1 to 9.
bool is_moved_aside_name(const std::filesystem::path& path);

// A build folder of the sources: "CMakeCache.txt" in the folder or up to three levels above.
bool is_source_build_folder(const std::filesystem::path& folder);
bool folder_is_writable(const std::filesystem::path& folder);

}  // namespace tarvelo::update
