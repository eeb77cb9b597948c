#pragma once
// What an update moved aside, deleted on a later start.

#include <filesystem>

namespace tarvelo::update {

// Deletes what earlier installs moved aside and keeps the lines of what is still there; lines that
// name anything but a moved-aside file are kept and their files left alone.
void remove_old_files(const std::filesystem::path& list_path);

}  // namespace tarvelo::update
