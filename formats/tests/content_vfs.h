#pragma once
// The hand-written content folder of the format tests, mounted as a content file system.

#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/paths.h"

#include <string>

namespace tarvelo::formats::testing {

inline void mount_test_content(core::Vfs& vfs) {
  vfs.mount_folder(test_support::test_data() + "/content", core::MountOptions{});
  vfs.rebuild_index();
}

}  // namespace tarvelo::formats::testing
