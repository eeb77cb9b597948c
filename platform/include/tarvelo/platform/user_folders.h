#pragma once
// The per-user folders of the XDG base directories.

#include <filesystem>

namespace tarvelo::platform {

// XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty when neither is known.
std::filesystem::path user_data_folder();

}  // namespace tarvelo::platform
