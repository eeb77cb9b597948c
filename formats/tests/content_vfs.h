#pragma once
// The hand-written content folder of the format tests, mounted as a content file system.

#include "tarvelo/core/vfs.h"

#include <string>

namespace tarvelo::formats::testing {

inline void mount_test_content(core::Vfs& vfs) {
  vfs.mount_folder(std::string(TARVELO_TEST_DATA) + "/content", core::MountOptions{});
  vfs.rebuild_index();
}

}  // namespace tarvelo::formats::testing
