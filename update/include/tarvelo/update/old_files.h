#pragma once
// What an update moved aside, deleted on a later start.

#include <filesystem>

namespace tarvelo::update {

// Rolls back an install that was killed during its swap, or finishes one killed after it (see the
// install's journal); then deletes what earlier installs moved aside and keeps the lines of what is still
// there; lines that name anything but a moved-aside file are kept and their files left alone.
void remove_old_files(const std::filesystem::path& list_path);

}  // namespace tarvelo::update
