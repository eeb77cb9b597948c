#pragma once
// Writes RGBA8 images as ACE textures (DXT1, RGB, RGB with mask, RGBA), with optional mip levels and
// zlib compression, in the layout the ACE reader reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::tools {

enum class AceFormat : std::uint32_t { dxt1 = 0, rgb = 1, rgb_mask = 2, rgba = 3 };

struct AceWriteOptions {
  AceFormat format = AceFormat::dxt1;
  bool mipmaps = true;
  bool zlib = true;
  unsigned threads = 0;  // DXT1 encoding threads, 0: one per core; the bytes do not depend on it
};

struct AceWriteResult {
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::vector<std::string> warnings;
};

enum class AceChannel : std::uint8_t { mask = 2, red = 3, green = 4, blue = 5, alpha = 6 };

AceWriteResult write_ace(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                         const AceWriteOptions& options);

// Appends one level's rows (one plane per channel) to the body; with `row_offsets`, records where each
// row begins.
void write_ace_rows(std::vector<std::uint8_t>& body, const std::vector<std::uint8_t>& pixels,
                    std::uint32_t width, std::uint32_t height, const std::vector<AceChannel>& channels,
                    std::vector<std::uint32_t>* row_offsets);

}  // namespace tarvelo::tools
