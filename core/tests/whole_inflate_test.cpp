#include "tarvelo/core/whole_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using tarvelo::core::DeflateWrapper;
using tarvelo::core::inflate_whole;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes deflate_with_zlib(const Bytes& data, DeflateWrapper wrapper, int level, int strategy) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, wrapper == DeflateWrapper::raw ? -15 : 15, 8, strategy),
            Z_OK);
  Bytes out(deflateBound(&zs, uLong(data.size())) + 16);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = uInt(data.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// zlib's verdict on a whole stream: its bytes when the stream is complete and gives exactly `size`.
std::optional<Bytes> inflate_with_zlib(const Bytes& in, DeflateWrapper wrapper, std::size_t size) {
  z_stream zs{};
  if (inflateInit2(&zs, wrapper == DeflateWrapper::raw ? -15 : 15) != Z_OK) return std::nullopt;
  Bytes out(size + 1);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  const int status = inflate(&zs, Z_FINISH);
  const std::size_t total = zs.total_out;
  inflateEnd(&zs);
  if (status != Z_STREAM_END || total != size) return std::nullopt;
  out.resize(size);
  return out;
}

std::optional<Bytes> inflate_fast(const Bytes& in, DeflateWrapper wrapper, std::size_t size) {
  Bytes out(size);
  if (!inflate_whole(wrapper, in.data(), in.size(), out.data(), out.size())) return std::nullopt;
  return out;
}

// Bits of a hand-made stream, least significant first; Huffman codes go most significant first.
struct BitWriter {
  Bytes bytes;
  int used = 8;
  void bits(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      if (used == 8) bytes.push_back(0), used = 0;
      bytes.back() |= std::uint8_t(((v >> i) & 1) << used++);
    }
  }
  void code(std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits((v >> i) & 1, 1);
  }
};

// A fixed-code block of `literals` times 'a' and then, when given, one copy of 3 bytes with a
// distance symbol and its extra bits.
Bytes fixed_block(int literals, int distance_symbol, std::uint32_t extra, int extra_bits) {
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  for (int i = 0; i < literals; ++i) w.code(0x30 + 'a', 8);
  if (distance_symbol >= 0) {
    w.code(1, 7);  // length 3
    w.code(std::uint32_t(distance_symbol), 5);
    w.bits(extra, extra_bits);
  }
  w.code(0, 7);
  return w.bytes;
}

Bytes zlib_wrap(const Bytes& raw, const Bytes& content, std::uint8_t cmf = 0x78, std::uint8_t flg = 0x9C) {
  Bytes z{cmf, flg};
  z.insert(z.end(), raw.begin(), raw.end());
  const uLong a = adler32(adler32(0, nullptr, 0), content.data(), uInt(content.size()));
  for (int s = 24; s >= 0; s -= 8) z.push_back(std::uint8_t(a >> s));
  return z;
}

Bytes sample(std::size_t n, int kind) {
  Bytes b(n);
  std::uint32_t seed = 99;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b[i] = kind == 0   ? std::uint8_t(seed >> 24)
           : kind == 1 ? std::uint8_t("shape ( point ( 1 2 3 ) )\n"[i % 26])
                       : std::uint8_t((i / 700) & 0x0F);
  }
  return b;
}

}  // namespace

// Every stream zlib writes, at every level and strategy, inflates to the same bytes; a size one off
// either way is refused, so the callers' size checks hold.
TEST(WholeInflate, SameBytesAsZlibAndExactSizes) {
  for (DeflateWrapper wrapper : {DeflateWrapper::raw, DeflateWrapper::zlib})
    for (int kind = 0; kind < 3; ++kind)
      for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(70000)})
        for (int level : {0, 1, 6, 9})
          for (int strategy : {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_FIXED}) {
            SCOPED_TRACE(testing::Message() << int(wrapper) << " kind " << kind << " n " << n << " level "
                                            << level << " strategy " << strategy);
            const Bytes data = sample(n, kind), packed = deflate_with_zlib(data, wrapper, level, strategy);
            const auto fast = inflate_fast(packed, wrapper, n);
            ASSERT_TRUE(fast);
            EXPECT_EQ(*fast, data);
            EXPECT_EQ(inflate_with_zlib(packed, wrapper, n), fast);
            EXPECT_FALSE(inflate_fast(packed, wrapper, n + 1));
            if (n > 0) {
              EXPECT_FALSE(inflate_fast(packed, wrapper, n - 1));
            }
          }
}

// Damaged streams: whatever the fast path accepts, zlib accepts with the same bytes, so leaving the
// rest to zlib changes no verdict.
TEST(WholeInflate, NeverAcceptsWhatZlibRefuses) {
  struct Case {
    std::string name;
    Bytes stream;
    DeflateWrapper wrapper;
    std::size_t size;
  };
  std::vector<Case> cases;
  const Bytes text = sample(5000, 1), noise = sample(3000, 0);
  const Bytes raw = deflate_with_zlib(text, DeflateWrapper::raw, 6, Z_DEFAULT_STRATEGY);
  const Bytes wrapped = deflate_with_zlib(noise, DeflateWrapper::zlib, 6, Z_DEFAULT_STRATEGY);
  for (std::size_t cut : {std::size_t(0), std::size_t(1), raw.size() / 2, raw.size() - 1})
    cases.push_back({"raw cut at " + std::to_string(cut), Bytes(raw.begin(), raw.begin() + long(cut)),
                     DeflateWrapper::raw, text.size()});
  for (std::size_t cut : {std::size_t(2), wrapped.size() - 4, wrapped.size() - 1})
    cases.push_back({"zlib cut at " + std::to_string(cut),
                     Bytes(wrapped.begin(), wrapped.begin() + long(cut)), DeflateWrapper::zlib,
                     noise.size()});
  for (std::size_t at = 0; at < raw.size(); at += 7) {
    Bytes flipped = raw;
    flipped[at] ^= std::uint8_t(1u << (at % 8));
    cases.push_back({"raw bit flipped at " + std::to_string(at), flipped, DeflateWrapper::raw, text.size()});
  }
  for (std::size_t at = 0; at < wrapped.size(); at += 5) {
    Bytes flipped = wrapped;
    flipped[at] ^= 0x10;
    cases.push_back(
        {"zlib byte changed at " + std::to_string(at), flipped, DeflateWrapper::zlib, noise.size()});
  }
  Bytes trailing = raw;
  trailing.insert(trailing.end(), {1, 2, 3});
  cases.push_back({"raw with bytes after its end", trailing, DeflateWrapper::raw, text.size()});
  cases.push_back({"block type 3", {0x07, 0x00}, DeflateWrapper::raw, 0});
  cases.push_back({"stored length check wrong", {0x01, 0x01, 0x00, 0xFF, 0xFF, 'x'}, DeflateWrapper::raw, 1});
  const Bytes ok = fixed_block(40000, 0, 0, 0);
  cases.push_back({"hand-made fixed block", ok, DeflateWrapper::raw, 40003});
  cases.push_back({"distance before the start", fixed_block(2, 4, 0, 1), DeflateWrapper::raw, 5});
  const Bytes as = Bytes(40003, 'a');
  cases.push_back({"zlib hand-made", zlib_wrap(ok, as), DeflateWrapper::zlib, 40003});
  cases.push_back({"zlib preset dictionary", zlib_wrap(ok, as, 0x78, 0xBB), DeflateWrapper::zlib, 40003});
  cases.push_back({"zlib window above 32K", zlib_wrap(ok, as, 0x88, 0x98), DeflateWrapper::zlib, 40003});
  cases.push_back({"zlib header check wrong", zlib_wrap(ok, as, 0x78, 0x9D), DeflateWrapper::zlib, 40003});
  cases.push_back({"zlib method not deflate", zlib_wrap(ok, as, 0x77, 0x85), DeflateWrapper::zlib, 40003});

  int accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fast = inflate_fast(c.stream, c.wrapper, c.size);
    const auto zlib = inflate_with_zlib(c.stream, c.wrapper, c.size);
    if (fast) {
      ++accepted;
      ASSERT_TRUE(zlib);
      EXPECT_EQ(*fast, *zlib);
    }
  }
  // The sound streams among them do take the fast path.
  EXPECT_GE(accepted, 3);
  EXPECT_TRUE(inflate_fast(ok, DeflateWrapper::raw, 40003));
  EXPECT_TRUE(inflate_fast(zlib_wrap(ok, as), DeflateWrapper::zlib, 40003));
  EXPECT_TRUE(inflate_fast(trailing, DeflateWrapper::raw, text.size()));
}

// The one known difference: distance symbols 30 and 31 do not exist, and zlib refuses them, but
// libdeflate reads them as far distances once there is enough output behind them. Only a stream made
// so on purpose reaches them; the checksum over the output (zip's CRC-32, zlib's Adler-32) still has
// to match, so damage is caught either way.
TEST(WholeInflate, ReservedDistanceSymbolsNeedTheirChecksum) {
  for (int symbol : {30, 31}) {
    SCOPED_TRACE(symbol);
    const Bytes raw = fixed_block(40000, symbol, 0, 13);
    EXPECT_FALSE(inflate_with_zlib(raw, DeflateWrapper::raw, 40003));
    // With fewer bytes behind it than the distance, both refuse it.
    EXPECT_FALSE(inflate_fast(fixed_block(20000, symbol, 0, 13), DeflateWrapper::raw, 20003));
    // A checksum over any other output refuses it too.
    Bytes wrong(40003, 'a');
    wrong.back() = 'b';
    EXPECT_FALSE(inflate_fast(zlib_wrap(raw, wrong), DeflateWrapper::zlib, 40003));
  }
}
