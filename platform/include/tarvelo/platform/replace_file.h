#pragma once
// A settings file written whole beside itself, flushed to the disk, then renamed over the old one:
// a reader, or the next start after a kill, sees the old file or the new one, never a part.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo::platform {

// False when the new file could not be written, with the system's reason in `error` when given;
// the old one is then left as it was.
bool replace_file(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

}  // namespace tarvelo::platform
