#pragma once
// The helpers of the RTS folder scan.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::game {

// True when the folder joined with "ROUTES" is a directory; false for an empty folder.
bool has_routes_folder(const std::filesystem::path& folder);
// The first index whose name equals the saved one in ASCII lower case; -1 when none or no name.
std::int32_t index_of_name(const std::vector<std::string>& names, const std::optional<std::string>& saved);
// The stems of the folder's ".situation" files, in byte order; empty when there is no folder.
std::vector<std::string> list_situation_files(const std::filesystem::path& folder);
// The folder itself, then up to five parents, of each start in turn: the first that holds ROUTES.
std::filesystem::path search_rts_folder(const std::vector<std::filesystem::path>& starts);

}  // namespace tarvelo::game
