#pragma once
// The routes that tools/make_route_fixtures.py writes, made in a content folder of the test's own.

#include "content_folder.h"

#include <tarvelo/test_support/shell.h>
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::renderer::testing {

// kind: drive, mesh, draw, ridge, water, waves or bench (see the script).
inline void write_route_fixture(const ContentFolder& folder, const std::string& kind) {
  const std::string script = test_support::source_dir() + "/renderer/tests/tools/make_route_fixtures.py";
  ASSERT_EQ(test_support::run("python3 " + test_support::quote(script) + " " + kind + " " +
                              test_support::quote(folder.root())),
            0);
}

}  // namespace tarvelo::renderer::testing
