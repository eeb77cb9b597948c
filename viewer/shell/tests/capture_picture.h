#pragma once
// The picture a capture run wrote, as the window tests read it: a binary PPM of 8 bits a channel.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvelo::viewer::testing {

struct CapturePicture {
  int width = 0, height = 0;
  std::vector<unsigned char> px;  // RGB, rows from the top
  bool empty() const { return px.empty(); }
  std::size_t pixels() const { return px.size() / 3; }
  const unsigned char* at(int x, int y) const {
    return px.data() + 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
  }
};

// Empty when the file is no such picture, or not `width` x `height` where those are given.
inline CapturePicture read_capture_picture(const std::filesystem::path& ppm, int width = 0, int height = 0) {
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  CapturePicture p;
  int most = 0;
  in >> magic >> p.width >> p.height >> most;
  in.get();
  if (!in || magic != "P6" || p.width <= 0 || p.height <= 0 || most != 255) return {};
  if ((width != 0 && p.width != width) || (height != 0 && p.height != height)) return {};
  p.px.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
  in.read(reinterpret_cast<char*>(p.px.data()), std::streamsize(p.px.size()));
  if (!in) return {};
  return p;
}

}  // namespace tarvelo::viewer::testing
