#pragma once
// The renderer tests' fixture routes (renderer/tests/tools/make_route_fixtures.py) written once
// into a temporary folder for a benchmark, and a content file system over it.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_scratch.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/paths.h"

namespace tarvelo::bench {

inline std::shared_ptr<core::Vfs> route_fixture(const std::string& kind) {
  const std::string templ = scratch_folder("tarvelo-bench-route").string();
  const std::string command = "python3 '" + test_support::source_dir() +
                              "/renderer/tests/tools/make_route_fixtures.py' " + kind + " '" + templ + "'";
  if (std::system(command.c_str()) != 0) std::abort();
  auto vfs = std::make_shared<core::Vfs>();
  vfs->mount_folder(templ, core::MountOptions{});
  vfs->rebuild_index();
  return vfs;
}

}  // namespace tarvelo::bench
