#pragma once
// The ACE tool's PNG reader (every colour type and depth, palette transparency, Adam7) and its
// writer (8-bit RGBA, one filter chosen per row).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::tools {

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA8, rows top to bottom
  bool ok = false;
  std::string error;
};

struct PngPass {
  std::int32_t x0, y0, dx, dy;
};

PngImage decode_png(const std::uint8_t* data, std::size_t size);
inline PngImage decode_png(const std::vector<std::uint8_t>& bytes) {
  return decode_png(bytes.data(), bytes.size());
}
PngImage load_png(const std::filesystem::path& path);

// An empty result when the size does not match the pixels or compression fails.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint8_t>& pixels);

void append_png_chunk(std::vector<std::uint8_t>& out, const char type[4],
                      const std::vector<std::uint8_t>& data);

}  // namespace tarvelo::tools
