/*
 * Exercises the ACE texture decoder on files made in two ways and compares pixels, mip levels,
 * flags and exact error texts. Some files come from ImageMagick and a python script run as child
 * processes; the others are built byte by byte in memory. For the latter, body_header starts a
 * body, structured_rgb or raw_dxt1 adds an offset table and data, and uncompressed or compressed
 * puts the 16-byte envelope in front. Table offsets count from the start of the body, so the same
 * body can go into either envelope. The helpers check nothing, which lets tests pass them wrong
 * sizes and cut or patched bodies.
 */
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "ace_test_support.h"

using namespace tarvelo::formats;
using ace_test::quote;
using ace_test::run;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string kScript = tarvelo::test_support::source_dir() + "/formats/tests/tools/make_ace.py";

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// The low half goes first, so the eight bytes together are one little-endian number.
void put64(Bytes& b, std::uint64_t v) {
  put32(b, std::uint32_t(v));
  put32(b, std::uint32_t(v >> 32));
}
// Overwrites four bytes in place. The vector must already reach at + 4, because operator[] does
// not check or grow it; callers resize the table before they fill it.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// One channel definition. The initialisers read type first, so {2, 1} is type 2 with 1 bit, while
// body_header writes bits before type. In these tests types 3, 4 and 5 carry red, green and blue,
// 2 the 1-bit mask and 6 the 8-bit alpha.
struct Chan {
  std::uint64_t type, bits;
};

// A body header with channel definitions; offsets inside the body count from its start.
Bytes body_header(std::uint32_t options, std::uint32_t w, std::uint32_t h, std::uint32_t format,
                  const std::vector<Chan>& channels) {
  Bytes b;
  // StructuredLayouts depends on this 1 being the first byte of the body: rows with offset 0 read
  // it as a red sample.
  put32(b, 1);
  put32(b, options);
  put32(b, w);
  put32(b, h);
  put32(b, format);
  put32(b, std::uint32_t(channels.size()));
  // The six fields above fill 24 bytes; zeros pad the header to 152, where the definitions begin
  // at 16 bytes each. With three channels the offset table therefore starts at 152 + 48 = 200, a
  // sum that later tests repeat when they patch entries.
  b.resize(152, 0);
  for (const Chan& c : channels) {
    put64(b, c.bits);
    put64(b, c.type);
  }
  return b;
}

Bytes uncompressed(const Bytes& body) {
  Bytes f(16 + body.size());
  // Copies exactly the 16 visible characters; the literal's terminating zero stays out, and the
  // body begins at byte 16.
  std::memcpy(f.data(), "SIMISA@@@@@@@@@@", 16);
  std::copy(body.begin(), body.end(), f.begin() + 16);
  return f;
}

// The declared inflated size is written as given, not taken from the body, so a test can state a
// wrong one. Eight signature bytes, four size bytes and four '@' make 16 bytes before the zlib
// stream.
Bytes compressed(const Bytes& body, std::uint32_t declared) {
  Bytes f(reinterpret_cast<const std::uint8_t*>("SIMISA@F"),
          reinterpret_cast<const std::uint8_t*>("SIMISA@F") + 8);
  put32(f, declared);
  f.insert(f.end(), {'@', '@', '@', '@'});
  // compressBound gives the worst-case length; compress2 then lowers len to the length really
  // written, and just that part of z is appended. Without the cut the stream would be followed by
  // unused zero bytes.
  uLongf len = compressBound(uLong(body.size()));
  Bytes z(len);
  compress2(z.data(), &len, body.data(), uLong(body.size()), 9);
  f.insert(f.end(), z.begin(), z.begin() + std::ptrdiff_t(len));
  return f;
}

// A structured RGB image whose rows follow the table, one table entry per row of the given chain.
Bytes structured_rgb(std::uint32_t options, std::uint32_t w, std::uint32_t h,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& chain,
                     std::uint8_t value = 7) {
  const std::vector<Chan> rgb{{3, 8}, {4, 8}, {5, 8}};
  Bytes b = body_header(options, w, h, 14, rgb);
  // Table entries are counted over every level first, since the whole table stands before the
  // first row. A chain of 4x4, 2x2 and 1x1 has 4 + 2 + 1 = 7 entries, or 28 bytes.
  std::size_t rows = 0;
  for (auto& l : chain) rows += l.second;
  const std::size_t table = b.size();
  b.resize(table + 4 * rows, 0);
  std::size_t g = 0;
  for (auto& l : chain) {
    for (std::uint32_t y = 0; y < l.second; ++y, ++g) {
      // The offset must be taken before the row is appended, while the body's size is still the
      // row's start. For a lone 2x2 level the first row is at 200 + 8 = 208 and the second at 214.
      set32(b, table + 4 * g, std::uint32_t(b.size()));
      // A row is three planes of l.first bytes, one for each colour channel. They share one value,
      // so these images cannot show a mix-up of colours.
      b.insert(b.end(), 3 * l.first, value);
    }
  }
  return b;
}

// A raw DXT1 image: every level one colour, the same block repeated.
Bytes raw_dxt1(std::uint32_t options, std::uint32_t w, std::uint32_t h, int levels,
               const std::vector<Chan>& channels, const std::array<std::uint8_t, 8>& block) {
  Bytes b = body_header(options, w, h, 18, channels);
  const std::size_t table = b.size();
  b.resize(table + 4 * std::size_t(levels), 0);
  for (int i = 0; i < levels; ++i) {
    const std::uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
    // Sides are rounded up to whole 4x4 blocks of 8 bytes: 8x8 takes 2 * 2 * 8 = 32 bytes, and a
    // 2x2 or 1x1 level still takes 8.
    const std::uint32_t size = ((lw + 3) / 4) * ((lh + 3) / 4) * 8;
    // The entry points at the level's byte count, not at its first block, so the blocks start four
    // bytes after the offset.
    set32(b, table + 4 * std::size_t(i), std::uint32_t(b.size()));
    put32(b, size);
    for (std::uint32_t k = 0; k < size / 8; ++k) b.insert(b.end(), block.begin(), block.end());
  }
  return b;
}

// Gives an empty string when the decode succeeds, so an expected "" in a table of cases means that
// the file must decode.
std::string error_of(const Bytes& file) { return decode_ace(file).error; }

}  // namespace

// Needs the convert and python3 commands. ImageMagick writes a DXT1 DDS, the script puts its data
// into an ACE, and both decoders then read the same compressed data. The 70x46 case has sides that
// are not multiples of four, so its edge blocks are partly outside the image.
TEST(AceReader, ImageMagickDxt1RewrappedDecodesLikeImageMagick) {
  ace_test::TempDir dir;
  struct Case {
    const char* source;
    const char* geometry;
    const char* flags;
    bool mips;
  } cases[] = {{"rose:", "64x64!", "", false},
               {"logo:", "32x32!", "--zlib --mips", true},
               {"rose:", "70x46", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.flags);
    const auto dds = dir / "in.dds", ace = dir / "in.ace";
    ASSERT_EQ(run(std::string("convert ") + c.source + " -resize " + c.geometry +
                  " -define dds:compression=dxt1 " + (c.mips ? "" : "-define dds:mipmaps=0 ") + quote(dds)),
              0);
    ASSERT_EQ(run("python3 " + quote(kScript) + " dds " + quote(dds) + " " + quote(ace) + " " + c.flags), 0);
    // The reference is decoded from the DDS rather than from the source picture, so the loss from
    // DXT1 compression does not count as a difference.
    const Bytes expected = ace_test::magick_rgba(dds, dir.path);
    const AceDecodeResult r = decode_ace(ace_test::read_bytes(ace));
    ASSERT_TRUE(r.image) << r.error;
    // Stops here on a size mismatch because the loop below indexes both buffers by one counter. It
    // also catches a failed convert, for which magick_rgba returns an empty vector.
    ASSERT_EQ(r.image->pixels.size(), expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
      worst = std::max(worst, std::abs(int(expected[i]) - int(r.image->pixels[i])));
    // One step per byte is tolerated, as decoders may round interpolated colours differently; this
    // one truncates thirds, as Dxt1BlockPalette shows.
    EXPECT_LE(worst, 1);
    EXPECT_EQ(r.image->mips_from_file, c.mips);
    EXPECT_EQ(r.image->dxt1_levels.size(), c.mips ? 4u : 0u);  // 32, 16, 8, 4 from the file
    // The chain has to end in a single RGBA pixel in every case. With a stored chain that stops at
    // 4x4, the 2x2 and 1x1 levels must have been added by the decoder.
    EXPECT_EQ(r.image->mips.back().size(), 4u);
  }
}

TEST(AceReader, StructuredFixtureWithMaskAlphaAndChain) {
  ace_test::TempDir dir;
  const auto rgba = dir / "src.rgba";
  // Alpha grows with the column as i/w, from 0 at the left to 15/16 of full at the right, so the
  // mask case below gets values on both sides of 128.
  ASSERT_EQ(run("convert logo: -resize 16x16! -alpha set -channel A -fx 'i/w' -depth 8 rgba:" + quote(rgba)),
            0);
  const Bytes src = ace_test::read_bytes(rgba);
  ASSERT_EQ(src.size(), 16u * 16 * 4);
  {
    // 8-bit alpha, whole chain stored, compressed.
    const auto ace = dir / "a.ace";
    ASSERT_EQ(run("python3 " + quote(kScript) + " rgba " + quote(rgba) + " 16 16 " + quote(ace) +
                  " --mips --zlib --channels 3:8,4:8,5:8,6:8"),
              0);
    const AceDecodeResult r = read_ace_file(ace);
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->pixels, src);
    EXPECT_TRUE(r.image->mips_from_file);
    // Compares levels stored by the script with levels computed by the library. It holds as long
    // as both average pixels with the same rounding, so a change to build_mip_chain must be
    // matched in the script.
    EXPECT_EQ(r.image->mips, build_mip_chain(16, 16, src));
  }
  {
    // A 1-bit mask, level 0 only: alpha becomes 0 or 255 at 128.
    const auto ace = dir / "m.ace";
    ASSERT_EQ(run("python3 " + quote(kScript) + " rgba " + quote(rgba) + " 16 16 " + quote(ace) +
                  " --channels 3:8,4:8,5:8,2:1"),
              0);
    const AceDecodeResult r = read_ace_file(ace);
    ASSERT_TRUE(r.image) << r.error;
    for (std::size_t i = 0; i < src.size(); ++i) {
      const std::uint8_t want = i % 4 == 3 ? (src[i] >= 128 ? 255 : 0) : src[i];
      ASSERT_EQ(r.image->pixels[i], want) << i;
    }
    EXPECT_FALSE(r.image->mips_from_file);
    // With level 0 alone in the file, 8x8, 4x4, 2x2 and 1x1 are built, which makes four.
    EXPECT_EQ(r.image->mips.size(), 4u);
  }
}

TEST(AceReader, EnvelopeProbeAndTruncations) {
  // Fifteen bytes are one short of the 16-byte envelope. The explicit length matters, as the
  // literal also has a terminating zero that would make it 16.
  Bytes c15(reinterpret_cast<const std::uint8_t*>("SIMISA@F1234567"),
            reinterpret_cast<const std::uint8_t*>("SIMISA@F1234567") + 15);
  // An envelope of 16 bytes plus 23 of body is one byte short of the six 32-bit header fields.
  Bytes u39 = uncompressed(Bytes(23, 0));
  EXPECT_EQ(probe_ace_envelope(c15.data(), c15.size()).note, "Truncated compressed ACE envelope.");
  EXPECT_EQ(probe_ace_envelope(u39.data(), u39.size()).note, "Truncated uncompressed ACE header.");
  // The probe names the kind of truncation for the same bytes, but the decoder gives one message
  // for both of them and for foreign data.
  EXPECT_EQ(error_of(c15), "Unrecognised ACE envelope.");
  EXPECT_EQ(error_of(u39), "Unrecognised ACE envelope.");
  EXPECT_EQ(error_of(Bytes{'P', 'N', 'G'}), "Unrecognised ACE envelope.");

  const Bytes body = structured_rgb(0, 2, 2, {{2, 2}});
  const Bytes file = uncompressed(body);
  const AceEnvelope e = probe_ace_envelope(file.data(), file.size());
  EXPECT_EQ(e.kind, AceEnvelopeKind::Uncompressed);
  EXPECT_TRUE(e.has_header);
  EXPECT_EQ(e.width, 2u);
  EXPECT_EQ(e.channels, 3u);
  const Bytes packed = compressed(body, std::uint32_t(body.size()));
  const AceEnvelope ce = probe_ace_envelope(packed.data(), packed.size());
  EXPECT_EQ(ce.kind, AceEnvelopeKind::Compressed);
  EXPECT_EQ(ce.inflated_size, body.size());
  EXPECT_TRUE(ce.has_header);
  EXPECT_EQ(ce.width, 2u);
  EXPECT_EQ(ce.channels, 3u);
  EXPECT_TRUE(decode_ace(packed).image);
  // A stream cut before the header's end gives none.
  const Bytes early_end(packed.begin(), packed.begin() + 18);
  // Eighteen bytes hold the envelope and two bytes of the zlib stream: enough to name the kind,
  // too few to inflate the header fields.
  const AceEnvelope ch = probe_ace_envelope(early_end.data(), early_end.size());
  EXPECT_EQ(ch.kind, AceEnvelopeKind::Compressed);
  EXPECT_FALSE(ch.has_header);
  EXPECT_EQ(ch.note, "Compressed SIMIS ACE whose zlib stream at byte 16 gives no whole header.");

  EXPECT_EQ(error_of(compressed(body, 0)), "Compressed ACE has no valid declared inflated size.");
  // With one byte too little room zlib cannot finish and returns Z_BUF_ERROR, which is -5. One
  // byte too much, as in the next check, inflates well but yields fewer bytes than declared.
  EXPECT_EQ(error_of(compressed(body, std::uint32_t(body.size() - 1))),
            "zlib failed to inflate ACE body (status -5).");
  EXPECT_EQ(error_of(compressed(body, std::uint32_t(body.size() + 1))),
            "Inflated ACE body size does not match the SIMIS envelope.");
  // A declared size far beyond what the stream could hold is refused before any buffer is made.
  EXPECT_EQ(error_of(compressed(body, 0xFFFFFFF0u)),
            "Inflated ACE body size does not match the SIMIS envelope.");
  EXPECT_EQ(error_of(compressed(Bytes(body.begin(), body.begin() + 23), 23)), "Truncated ACE header.");

  // Every cut of a valid file fails cleanly or decodes; no cut reads past the end.
  const Bytes raw =
      uncompressed(raw_dxt1(0x11, 8, 8, 2, {{3, 8}, {4, 8}, {5, 8}}, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
  for (std::size_t n = 0; n < raw.size(); ++n) {
    const Bytes cut(raw.begin(), raw.begin() + std::ptrdiff_t(n));
    const AceDecodeResult r = decode_ace(cut);
    // Exactly one of image and error must be set. A cut may still decode, for instance when just a
    // smaller level is lost and can be built instead.
    EXPECT_NE(r.image.has_value(), !r.error.empty());
  }
}

TEST(AceReader, ErrorMessagesOfTheHeaderAndChannels) {
  const std::vector<Chan> rgb{{3, 8}, {4, 8}, {5, 8}};
  Bytes cut_defs = body_header(0, 4, 4, 14, rgb);
  // Leaves the third definition one byte short while the header still counts three channels.
  cut_defs.pop_back();
  struct Case {
    Bytes body;
    const char* error;
  } cases[] = {
      {structured_rgb(0, 0, 4, {}), "ACE dimensions are invalid or exceed the decoder limit."},
      {structured_rgb(0, 16385, 1, {}), "ACE dimensions are invalid or exceed the decoder limit."},
      {structured_rgb(0, 4, 16385, {}), "ACE dimensions are invalid or exceed the decoder limit."},
      {body_header(0, 4, 4, 14, {{3, 8}, {4, 8}}), "Structured ACE has an unsupported channel count."},
      {body_header(0, 4, 4, 14, {{3, 8}, {4, 8}, {5, 8}, {6, 8}, {2, 1}, {6, 8}}),
       "Structured ACE has an unsupported channel count."},
      {cut_defs, "Truncated ACE channel definitions."},
      {body_header(0, 4, 4, 14, {{3, 8}, {4, 4}, {5, 8}}),
       "Structured ACE contains an unsupported channel definition."},
      {body_header(0, 4, 4, 14, {{3, 8}, {7, 8}, {5, 8}}),
       "Structured ACE contains an unsupported channel definition."},
      {body_header(0, 4, 4, 14, {{3, 8}, {3, 8}, {5, 8}}), "Structured ACE has no complete RGB channels."},
      {body_header(0, 4, 4, 14, rgb), "Truncated ACE scanline offset table."},
      {raw_dxt1(0x10, 4, 4, 1, rgb, {}), ""},
      {body_header(0x10, 4, 4, 14, rgb), "Raw ACE format 14 is not supported (only DXT1)."},
      {body_header(0x10, 4, 4, 18, rgb), "Truncated raw ACE mip table."},
  };
  // Texts are compared whole, so rewording a message in the decoder breaks this table. The raw
  // image with an empty expected text is the control: a header with option 0x10 and format 18
  // decodes once its table and data are present.
  for (const Case& c : cases) EXPECT_EQ(error_of(uncompressed(c.body)), c.error);

  // Rows cut off, a plane cut off, a level-0 DXT1 count too small.
  Bytes rows = structured_rgb(0, 4, 4, {{4, 4}});
  rows.pop_back();
  EXPECT_EQ(error_of(uncompressed(rows)), "ACE scanline offset points beyond file data.");
  Bytes dxt = raw_dxt1(0x10, 4, 4, 1, rgb, {});
  // The table starts at 152 + 48 = 200 and has one entry, so the level's byte count is at 204.
  // Seven is one less than the 8 bytes a 4x4 level needs.
  set32(dxt, 152 + 48 + 4, 7);
  EXPECT_EQ(error_of(uncompressed(dxt)), "Truncated raw ACE DXT1 data.");
  // The largest size passes the limit check (and then fails on the missing table, not on memory).
  EXPECT_EQ(error_of(uncompressed(body_header(0, 16384, 16384, 14, rgb))),
            "Truncated ACE scanline offset table.");
}

TEST(AceReader, StructuredLayouts) {
  // 1-bit mask of width 9: two bytes per row plane, pixel 0 is bit 7 of byte 0, pixel 8 bit 7 of byte 1.
  {
    Bytes b = body_header(0, 9, 1, 16, {{3, 8}, {4, 8}, {5, 8}, {2, 1}});
    // Four channel definitions end at 152 + 64 = 216. The single table entry takes four bytes
    // there, so its row begins at size + 4 = 220.
    put32(b, std::uint32_t(b.size() + 4));
    // Three colour planes of nine bytes come before the mask plane of the same row.
    b.insert(b.end(), 27, 50);
    b.push_back(0x80);
    b.push_back(0x80);
    const AceDecodeResult r = decode_ace(uncompressed(b));
    ASSERT_TRUE(r.image) << r.error;
    std::vector<int> alpha;
    for (int x = 0; x < 9; ++x) alpha.push_back(r.image->pixels[4 * x + 3]);
    EXPECT_EQ(alpha, (std::vector<int>{255, 0, 0, 0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(r.image->pixels[0], 50);
  }
  // RGB alone: alpha 255 everywhere; options 0x01 on a square image reads level 0 only.
  {
    const AceDecodeResult r = decode_ace(uncompressed(structured_rgb(0x01, 4, 4, {{4, 4}, {2, 2}, {1, 1}})));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_FALSE(r.image->mips_from_file);
    // Level 0 is held in pixels and not in mips, so a 4x4 image has two further levels, 2x2 and
    // 1x1.
    EXPECT_EQ(r.image->mips.size(), 2u);
    for (std::size_t i = 3; i < r.image->pixels.size(); i += 4) EXPECT_EQ(r.image->pixels[i], 255);
  }
  // options 0x05: 64x64 reads the whole chain from the file; 64x32 reads level 0 only.
  {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;
    // Runs from 64 down to 1 and ends when the shift makes s zero, giving seven levels. That is
    // why six mips are expected below, besides level 0.
    for (std::uint32_t s = 64; s >= 1; s >>= 1) chain.push_back({s, s});
    Bytes b = structured_rgb(0x05, 64, 64, chain, 9);
    const AceDecodeResult r = decode_ace(uncompressed(b));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_TRUE(r.image->mips_from_file);
    EXPECT_EQ(r.image->mips.size(), 6u);
    // Stored and computed levels would look alike in an image of one value, so the flag above is
    // what proves that the chain came from the file.
    EXPECT_EQ(r.image->mips.back(), (Bytes{9, 9, 9, 255}));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wide;
    for (std::uint32_t h = 32, w = 64; h >= 1; h >>= 1, w >>= 1) wide.push_back({w, h});
    const AceDecodeResult r2 = decode_ace(uncompressed(structured_rgb(0x05, 64, 32, wide)));
    ASSERT_TRUE(r2.image) << r2.error;
    EXPECT_FALSE(r2.image->mips_from_file);
  }
  // A table pointing past the body: the rows are read back to back after it; offsets 0 are valid.
  {
    Bytes b = structured_rgb(0, 2, 2, {{2, 2}});
    const std::size_t table = 152 + 48;
    // The last six bytes are row 1, two bytes in each of three planes. Giving it 11 while row 0
    // keeps 7 lets the checks tell the rows apart; pixels[8] is the first red sample of row 1.
    std::fill(b.end() - 6, b.end(), 11);
    // One bad entry is enough: the second one is left valid.
    set32(b, table, 0xFFFFFF00u);
    const AceDecodeResult r = decode_ace(uncompressed(b));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->pixels[0], 7);
    EXPECT_EQ(r.image->pixels[8], 11);
    // Both rows now start at body byte 0, inside the header, and are still accepted because they
    // lie within the body.
    set32(b, table, 0);
    set32(b, table + 4, 0);
    const AceDecodeResult z = decode_ace(uncompressed(b));
    ASSERT_TRUE(z.image) << z.error;
    EXPECT_EQ(z.image->pixels[0], 1);  // the version field, read as red
  }
}

TEST(AceReader, RawMipLevelsAndDirectUpload) {
  const std::vector<Chan> rgb{{3, 8}, {4, 8}, {5, 8}};
  const std::array<std::uint8_t, 8> red{0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};  // c0 > c1, index 0
  {
    const AceDecodeResult r = decode_ace(uncompressed(raw_dxt1(0x11, 8, 8, 2, rgb, red)));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_TRUE(r.image->mips_from_file);
    // An 8x8 image has 4x4, 2x2 and 1x1 below it. The file stores 8x8 and 4x4, so the last two are
    // built, and dxt1_levels keeps just the two stored ones at 4 and 1 blocks of 8 bytes.
    ASSERT_EQ(r.image->mips.size(), 3u);
    ASSERT_EQ(r.image->dxt1_levels.size(), 2u);
    EXPECT_EQ(r.image->dxt1_levels[0].size(), 32u);
    EXPECT_EQ(r.image->dxt1_levels[1].size(), 8u);
    EXPECT_EQ(r.image->mips[2], (Bytes{255, 0, 0, 255}));
  }
  {
    // Eight levels are stored, but the image is not square: the stored chain is left unread and
    // eight smaller levels, 128x64 down to 1x1, are built.
    const AceDecodeResult r = decode_ace(uncompressed(raw_dxt1(0x11, 256, 128, 8, rgb, red)));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_FALSE(r.image->mips_from_file);
    EXPECT_TRUE(r.image->dxt1_levels.empty());
    EXPECT_EQ(r.image->mips.size(), 8u);
  }
  {
    // The table names a second level that is not there: levels are built instead.
    Bytes b = raw_dxt1(0x11, 8, 8, 1, rgb, red);
    // The word after the single table entry is level 0's own byte count, 32. Taken as a second
    // offset it leads into the zero padding of the header, where no usable level is found.
    const AceDecodeResult r = decode_ace(uncompressed(b));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_FALSE(r.image->mips_from_file);
    EXPECT_TRUE(r.image->dxt1_levels.empty());
  }
  // c0 <= c1 and index 3: opaque black and no direct upload without a mask; transparent and kept with one.
  const std::array<std::uint8_t, 8> three{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (bool mask : {false, true}) {
    std::vector<Chan> channels = rgb;
    if (mask) channels.push_back({2, 1});
    const AceDecodeResult r = decode_ace(uncompressed(raw_dxt1(0x11, 8, 8, 2, channels, three)));
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->pixels[3], mask ? 0 : 255);
    EXPECT_EQ(r.image->pixels[0], 0);
    // The blocks hold transparent pixels that an image without a mask must show as opaque, so they
    // cannot be handed on unchanged.
    EXPECT_EQ(r.image->dxt1_levels.size(), mask ? 2u : 0u);
  }
}

TEST(AceReader, Dxt1BlockPalette) {
  // c0 = pure red, c1 = pure blue: four colours, thirds truncated.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
  std::uint8_t out[64];
  decode_dxt1_block(block, false, out);
  EXPECT_EQ(Bytes(out, out + 16), (Bytes{255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255}));
  // Here c0 is below c1, which selects three colours: index 2 is the truncated half, 255 / 2 =
  // 127, and index 3 becomes transparent black because the second argument is true.
  const std::uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
  decode_dxt1_block(three, true, out);
  EXPECT_EQ(Bytes(out, out + 16), (Bytes{0, 0, 255, 255, 255, 0, 0, 255, 127, 0, 127, 255, 0, 0, 0, 0}));
}

TEST(AceReader, MipChainMeans) {
  // Three pixels halve to a width of one, so the third pixel, 200, is left out. The first two
  // average to 10.5 and round up to 11.
  const Bytes row{10, 20, 30, 40, 11, 21, 31, 41, 200, 200, 200, 200};
  const auto chain = build_mip_chain(3, 1, row);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0], (Bytes{11, 21, 31, 41}));
  const Bytes square{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(build_mip_chain(2, 2, square)[0], (Bytes{1, 1, 1, 1}));  // (0+1+1+1+2)>>2
  const Bytes tall{0, 0, 0, 0, 255, 255, 255, 255};
  // A side of one pixel is not halved further; two values are averaged, and 127.5 rounds up to
  // 128.
  EXPECT_EQ(build_mip_chain(1, 2, tall)[0], (Bytes{128, 128, 128, 128}));
  EXPECT_TRUE(build_mip_chain(1, 1, Bytes{1, 2, 3, 4}).empty());
  // A 2x2 image needs 16 bytes. A buffer of the wrong size gives an empty chain instead of being
  // read.
  EXPECT_TRUE(build_mip_chain(2, 2, Bytes(15)).empty());
  EXPECT_EQ(build_mip_chain(8, 2, Bytes(64)).size(), 3u);  // 4x1, 2x1, 1x1
}

TEST(AceReader, MissingFile) {
  EXPECT_EQ(read_ace_file("/nonexistent/x.ace").error, "Cannot open ACE file: /nonexistent/x.ace");
}

TEST(AceReader, LoadsThroughTheContentFileSystem) {
  ace_test::TempDir dir;
  const auto rgba = dir / "src.rgba";
  ASSERT_EQ(run("convert logo: -resize 8x8! -alpha set -depth 8 rgba:" + quote(rgba)), 0);
  std::filesystem::create_directories(dir / "GLOBAL" / "TEXTURES");
  const auto ace = dir / "GLOBAL" / "TEXTURES" / "Sky.ace";
  ASSERT_EQ(run("python3 " + quote(kScript) + " rgba " + quote(rgba) + " 8 8 " + quote(ace) +
                " --channels 3:8,4:8,5:8,6:8"),
            0);

  tarvelo::core::Vfs vfs;
  tarvelo::core::MountOptions options;
  options.mount_point = *tarvelo::core::VirtualPath::parse("GLOBAL");
  vfs.mount_folder(dir / "GLOBAL", options);
  vfs.rebuild_index();
  // The path differs in case from the mount point, folder and file name on disk and must still
  // find the file.
  const AceDecodeResult found = load_ace(vfs, *tarvelo::core::VirtualPath::parse("global/textures/SKY.ACE"));
  ASSERT_TRUE(found.image) << found.error;
  EXPECT_EQ(found.image->pixels, ace_test::read_bytes(rgba));

  std::string read_error;
  const auto missing_path = *tarvelo::core::VirtualPath::parse("GLOBAL/TEXTURES/none.ace");
  // The result is dropped; the call is made for its error text. load_ace must pass that text on
  // unchanged, so the test does not fix the wording of the file system.
  vfs.read(missing_path, &read_error);
  const AceDecodeResult missing = load_ace(vfs, missing_path);
  EXPECT_FALSE(missing.image);
  EXPECT_FALSE(missing.error.empty());
  EXPECT_EQ(missing.error, read_error);
}

TEST(AceReader, DamagedBytesAreRefusedOrDecodedWhole) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;
  for (std::uint32_t s = 8; s >= 1; s >>= 1) chain.push_back({s, s});
  const Bytes files[] = {
      uncompressed(structured_rgb(0x05, 8, 8, chain)),
      uncompressed(raw_dxt1(0x11, 16, 16, 3, {{3, 8}, {4, 8}, {5, 8}, {2, 1}},
                            {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0, 0, 0})),
  };
  for (const Bytes& file : files) {
    // Starts after the 16-byte envelope, so the damage falls on header fields, channel
    // definitions, tables and data, one byte at a time.
    for (std::size_t i = 16; i < file.size(); ++i) {
      for (std::uint8_t x : std::initializer_list<std::uint8_t>{0xFF, 0x80, 0x01}) {
        Bytes damaged = file;
        // Works on a fresh copy each time. The masks flip all bits, the top bit or the lowest bit,
        // giving large jumps as well as off-by-one values.
        damaged[i] ^= x;
        const AceDecodeResult r = decode_ace(damaged);
        ASSERT_NE(r.image.has_value(), !r.error.empty()) << i;
        if (r.image) {
          // Damage can change the width or height of a file that still decodes, so the buffer is
          // checked against the size the result reports.
          ASSERT_EQ(r.image->pixels.size(), std::size_t(r.image->width) * r.image->height * 4);
        }
      }
    }
  }
}
