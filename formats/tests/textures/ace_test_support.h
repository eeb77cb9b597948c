/*
 * Runs command-line tools and moves their files in and out of memory for tests. A TempDir should
 * outlive the files made in it, since its destructor deletes the folder with everything inside.
 */
#pragma once
// Small helpers for tests that run real tools (ImageMagick, python) in a private temporary folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <tarvelo/test_support/shell.h>

namespace ace_test {

// mkdtemp replaces the six X characters in place, so it needs the string's writable buffer. An
// empty path means that no folder was made.
inline std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvelo-ace-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

struct TempDir {
  std::filesystem::path path = make_temp_dir();
  ~TempDir() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

using tarvelo::test_support::quote;
using tarvelo::test_support::run;

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ImageMagick's own RGBA8 decode of an image file.
inline std::vector<std::uint8_t> magick_rgba(const std::filesystem::path& image,
                                             const std::filesystem::path& scratch) {
  const auto out = scratch / "magick.rgba";
  // Callers get an empty vector when convert fails, so they should check the size before
  // comparing.
  if (run("convert " + quote(image) + " -depth 8 rgba:" + quote(out) + " 2>/dev/null") != 0) return {};
  return read_bytes(out);
}

}  // namespace ace_test
