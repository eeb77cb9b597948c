/*
 * Runs the Python coder on the first call to python_cases, keeps its output in a temporary folder
 * until the program exits, and turns files and hex text into bytes.
 */
#pragma once
// The bodies, frames, labels and texts that the independent Python coder writes.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tarvelo/net/codec.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::net::testing {

// Writes them once per test program, into a folder of its own.
inline const std::filesystem::path& python_cases() {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvelo_net_cases_" + std::to_string(::getpid()));
    Folder() {
      const auto script = std::filesystem::path(test_support::source_dir()) / "net/tests/tools/net_codec.py";
      const int rc =
          test_support::run("python3 " + test_support::quote(script) + " " + test_support::quote(path));
      // ASSERT cannot be used in a constructor, so a failed run is only recorded, and callers must
      // check that they got cases.
      EXPECT_EQ(rc, 0) << "the Python coder failed";
    }
    ~Folder() {
      // The error code overload keeps a failed removal from throwing out of the destructor.
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes from_hex(std::string_view text) {
  Bytes out;
  // The columns are split at blanks, so an empty body needs a visible sign.
  if (text == "=") return out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(std::uint8_t(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

}  // namespace tarvelo::net::testing
