#pragma once
// Finding an installation root, reading tarvelo.ini and mounting the root in its fixed order.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/vfs.h"

namespace tarvelo::core {

struct VfsConfig {
  std::vector<std::string> folders;  // mounted in this order
  std::vector<std::string> mods;     // ascending priority
  std::optional<bool> hotreload;
  std::int32_t reconcileseconds = 180;
  // outsidelinks: symbolic links that lead out of the installation are followed too.
  bool outside_links = false;
};

// The first folder at or above the start that holds ROUTES, TRAINS, GLOBAL or PACKS (any case).
std::optional<std::filesystem::path> find_installation_root(const std::filesystem::path& start);

std::optional<std::filesystem::path> find_child_nocase(const std::filesystem::path& directory,
                                                       std::string_view name);

VfsConfig default_vfs_config();
// The defaults changed by the root's tarvelo.ini; never fails.
VfsConfig read_vfs_config(const std::filesystem::path& root);
VfsConfig parse_vfs_config(std::string_view text);

bool parse_bool_setting(std::string_view text);
std::vector<std::string> split_folder_list(std::string_view text);

// Base packs, folders, patch packs, mods; then one rebuild. Problems go to the log (stderr).
void mount_installation(Vfs& vfs, const std::filesystem::path& root, const VfsConfig& config);

}  // namespace tarvelo::core
