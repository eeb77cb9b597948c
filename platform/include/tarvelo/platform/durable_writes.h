#pragma once
// Writes that outlast a crash or a kill: every byte handed to the file, and the folder that holds
// a renamed file flushed to the disk, so that the rename itself is kept.

#include <filesystem>
#include <string_view>

namespace tarvelo::platform {

// False when the file took less than all of `bytes` (an interrupted write is retried).
bool write_all(int fd, std::string_view bytes);
// The folder's entries (a rename, a new or removed file in it) on the disk; nothing when it cannot
// be opened.
void sync_folder(const std::filesystem::path& folder);

}  // namespace tarvelo::platform
