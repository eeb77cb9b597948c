/*
 * Tests the PNG reader and writer in two ways: against ImageMagick, on files it makes or reads
 * back, and on files put together here byte by byte. For the latter, deflate() packs raw rows,
 * ihdr() builds the header and assemble() joins the chunks behind the signature, while chunks_of()
 * takes a file apart again. A raw row starts with its filter byte, so it is one byte longer than
 * its samples. The ImageMagick tests need convert, compare and identify on the machine.
 */
#include "tarvelo/ace_tool/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "textures/ace_test_support.h"

using namespace tarvelo::tools;
using ace_test::quote;
using ace_test::run;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
         b[at + 3];
}

struct Chunk {
  std::string type;
  Bytes data;
};

// Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, n bytes of data
// and a 4-byte CRC, so it takes 12 + n bytes. The length is used as it stands, so the input has to
// be a well-formed PNG.
std::vector<Chunk> chunks_of(const Bytes& png) {
  std::vector<Chunk> out;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t n = be32(png, at);
    out.push_back({std::string(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8)),
                   Bytes(png.begin() + std::ptrdiff_t(at + 8), png.begin() + std::ptrdiff_t(at + 8 + n))});
    at += 12 + n;
  }
  return out;
}

// Adds no chunk of its own and checks no order, so a test can leave out IHDR, PLTE or IEND to see
// how the decoder takes it.
Bytes assemble(const std::vector<Chunk>& chunks) {
  Bytes out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Chunk& c : chunks) append_png_chunk(out, c.type.c_str(), c.data);
  return out;
}

// Gives the 13 bytes of an IHDR: big-endian width and height, depth, colour type, the compression
// and filter methods, both 0, and the interlace method.
Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour,
           std::uint8_t interlace = 0) {
  Bytes b;
  for (std::uint32_t v : {w, h})
    for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
  b.insert(b.end(), {depth, colour, 0, 0, interlace});
  return b;
}

Bytes deflate(const Bytes& raw) {
  // n goes in as the room available and comes back as the length used, hence the resize.
  uLongf n = compressBound(uLong(raw.size()));
  Bytes z(n);
  compress2(z.data(), &n, raw.data(), uLong(raw.size()), 9);
  z.resize(n);
  return z;
}

}  // namespace

TEST(PngCodec, ReadsImageMagickPngsAsImageMagickDoes) {
  ace_test::TempDir dir;
  const char* variants[][2] = {
      {"rose:", "PNG32:"},                                                 // 8-bit RGBA
      {"rose: -alpha set -channel A -fx 'i/w' -depth 16", "PNG64:"},       // 16-bit RGBA
      {"rose: -depth 16", "PNG48:"},                                       // 16-bit RGB
      {"rose: -colors 40", "PNG8:"},                                       // palette
      {"logo: -resize 50x50 -transparent white -colors 16", "PNG8:"},      // palette with tRNS
      {"rose: -colorspace gray", "PNG:"},                                  // 8-bit grey
      {"rose: -colorspace gray -depth 16", "PNG:"},                        // 16-bit grey
      {"rose: -monochrome", "PNG:"},                                       // 1-bit grey
      {"rose: -colorspace gray -alpha set -channel A -fx 'j/h'", "PNG:"},  // grey with alpha
      {"rose: -interlace PNG", "PNG24:"},                                  // Adam7 RGB
      {"logo: -resize 33x17! -colors 8 -interlace PNG", "PNG8:"},          // Adam7 palette, odd size
      {"rose: -crop 1x1+10+10 -interlace PNG", "PNG24:"},                  // Adam7 1x1
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(std::string(v[0]) + " " + v[1]);
    const auto file = dir / "in.png";
    // +repage clears the virtual canvas that -crop leaves behind, so the PNG carries no page
    // offset.
    ASSERT_EQ(run(std::string("convert ") + v[0] + " +repage " + v[1] + quote(file)), 0);
    const PngImage img = load_png(file);
    ASSERT_TRUE(img.ok) << img.error;
    const Bytes expected = ace_test::magick_rgba(file, dir.path);
    ASSERT_EQ(img.pixels.size(), expected.size());
    // Of a 16-bit sample the codec keeps the high byte, where ImageMagick rounds: at most 1 apart.
    const int tolerance = std::string(v[0]).find("depth 16") != std::string::npos ? 1 : 0;
    // Holds the largest difference of a single sample. For example, 0x12FF is kept as 0x12 but
    // rounds to 0x13, which the tolerance of 1 lets pass.
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
      worst = std::max(worst, std::abs(int(img.pixels[i]) - int(expected[i])));
    EXPECT_LE(worst, tolerance);
  }
}

TEST(PngCodec, WrittenPngsAreReadIdenticallyByImageMagick) {
  ace_test::TempDir dir;
  const auto ref = dir / "ref.png";
  ASSERT_EQ(run("convert logo: -resize 97x61! -alpha set -channel A -fx '(i+j)/(w+h)' PNG32:" + quote(ref)),
            0);
  // The reference passes through load_png first, so the written file matches it only if reader and
  // writer both keep the pixels.
  const PngImage src = load_png(ref);
  ASSERT_TRUE(src.ok) << src.error;
  const Bytes png = encode_png(src.width, src.height, src.pixels);
  ASSERT_FALSE(png.empty());
  const auto ours = dir / "ours.png";
  ace_test::write_bytes(ours, png);

  EXPECT_EQ(tarvelo::test_support::output("identify -format '%w %h %z %[channels]' " + quote(ours)).out,
            "97 61 8 srgba");
  // AE counts the differing pixels, and compare prints the count on standard error, hence the
  // redirection. The file must then hold the single character 0.
  EXPECT_EQ(run("compare -metric AE " + quote(ref) + " " + quote(ours) + " null: 2>" + quote(dir / "ae.txt")),
            0);
  EXPECT_EQ(ace_test::read_bytes(dir / "ae.txt"), (Bytes{'0'}));
  EXPECT_EQ(ace_test::magick_rgba(ours, dir.path), src.pixels);

  std::vector<std::string> types;
  for (const Chunk& c : chunks_of(png)) types.push_back(c.type);
  // The image sits in one IDAT with no ancillary chunks; a change to either shows here.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(decode_png(png).pixels, src.pixels);
  EXPECT_TRUE(encode_png(0, 1, {}).empty());
  // A pixel count that does not fit the size gives an empty result: 2x2 needs 16 bytes.
  EXPECT_TRUE(encode_png(2, 2, Bytes(15)).empty());
}

TEST(PngCodec, HandMadeSamples) {
  // 1-bit grey with tRNS 00 01: samples 1 become white and transparent.
  const Bytes rows{0, 0b10100000};
  PngImage g = decode_png(
      assemble({{"IHDR", ihdr(3, 1, 1, 0)}, {"tRNS", {0, 1}}, {"IDAT", deflate(rows)}, {"IEND", {}}}));
  ASSERT_TRUE(g.ok) << g.error;
  EXPECT_EQ(g.pixels, (Bytes{255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0}));
  // A palette index past the palette is opaque black; no IEND is needed.
  PngImage pal =
      decode_png(assemble({{"IHDR", ihdr(2, 1, 8, 3)}, {"PLTE", {9, 8, 7}}, {"IDAT", deflate({0, 0, 5})}}));
  ASSERT_TRUE(pal.ok) << pal.error;
  // Index 0 finds the one palette entry, index 5 finds none.
  EXPECT_EQ(pal.pixels, (Bytes{9, 8, 7, 255, 0, 0, 0, 255}));
  // More image data than the rows need is ignored.
  Bytes extra{0, 1, 2, 3, 4, 5, 6, 7};
  // One RGBA pixel needs five bytes, the filter 0 and then 1 2 3 4, so 5 6 7 are left over.
  PngImage ex = decode_png(assemble({{"IHDR", ihdr(1, 1, 8, 6)}, {"IDAT", deflate(extra)}}));
  ASSERT_TRUE(ex.ok) << ex.error;
  EXPECT_EQ(ex.pixels, (Bytes{1, 2, 3, 4}));
  // 16384 x 16384 passes the size check (and then fails on its missing data, without a 1 GiB buffer).
  EXPECT_EQ(decode_png(assemble({{"IHDR", ihdr(16384, 16384, 8, 6)}, {"IDAT", deflate({0})}})).error,
            "the PNG's pixels are damaged or short");
}

TEST(PngCodec, DamagedFilesGiveClearErrors) {
  // The second row uses filter 1, which adds the pixel to the left: its two pixels decode to 1 1 1
  // and 2 2 2.
  const Bytes good = assemble({{"IHDR", ihdr(2, 2, 8, 2)},
                               {"IDAT", deflate({0, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1})},
                               {"IEND", {}}});
  ASSERT_TRUE(decode_png(good).ok) << decode_png(good).error;
  // IEND takes 12 bytes, so dropping 20 also removes the IDAT's CRC and the last 4 bytes of its
  // data, and the chunk's length then runs past the end.
  Bytes cut(good.begin(), good.end() - 20);
  const Bytes idat = deflate({0, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1});
  // Error texts are compared whole. Some files break more than one rule, which fixes the order of
  // the checks: the palette file has no IDAT either, yet the missing PLTE must be the error
  // reported.
  struct Case {
    Bytes file;
    const char* error;
  } cases[] = {
      {Bytes{0x89, 'P', 'N'}, "not a PNG file"},
      {cut, "a truncated PNG chunk"},
      {assemble({{"IHDR", Bytes(12, 1)}}), "a short IHDR"},
      {assemble({{"IDAT", idat}}), "PNG size missing or beyond 16384"},
      {assemble({{"IHDR", ihdr(16385, 1, 8, 2)}}), "PNG size missing or beyond 16384"},
      {assemble({{"IHDR", ihdr(2, 2, 8, 5)}}), "an unknown PNG colour type 5"},
      {assemble({{"IHDR", ihdr(2, 2, 3, 2)}}), "an unknown PNG bit depth"},
      {assemble({{"IHDR", ihdr(2, 2, 8, 3)}}), "a palette PNG without PLTE"},
      {assemble({{"IHDR", ihdr(2, 2, 8, 2)}, {"IDAT", Bytes(idat.begin(), idat.end() - 6)}}),
       "the PNG's pixels are damaged or short"},
      {assemble({{"IHDR", ihdr(2, 2, 8, 2)}, {"IDAT", deflate({0, 1, 2, 3, 4, 5, 6})}}),
       "the PNG's pixels are damaged or short"},
      {assemble({{"IHDR", ihdr(2, 2, 8, 2)}, {"IDAT", deflate({5, 1, 2, 3, 4, 5, 6, 0, 1, 1, 1, 1, 1, 1})}}),
       "an unknown PNG row filter"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_png(c.file).error, c.error);
  // CRCs are not checked: a damaged one in the IHDR, the tRNS and the IDAT leaves the image
  // whole, its transparency too.
  const Bytes grey_rows{0, 7, 9};
  Bytes damaged = assemble({{"IHDR", ihdr(2, 1, 8, 0)},
                            {"tRNS", {0, 9}},
                            {"IDAT", deflate(grey_rows)},
                            {"tEXt", {'a', 0, 'b'}},
                            {"IEND", {}}});
  std::size_t at = 8;
  // chunks_of has copied the chunks before the first byte changes, so the damage cannot upset the
  // walk. at moves over length, type and data to the CRC, then over its 4 bytes to the next chunk.
  for (const Chunk& c : chunks_of(damaged)) {
    at += 8 + c.data.size();
    damaged[at] ^= 0x5A;  // the first byte of the chunk's CRC
    at += 4;
  }
  const PngImage crc = decode_png(damaged);
  ASSERT_TRUE(crc.ok) << crc.error;
  EXPECT_EQ(crc.pixels, (Bytes{7, 7, 7, 255, 9, 9, 9, 0}));
  EXPECT_EQ(load_png("/nonexistent/p.png").error, "cannot open /nonexistent/p.png");

  // Every cut and every flipped byte of a real file is handled without reading past the end.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const PngImage r = decode_png(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
    // A cut file may still decode, since IEND is not needed, but then it must have the full 2 * 2
    // * 4 = 16 bytes.
    EXPECT_FALSE(r.ok && r.pixels.size() != 16);
    Bytes flipped = good;
    flipped[n] ^= 0xFF;
    const PngImage f = decode_png(flipped);
    // A flipped byte may do no harm, in a CRC for instance. What must hold is that a result is
    // either ok or has an error text, not both and not neither.
    EXPECT_NE(f.ok, !f.error.empty());
  }
}
