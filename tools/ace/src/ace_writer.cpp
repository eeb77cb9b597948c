/*
 * Builds an ACE texture in memory from RGBA8 pixels. write_ace checks the image, picks the
 * channels, lists the mip levels and lays out a body of header, channel list, offset table and
 * pixel data, which is then stored plain or packed with zlib behind a 16-byte prefix. The offset
 * table is reserved first and filled in last, because the positions are known only once the data
 * has been laid out. They count from the start of the body, so the prefix and the packing do not
 * affect them.
 */
#include "tarvelo/ace_tool/ace_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "dxt1_surface.h"
#include "tarvelo/formats/textures/ace_reader.h"

namespace tarvelo::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void put64(Bytes& b, std::uint64_t v) {
  put32(b, std::uint32_t(v));
  put32(b, std::uint32_t(v >> 32));
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// Zero needs its own test because 0 & (0 - 1) is also 0. For 64, 64 & 63 is 0; for 96, 96 & 95 is
// 64.
bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

struct Level {
  std::uint32_t width, height;
  const Bytes* pixels;
};

}  // namespace

// Writes each row as one run per channel, in the order of the list, not as interleaved pixels. A
// mask takes one bit per pixel, highest bit first, padded to a whole byte: at width 10 it takes 2
// bytes, and pixel 9 is bit 0x40 of the second. row_offsets may be null when no positions are
// wanted.
void write_ace_rows(Bytes& body, const Bytes& pixels, std::uint32_t width, std::uint32_t height,
                    const std::vector<AceChannel>& channels, std::vector<std::uint32_t>* row_offsets) {
  for (std::uint32_t y = 0; y < height; ++y) {
    if (row_offsets) row_offsets->push_back(std::uint32_t(body.size()));
    const std::uint8_t* row = &pixels[std::size_t(y) * width * 4];
    for (AceChannel channel : channels) {
      if (channel == AceChannel::mask) {
        const std::size_t start = body.size();
        body.resize(start + (width + 7) / 8, 0);
        for (std::uint32_t x = 0; x < width; ++x)
          if (row[x * 4 + 3] >= 128) body[start + x / 8] |= std::uint8_t(0x80 >> (x % 8));
        continue;
      }
      const int component = channel == AceChannel::red     ? 0
                            : channel == AceChannel::green ? 1
                            : channel == AceChannel::blue  ? 2
                                                           : 3;
      for (std::uint32_t x = 0; x < width; ++x) body.push_back(row[x * 4 + component]);
    }
  }
}

AceWriteResult write_ace(std::uint32_t width, std::uint32_t height, const Bytes& pixels,
                         const AceWriteOptions& options) {
  AceWriteResult result;
  if (width < 1 || width > 16384 || height < 1 || height > 16384 ||
      pixels.size() != std::uint64_t(width) * height * 4) {
    result.error = "the image's size is not 1..16384 or its pixels do not match it";
    return result;
  }
  bool mipmaps = options.mipmaps;
  if (mipmaps && (!power_of_two(width) || !power_of_two(height))) {
    result.warnings.push_back("not a power of two: no mipmaps (RTS builds its own)");
    mipmaps = false;
  }
  // The limit of 128 is the one the mask in write_ace_rows uses, so an alpha of 200 counts as
  // opaque here. For DXT1 this decides whether a mask channel is listed at all.
  bool transparency = false;
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] < 128) {
      transparency = true;
      break;
    }
  }
  if (options.format == AceFormat::rgb && transparency)
    result.warnings.push_back("RGB: its transparency is left out");

  std::vector<AceChannel> channels{AceChannel::red, AceChannel::green, AceChannel::blue};
  std::uint32_t surface = 0x12;
  switch (options.format) {
    case AceFormat::dxt1:
      if (transparency) channels.push_back(AceChannel::mask);
      break;
    case AceFormat::rgb:
      surface = 0x0E;
      break;
    case AceFormat::rgb_mask:
      surface = 0x10;
      channels.push_back(AceChannel::mask);
      break;
    case AceFormat::rgba:
      surface = 0x11;
      channels.push_back(AceChannel::mask);
      channels.push_back(AceChannel::alpha);
      break;
  }
  const bool dxt1 = options.format == AceFormat::dxt1;

  std::vector<Bytes> chain;
  std::vector<Level> levels{{width, height, &pixels}};
  if (mipmaps) {
    chain = formats::build_mip_chain(width, height, pixels);
    // The first chain entry is level 1, each side halved k times but never below 1. Uncompressed
    // formats stop after the first level of height 1: 64x16 gives 32x8, 16x4, 8x2 and 4x1, while
    // DXT1 takes the whole chain. The levels point into chain, which must stay unchanged until the
    // data is written.
    for (const Bytes& level : chain) {
      if (!dxt1 && levels.back().height <= 1) break;
      const std::uint32_t k = std::uint32_t(levels.size());
      levels.push_back({std::max(1u, width >> k), std::max(1u, height >> k), &level});
    }
  }

  Bytes body;
  put32(body, 1);
  put32(body, (mipmaps ? 0x05u : 0x00u) | (dxt1 ? 0x10u : 0x00u));
  put32(body, width);
  put32(body, height);
  put32(body, surface);
  put32(body, std::uint32_t(channels.size()));
  body.resize(28, 0);
  const char* mark = "Tarvelo tarvelo-ace";
  body.insert(body.end(), mark, mark + 19);
  body.resize(152, 0);
  for (AceChannel channel : channels) {
    put64(body, channel == AceChannel::mask ? 1 : 8);
    put64(body, std::uint64_t(channel));
  }

  // DXT1 has one offset per level, the other formats one per row of each level. With levels 64x16
  // down to 4x1 that is 16 + 8 + 4 + 2 + 1 = 31 entries, or 124 bytes.
  const std::size_t table = body.size();
  std::vector<std::uint32_t> offsets;
  if (dxt1) {
    body.resize(table + 4 * levels.size(), 0);
    std::vector<Dxt1Surface> surfaces;
    std::vector<std::size_t> block_starts;
    for (const Level& level : levels) {
      offsets.push_back(std::uint32_t(body.size()));
      // Levels narrower or lower than one block are stored as plain rows. Block data has its byte
      // count in front: 64x64 is 16 * 16 * 8 = 2048 bytes.
      if (level.width >= 4 && level.height >= 4) {
        const std::uint32_t size = ((level.width + 3) / 4) * ((level.height + 3) / 4) * 8;
        put32(body, size);
        block_starts.push_back(body.size());
        surfaces.push_back({level.width, level.height, level.pixels->data(), nullptr});
        body.resize(body.size() + size);
      } else {
        write_ace_rows(body, *level.pixels, level.width, level.height, channels, nullptr);
      }
    }
    // Pointers into body are taken only after its last resize, since growing the vector may move
    // its storage.
    for (std::size_t i = 0; i < surfaces.size(); ++i) surfaces[i].out = body.data() + block_starts[i];
    encode_dxt1_surfaces(surfaces, transparency, options.threads);
  } else {
    std::size_t rows = 0;
    for (const Level& level : levels) rows += level.height;
    body.resize(table + 4 * rows, 0);
    for (const Level& level : levels)
      write_ace_rows(body, *level.pixels, level.width, level.height, channels, &offsets);
  }
  for (std::size_t i = 0; i < offsets.size(); ++i) set32(body, table + 4 * i, offsets[i]);

  if (options.zlib) {
    uLongf packed = compressBound(uLong(body.size()));
    Bytes file(16 + packed);
    std::memcpy(file.data(), "SIMISA@F", 8);
    set32(file, 8, std::uint32_t(body.size()));
    std::memcpy(file.data() + 12, "@@@@", 4);
    // packed goes in as the room available and comes out as the bytes used, hence the resize
    // below. On failure result.bytes stays empty.
    if (compress2(file.data() + 16, &packed, body.data(), uLong(body.size()), 9) != Z_OK) {
      result.error = "zlib failed to pack the texture";
      return result;
    }
    file.resize(16 + packed);
    result.bytes = std::move(file);
  } else {
    result.bytes.reserve(16 + body.size());
    const char* magic = "SIMISA@@@@@@@@@@";
    result.bytes.insert(result.bytes.end(), magic, magic + 16);
    result.bytes.insert(result.bytes.end(), body.begin(), body.end());
  }
  return result;
}

}  // namespace tarvelo::tools
