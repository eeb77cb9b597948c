#pragma once
// What an update moved aside, deleted on a later start.

#include <filesystem>

namespace tarvelo::update {

// Deletes the files the list names and the list once they are all gone; no result, no error.
void remove_old_files(const std::filesystem::path& list);

}  // namespace tarvelo::update
