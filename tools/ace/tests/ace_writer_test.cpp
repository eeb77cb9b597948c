/*
 * Checks write_ace from three sides: fixed byte offsets in small files, a trip back through
 * decode_ace, and single DXT1 blocks compared with encode_dxt1_block. Pictures are tightly packed
 * RGBA rows and mostly go through write(), which fills in the options; the thread test calls
 * write_ace directly because it also sets the thread count. Offsets stored in an ACE count from
 * byte 16, after the signature, so the tests add 16 to turn one into an index.
 */
#include "tarvelo/ace_tool/ace_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tarvelo/ace_tool/dxt1_encoder.h"
#include "tarvelo/formats/textures/ace_reader.h"

using namespace tarvelo::formats;
using namespace tarvelo::tools;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds the value low byte first, so it reads little-endian fields at unaligned places on
// whatever host. The caller must keep at + 3 inside the buffer.
std::uint32_t u32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A test picture with gradients and, optionally, a pattern of alpha values.
Bytes picture(std::uint32_t w, std::uint32_t h, bool alpha) {
  Bytes p(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* q = &p[(std::size_t(y) * w + x) * 4];
      // The max keeps a picture one pixel wide from dividing by zero. At width 32 red runs from 0
      // to 31 * 255 / 31 = 255.
      q[0] = std::uint8_t(x * 255 / std::max(1u, w - 1));
      q[1] = std::uint8_t(y * 255 / std::max(1u, h - 1));
      q[2] = std::uint8_t((x * 7 + y * 13) & 0xFF);
      // Alpha grows by 37 per diagonal and wraps at 256, so both sides of the 128 threshold lie
      // close together: x + y = 3 gives 111, 4 gives 148, and 7 gives 259, stored as 3.
      q[3] = alpha ? std::uint8_t((x + y) * 37) : 255;
    }
  return p;
}

AceWriteResult write(std::uint32_t w, std::uint32_t h, const Bytes& p, AceFormat f, bool mips = false,
                     bool zlib = false) {
  return write_ace(w, h, p, {f, mips, zlib});
}

}  // namespace

TEST(AceWriter, ExactLayouts) {
  const AceWriteResult one = write(1, 1, {1, 2, 3, 4}, AceFormat::rgb);
  ASSERT_TRUE(one.error.empty());
  // Signature, header, three 16-byte channel entries, one row offset and one pixel in three 1-byte
  // planes: 223 bytes.
  ASSERT_EQ(one.bytes.size(), 16u + 152 + 48 + 4 + 3);
  EXPECT_EQ(std::memcmp(one.bytes.data(), "SIMISA@@@@@@@@@@", 16), 0);
  EXPECT_EQ(u32(one.bytes, 16 + 4), 0u);
  EXPECT_EQ(u32(one.bytes, 16 + 16), 0x0Eu);
  EXPECT_EQ(std::memcmp(one.bytes.data() + 16 + 28, "Tarvelo tarvelo-ace", 19), 0);
  // The single table entry points just past itself: 152 + 48 + 4 = 204.
  EXPECT_EQ(u32(one.bytes, 16 + 200), 204u);
  EXPECT_EQ(Bytes(one.bytes.end() - 3, one.bytes.end()), (Bytes{1, 2, 3}));
  EXPECT_EQ(one.warnings, (std::vector<std::string>{"RGB: its transparency is left out"}));

  const AceWriteResult packed = write(1, 1, {1, 2, 3, 255}, AceFormat::rgb, false, true);
  EXPECT_EQ(std::memcmp(packed.bytes.data(), "SIMISA@F", 8), 0);
  // The unpacked length leaves out the 16 signature bytes: 152 + 48 + 4 + 3 = 207.
  EXPECT_EQ(u32(packed.bytes, 8), 207u);
  EXPECT_EQ(std::memcmp(packed.bytes.data() + 12, "@@@@", 4), 0);

  const AceWriteResult dxt = write(4, 4, Bytes(64, 255), AceFormat::dxt1);
  ASSERT_EQ(dxt.bytes.size(), 16u + 152 + 48 + 4 + 4 + 8);
  EXPECT_EQ(u32(dxt.bytes, 16 + 4), 0x10u);
  EXPECT_EQ(u32(dxt.bytes, 16 + 20), 3u);
  EXPECT_EQ(u32(dxt.bytes, 16 + 200), 204u);
  EXPECT_EQ(u32(dxt.bytes, 16 + 204), 8u);

  Bytes holed(64, 255);
  holed[3] = 0;
  // One transparent pixel is enough to raise the DXT1 channel count from 3 to 4.
  EXPECT_EQ(u32(write(4, 4, holed, AceFormat::dxt1).bytes, 16 + 20), 4u);
  const AceWriteResult rgba = write(4, 4, Bytes(64, 255), AceFormat::rgba);
  EXPECT_EQ(u32(rgba.bytes, 16 + 20), 5u);
  EXPECT_EQ(u32(rgba.bytes, 16 + 152 + 48 + 8), 2u);  // mask, 1 bit
  EXPECT_EQ(u32(rgba.bytes, 16 + 152 + 48), 1u);
  EXPECT_EQ(u32(rgba.bytes, 16 + 152 + 64 + 8), 6u);  // alpha

  EXPECT_EQ(write(16385, 1, Bytes(16385 * 4), AceFormat::rgb).error,
            "the image's size is not 1..16384 or its pixels do not match it");
  EXPECT_TRUE(write(16384, 1, Bytes(16384 * 4), AceFormat::rgb).error.empty());
  // 2x2 RGBA needs 16 bytes, so 15 are refused.
  EXPECT_FALSE(write(2, 2, Bytes(15), AceFormat::rgb).error.empty());
}

TEST(AceWriter, MipLevels) {
  // DXT1 256x256: nine levels; 2x2 and 1x1 as rows right after the last block level.
  const AceWriteResult big = write(256, 256, picture(256, 256, false), AceFormat::dxt1, true);
  ASSERT_TRUE(big.error.empty());
  EXPECT_EQ(u32(big.bytes, 16 + 4), 0x15u);
  const std::size_t table = 16 + 152 + 48;
  // DXT1 has one table entry per level; entries 7 and 8 are 2x2 and 1x1, the levels smaller than a
  // block.
  const std::uint32_t level7 = u32(big.bytes, table + 4 * 7), level8 = u32(big.bytes, table + 4 * 8);
  EXPECT_EQ(level8 - level7, 2u * 2 * 3);  // two rows of three 2-byte planes, no size word
  EXPECT_EQ(big.bytes.size() - 16 - level8, 3u);
  const AceDecodeResult back = decode_ace(big.bytes);
  ASSERT_TRUE(back.image) << back.error;
  EXPECT_TRUE(back.image->mips_from_file);
  EXPECT_EQ(back.image->dxt1_levels.size(), 7u);  // 256 .. 4

  // RGB 256x64 stops at 4x1: rows 64+32+16+8+4+2+1.
  const AceWriteResult wide = write(256, 64, picture(256, 64, false), AceFormat::rgb, true);
  const std::uint32_t first_row = u32(wide.bytes, 16 + 152 + 48);
  // RGB has one table entry per row instead: 127 rows take 508 bytes of table, which puts the
  // first row at 708.
  EXPECT_EQ(first_row, 152u + 48 + 4 * 127);
  EXPECT_EQ(wide.bytes.size() - 16 - first_row,
            3u * (256 * 64 + 128 * 32 + 64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 * 1));

  const AceWriteResult odd = write(100, 60, picture(100, 60, false), AceFormat::dxt1, true);
  EXPECT_EQ(odd.warnings, (std::vector<std::string>{"not a power of two: no mipmaps (RTS builds its own)"}));
  EXPECT_EQ(u32(odd.bytes, 16 + 4), 0x10u);
  // 1x1 counts as a power of two, so the flags show mipmaps although there is just one level.
  EXPECT_EQ(u32(write(1, 1, {1, 1, 1, 255}, AceFormat::rgb, true).bytes, 16 + 4), 0x05u);
}

TEST(AceWriter, ReaderReadsEveryFormatBack) {
  const Bytes src = picture(32, 32, true);
  for (AceFormat f : {AceFormat::rgb, AceFormat::rgb_mask, AceFormat::rgba, AceFormat::dxt1}) {
    for (bool zlib : {false, true}) {
      SCOPED_TRACE(int(f) * 2 + zlib);
      const AceWriteResult w = write(32, 32, src, f, true, zlib);
      ASSERT_TRUE(w.error.empty());
      const AceDecodeResult r = decode_ace(w.bytes);
      ASSERT_TRUE(r.image) << r.error;
      ASSERT_EQ(r.image->pixels.size(), src.size());
      EXPECT_TRUE(r.image->mips_from_file);
      for (std::size_t i = 0; i < src.size(); ++i) {
        const bool alpha = i % 4 == 3;
        int want = src[i];
        if (alpha && f == AceFormat::rgb) want = 255;
        if (alpha && (f == AceFormat::rgb_mask || f == AceFormat::dxt1)) want = src[i] >= 128 ? 255 : 0;
        if (f == AceFormat::dxt1 && !alpha) {
          // Pixels start at multiples of 4, so i | 3 is the alpha byte of the same pixel. Colour
          // under a transparent pixel is not compared, since the transparent DXT1 index stores
          // none.
          if (src[i | 3] >= 128) {
            EXPECT_NEAR(int(r.image->pixels[i]), want, 48) << i;
          }
        } else {
          ASSERT_EQ(int(r.image->pixels[i]), want) << i;
        }
      }
    }
  }
}

TEST(AceWriter, Dxt1BytesDoNotDependOnThreads) {
  struct Case {
    std::uint32_t w, h;
    bool alpha, mips;
  };
  // 203x150 leaves partial blocks at the right and bottom edges, and 64x8 has two block rows,
  // fewer than most of the thread counts tried.
  for (const Case& c : {Case{512, 512, false, true}, Case{203, 150, true, false}, Case{64, 8, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const Bytes src = picture(c.w, c.h, c.alpha);
    const AceWriteResult one = write_ace(c.w, c.h, src, {AceFormat::dxt1, c.mips, false, 1});
    ASSERT_TRUE(one.error.empty()) << one.error;
    for (unsigned threads : {2u, 3u, 8u, 0u})
      EXPECT_EQ(write_ace(c.w, c.h, src, {AceFormat::dxt1, c.mips, false, threads}).bytes, one.bytes)
          << threads;

    // Every block of the top level, edge blocks included, is the encoder's block of those pixels.
    const std::size_t channels = c.alpha ? 4 : 3, table = 16 + 152 + 16 * channels;
    // Skips the signature and the 4-byte size word that stands before the blocks.
    const std::size_t blocks = 16 + u32(one.bytes, table) + 4;
    // Rounds up to whole blocks: 203 pixels give (203 + 3) / 4 = 51 and 150 give 38.
    const std::uint32_t bw = (c.w + 3) / 4, bh = (c.h + 3) / 4;
    ASSERT_EQ(u32(one.bytes, blocks - 4), bw * bh * 8);
    for (std::uint32_t by = 0; by < bh; ++by)
      for (std::uint32_t bx = 0; bx < bw; ++bx) {
        std::uint8_t block[64];
        for (std::uint32_t i = 0; i < 16; ++i) {
          // Past an edge the last column or row is repeated: block 50 of a 203-wide picture covers
          // x = 200..203, and 203 becomes 202.
          const std::uint32_t x = std::min(bx * 4 + i % 4, c.w - 1), y = std::min(by * 4 + i / 4, c.h - 1);
          std::memcpy(block + 4 * i, &src[(std::size_t(y) * c.w + x) * 4], 4);
        }
        std::uint64_t got = 0;
        // The raw copy matches the encoder's integer on a little-endian host.
        std::memcpy(&got, &one.bytes[blocks + (std::size_t(by) * bw + bx) * 8], 8);
        ASSERT_EQ(got, encode_dxt1_block(block, c.alpha)) << bx << "," << by;
      }
  }
}
