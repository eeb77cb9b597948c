/*
 * Tests encode_dxt1_block on hand-made blocks with known results, pack_rgb565 at its rounding
 * limits, the picture error against ImageMagick's DXT1, and a hash over thousands of generated
 * blocks. A block goes in as 16 RGBA pixels with a flag that says whether alpha counts, and comes
 * back as 64 bits: two 565 colours in the low half, sixteen 2-bit indices in the high half. The
 * comparison test needs ImageMagick's convert and identify on the machine.
 */
#include "tarvelo/ace_tool/dxt1_encoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarvelo/ace_tool/ace_writer.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "textures/ace_test_support.h"

using namespace tarvelo::formats;
using namespace tarvelo::tools;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Block {
  std::uint8_t px[64];
  explicit Block(std::array<std::uint8_t, 4> fill) {
    for (int i = 0; i < 16; ++i) std::copy(fill.begin(), fill.end(), px + 4 * i);
  }
  void set(int i, std::array<std::uint8_t, 4> v) { std::copy(v.begin(), v.end(), px + 4 * i); }
};

std::uint16_t colour0(std::uint64_t b) { return std::uint16_t(b); }
std::uint16_t colour1(std::uint64_t b) { return std::uint16_t(b >> 16); }
// Pixel i has its two bits at 32 + 2 * i, so pixel 5 is read from bits 42 and 43.
int index_of(std::uint64_t b, int i) { return int((b >> (32 + 2 * i)) & 3); }

// Averages over the colour samples alone, so alpha differences do not count. The loop follows a,
// so b must be at least as long, and an empty a would divide 0 by 0.
double rmse_rgb(const Bytes& a, const Bytes& b) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
    ++n;
  }
  return std::sqrt(sum / double(n));
}

}  // namespace

TEST(Dxt1Encoder, FixedBlocks) {
  Block clear({10, 20, 30, 0});
  // Both colours are 0 and the sixteen indices are 3: with colour0 not above colour1 the block has
  // three colours, and index 3 means transparent.
  EXPECT_EQ(encode_dxt1_block(clear.px, true), 0xFFFFFFFF00000000ull);
  // Without transparency the same pixels are one opaque colour.
  const std::uint64_t opaque = encode_dxt1_block(clear.px, false);
  EXPECT_EQ(colour0(opaque), pack_rgb565(10, 20, 30));
  EXPECT_EQ(colour0(opaque), colour1(opaque));
  EXPECT_EQ(opaque >> 32, 0u);
  EXPECT_EQ(encode_dxt1_block(Block({255, 255, 255, 255}).px, true), 0x00000000FFFFFFFFull);
  EXPECT_EQ(encode_dxt1_block(Block({0, 0, 0, 255}).px, true), 0u);

  Block bw({255, 255, 255, 255});
  // Black goes to pixels 0, 3, 6 and so on up to 15. White has the larger 565 value and must be
  // colour0 to select four-colour mode, which leaves index 1 for black.
  for (int i = 0; i < 16; i += 3) bw.set(i, {0, 0, 0, 255});
  const std::uint64_t b = encode_dxt1_block(bw.px, false);
  EXPECT_EQ(colour0(b), 0xFFFF);
  EXPECT_EQ(colour1(b), 0x0000);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(index_of(b, i), i % 3 == 0 ? 1 : 0);

  Block holed({200, 40, 40, 255});
  for (int i = 0; i < 16; ++i) holed.set(i, {std::uint8_t(100 + 9 * i), 40, std::uint8_t(200 - 7 * i), 255});
  holed.set(5, {0, 0, 0, 0});
  const std::uint64_t h = encode_dxt1_block(holed.px, true);
  // A hole needs the mode chosen by colour0 <= colour1. Index 3 must then stand at the hole and
  // nowhere else, or an opaque pixel would vanish.
  EXPECT_LE(colour0(h), colour1(h));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(index_of(h, i) == 3, i == 5) << i;
  // Alpha of 128 and above is opaque: four-colour mode.
  holed.set(5, {0, 0, 0, 128});
  const std::uint64_t f = encode_dxt1_block(holed.px, true);
  EXPECT_GT(colour0(f), colour1(f));
}

TEST(Dxt1Encoder, Pack565RoundsAndClamps) {
  EXPECT_EQ(pack_rgb565(255, 255, 255), 0xFFFF);
  // Each channel clamps to its own range: red to 0, green to 63, blue to 31.
  EXPECT_EQ(pack_rgb565(-20, 300, 1000), 0x07E0 | 0x1F);
  // 4.1129 x 31 / 255 = 0.5 exactly rounds away from zero; just below it rounds down.
  EXPECT_EQ(pack_rgb565(4.1129032f, 0, 0) >> 11, 1);
  EXPECT_EQ(pack_rgb565(4.0f, 0, 0) >> 11, 0);
  // Green has six bits and scales by 63: 130 * 63 / 255 = 32.1.
  EXPECT_EQ((pack_rgb565(0, 130, 0) >> 5) & 0x3F, 32);
}

TEST(Dxt1Encoder, QualityNoWorseThanImageMagick) {
  ace_test::TempDir dir;
  for (const char* source : {"rose:", "logo:"}) {
    SCOPED_TRACE(source);
    const auto png = dir / "src.png", dds = dir / "im.dds";
    ASSERT_EQ(ace_test::run(std::string("convert ") + source + " -alpha off " + ace_test::quote(png)), 0);
    ASSERT_EQ(ace_test::run("convert " + ace_test::quote(png) +
                            " -define dds:compression=dxt1 -define dds:mipmaps=0 " + ace_test::quote(dds)),
              0);
    const Bytes src = ace_test::magick_rgba(png, dir.path);
    const Bytes theirs = ace_test::magick_rgba(dds, dir.path);
    std::uint32_t w = 0, h = 0;
    {
      // magick_rgba gives bare bytes, so the size has to be asked for separately.
      const auto size = tarvelo::test_support::output("identify -format '%w %h' " + ace_test::quote(png));
      ASSERT_EQ(std::sscanf(size.out.c_str(), "%u %u", &w, &h), 2);
    }
    ASSERT_EQ(src.size(), std::size_t(w) * h * 4);
    const AceWriteResult ace = write_ace(w, h, src, {AceFormat::dxt1, false, false});
    ASSERT_TRUE(ace.error.empty());
    const AceDecodeResult ours = decode_ace(ace.bytes);
    ASSERT_TRUE(ours.image) << ours.error;
    // Both errors are measured against the same source pixels, and a tie passes.
    const double our_rmse = rmse_rgb(src, ours.image->pixels), their_rmse = rmse_rgb(src, theirs);
    std::printf("%s: RMSE ours %.3f, ImageMagick %.3f\n", source, our_rmse, their_rmse);
    EXPECT_LE(our_rmse, their_rmse);
  }
}

// The block search was sped up without changing a single output block: the blocks of a fixed set
// of gradients, noise and transparency fold to the value the straightforward search gave.
TEST(Dxt1Encoder, BlocksUnchangedBySpeedUps) {
  std::uint32_t seed = 2024;
  std::uint64_t hash = 14695981039346656037ull;
  for (int b = 0; b < 4096; ++b) {
    std::uint8_t px[64];
    // The noise range runs through 1, 2, 4 and so on to 256. With 1 the remainder is 0, which
    // leaves the plain gradient base + 3 * i, wrapped to a byte.
    const int spread = 1 << (b % 9);
    seed = seed * 1103515245u + 12345u;
    const std::uint8_t base = std::uint8_t(seed >> 24);
    for (int i = 0; i < 64; ++i) {
      // The generator takes one step per byte and one per block for base, in wrapping 32-bit
      // arithmetic. An added or dropped step would change the blocks that follow, and with them
      // the hash.
      seed = seed * 1103515245u + 12345u;
      px[i] = std::uint8_t(base + i * 3 + int(seed >> 16) % spread);
    }
    const std::uint64_t v = encode_dxt1_block(px, b % 3 == 0);
    // Takes the block low byte first. Each step multiplies after the xor, so the order of bytes
    // and blocks counts as well as their values.
    for (int k = 0; k < 8; ++k) hash = (hash ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
  }
  EXPECT_EQ(hash, 0x9cf83edd28750307ull);
}
