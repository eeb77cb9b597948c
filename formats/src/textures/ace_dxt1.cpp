/*
 * Unpacks DXT1 texture levels to RGBA8 or copies their blocks unchanged. Both level functions
 * first call level_blocks, which checks the stored byte count and the range in the body, so their
 * loops read blocks without further checks. decode_dxt1_block handles one 4 by 4 block, and
 * decode_dxt1_level puts it in place and cuts it at the image edge. The has_mask flag must be the
 * same for both paths, since it decides whether index 3 can be transparent.
 */
#include "ace_internal.h"

namespace tarvelo::formats {
namespace {

void expand565(std::uint16_t c, unsigned rgb[3]) {
  const unsigned r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  // Copying the top bits into the low ones stretches each channel to the full 0 to 255: 31 gives
  // 248 | 7 = 255, where a plain shift would stop at 248.
  rgb[0] = (r << 3) | (r >> 2);
  rgb[1] = (g << 2) | (g >> 4);
  rgb[2] = (b << 3) | (b >> 2);
}

// Checks the byte count and the blocks of a level; gives the offset of the first block.
std::optional<std::uint64_t> level_blocks(const AceBody& body, std::uint64_t offset, std::uint32_t width,
                                          std::uint32_t height, std::uint64_t& block_bytes) {
  // A partial block still takes 8 bytes: 5 by 5 pixels need 2 * 2 blocks, so 32 bytes. Widening
  // before the + 3 avoids a 32-bit wrap.
  block_bytes = ((std::uint64_t(width) + 3) / 4) * ((std::uint64_t(height) + 3) / 4) * 8;
  if (!body.holds(offset, 4)) return std::nullopt;
  // A larger stored count is accepted; only the bytes that the dimensions call for must be
  // present.
  if (body.u32(std::size_t(offset)) < block_bytes) return std::nullopt;
  if (!body.holds(offset + 4, block_bytes)) return std::nullopt;
  return offset + 4;
}

}  // namespace

void decode_dxt1_block(const std::uint8_t block[8], bool has_mask, std::uint8_t out[64]) {
  const std::uint16_t c0 = core::load_le16(block), c1 = core::load_le16(block + 2);
  unsigned palette[4][4];
  expand565(c0, palette[0]);
  expand565(c1, palette[1]);
  palette[0][3] = palette[1][3] = 255;
  for (int k = 0; k < 3; ++k) {
    // The order of the two colours selects the mode. With c0 = 0xF800 and c1 = 0x001F, entry 2 is
    // (170, 0, 85) and entry 3 is (85, 0, 170). Equal colours take the other branch, with a
    // midpoint and black.
    if (c0 > c1) {
      palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
      palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
    } else {
      palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
      palette[3][k] = 0;
    }
  }
  palette[2][3] = 255;
  palette[3][3] = (c0 > c1 || !has_mask) ? 255 : 0;
  const std::uint32_t indices = core::load_le32(block + 4);
  for (int p = 0; p < 16; ++p) {
    // Each pixel has two bits, lowest bits first, row by row through the block.
    const unsigned* entry = palette[(indices >> (2 * p)) & 3];
    for (int k = 0; k < 4; ++k) out[p * 4 + k] = std::uint8_t(entry[k]);
  }
}

std::optional<AceBytes> decode_dxt1_level(const AceBody& body, std::uint64_t offset, std::uint32_t width,
                                          std::uint32_t height, bool has_mask) {
  std::uint64_t block_bytes = 0;
  const auto first = level_blocks(body, offset, width, height, block_bytes);
  if (!first) return std::nullopt;
  // Allocated only after the range check, so the buffer is at most eight times the size of the
  // blocks present.
  AceBytes pixels(std::size_t(width) * height * 4);
  const std::uint8_t* block = body.data + *first;
  std::uint8_t decoded[64];
  for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx, block += 8) {
      decode_dxt1_block(block, has_mask, decoded);
      for (std::uint32_t py = 0; py < 4; ++py) {
        const std::uint32_t y = by * 4 + py;
        if (y >= height) break;
        for (std::uint32_t px = 0; px < 4; ++px) {
          const std::uint32_t x = bx * 4 + px;
          // At width 6 the second block supplies only columns 4 and 5; the rest of it is padding.
          if (x >= width) break;
          std::uint8_t* dst = &pixels[(std::size_t(y) * width + x) * 4];
          const std::uint8_t* src = &decoded[(py * 4 + px) * 4];
          for (int k = 0; k < 4; ++k) dst[k] = src[k];
        }
      }
    }
  }
  return pixels;
}

std::optional<AceBytes> copy_dxt1_level(const AceBody& body, std::uint64_t offset, std::uint32_t size,
                                        bool has_mask) {
  std::uint64_t block_bytes = 0;
  const auto first = level_blocks(body, offset, size, size, block_bytes);
  if (!first) return std::nullopt;
  const std::uint8_t* begin = body.data + *first;
  if (!has_mask) {
    // A three-colour block showing index 3 is opaque black in the RGBA8 decode but transparent on the GPU.
    for (std::uint64_t i = 0; i < block_bytes; i += 8) {
      const std::uint8_t* b = begin + i;
      // Four-colour blocks have an opaque entry 3 in both renderings, so they need no index scan.
      if (core::load_le16(b) > core::load_le16(b + 2)) continue;
      // Bytes 4 to 7 hold four indices each; 0x0C, for example, has index 3 at s = 2.
      for (int k = 4; k < 8; ++k) {
        const std::uint8_t v = b[k];
        for (int s = 0; s < 8; s += 2)
          if (((v >> s) & 3) == 3) return std::nullopt;
      }
    }
  }
  return AceBytes(begin, begin + block_bytes);
}

}  // namespace tarvelo::formats
