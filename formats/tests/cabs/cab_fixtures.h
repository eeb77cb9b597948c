#pragma once
// The cab fixtures: a 3D cab's shape descriptor and a repaint, saved in Windows-1251 by iconv
// (tools/make_cab_fixtures.sh), with their UTF-8 sources beside them.

#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/paths.h"
#include "test_files.h"

#include <string>

namespace tarvelo::formats::testing {

inline void mount_cab_content(core::Vfs& vfs) {
  vfs.mount_folder(test_support::test_data() + "/cab", core::MountOptions{});
  vfs.rebuild_index();
}

inline std::string cab_sd_cp1251() { return read_fixture("cab/TRAINS/TRAINSET/CAB/cab.sd"); }
inline std::string cab_sd_utf8() { return read_fixture("sources/cab.sd"); }

}  // namespace tarvelo::formats::testing
