#pragma once
// The demo installation, generated once per test program into the build tree and mounted.

#include "tarvelo/core/vfs.h"

#include <filesystem>
#include <memory>

namespace tarvelo::demo::testing {

// Runs the generator on first use; later calls return the same folder.
const std::filesystem::path& demo_root();
// A fresh content file system over the demo root.
std::unique_ptr<core::Vfs> mount_demo_root();
core::VirtualPath vpath(std::string_view text);

}  // namespace tarvelo::demo::testing
