#pragma once
// Saves that never lose the earlier file: the bytes go to a file beside it, which replaces it
// only once it was written whole.

#include <filesystem>
#include <string>

namespace tarvelo::viewer {

// False when the bytes could not be written whole (a full disk, a folder in the way); the old
// file is then as it was and nothing is left beside it.
bool replace_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace tarvelo::viewer
