#pragma once
// The sound checker: reads every sound definition and world sound file of an installation,
// decodes every sound file they use once, and prints one summary.

#include <filesystem>
#include <functional>
#include <iosfwd>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::tools {

// Depth first, in the order the content file system lists; every file goes to `file`.
void walk_folder(const core::Vfs& vfs, const core::VirtualPath& folder,
                 const std::function<void(const core::VirtualPath&)>& file);

// 0 when everything read and decoded, 1 when a script, world sound file or used sound file
// failed, or the root is no folder.
int run_sound_check(const std::filesystem::path& root, std::ostream& out);

}  // namespace tarvelo::tools
