/*
 * Decodes a PNG held in memory or read from a file into RGBA8 pixels. decode_png walks the chunks,
 * collecting the header, palette, transparency and compressed data, then inflates all rows in one
 * go. Each pass is unfiltered row by row, in place, and its samples are spread to their final
 * positions; a plain image is treated as a single pass with step 1. Problems come back as an image
 * with an error text, and ok is set only once the last row is done.
 */
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tarvelo/ace_tool/png_codec.h"
#include "tarvelo/core/whole_inflate.h"

namespace tarvelo::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Deflate expands by at most about 1032:1; more declared pixels than that cannot be in the stream.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

PngImage fail(std::string message) {
  PngImage image;
  image.error = std::move(message);
  return image;
}

// Counts the positions start, start + step, ... below size: start 4, step 8 and size 10 give (10 -
// 4 + 7) / 8 = 1. Without the first test the unsigned subtraction would wrap for an image smaller
// than the start.
std::uint64_t pass_count(std::int32_t start, std::int32_t step, std::uint32_t size) {
  return std::uint64_t(start) < size
             ? (std::uint64_t(size) - std::uint64_t(start) + std::uint64_t(step) - 1) / std::uint64_t(step)
             : 0;
}

// Picks whichever of left, up and corner is closest to left + up - corner. Ties must go to left,
// then up, or rows would not match what the encoder wrote. For 10, 20, 15 the estimate is 15, so
// the corner wins.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

// Sample i of a row of samples `depth` bits wide, most significant bits first.
unsigned sample_at(const std::uint8_t* row, std::uint64_t i, unsigned depth) {
  if (depth == 8) return row[i];
  // Only the high byte of a 16-bit sample is kept, as the output has 8 bits per channel.
  if (depth == 16) return row[2 * i];
  // With depth 2, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, then masked
  // with 3.
  const std::uint64_t bit = i * depth;
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

}  // namespace

PngImage decode_png(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return fail("not a PNG file");
  std::uint32_t width = 0, height = 0;
  unsigned depth = 0, colour = 0, interlace = 0;
  std::vector<std::array<std::uint8_t, 4>> palette;
  Bytes trns, idat;
  std::size_t at = 8;
  // Length, type and CRC take 12 bytes. The length check below keeps at within size, so this
  // subtraction cannot wrap. Running out of chunks without an IEND is accepted.
  while (size - at >= 12) {
    const std::uint32_t length = be32(data + at);
    if (length > size - at - 12) return fail("a truncated PNG chunk");
    const std::uint8_t* type = data + at + 4;
    const std::uint8_t* body = data + at + 8;
    // The CRC is not checked: damage that matters shows in the image data's own checks.
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length < 13) return fail("a short IHDR");
      width = be32(body);
      height = be32(body + 4);
      depth = body[8];
      colour = body[9];
      interlace = body[12];
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      for (std::uint32_t i = 0; i + 3 <= length; i += 3)
        palette.push_back({body[i], body[i + 1], body[i + 2], 255});
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      trns.assign(body, body + length);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The compressed stream may be split over several chunks at any byte, so the pieces are
      // joined before inflating.
      idat.insert(idat.end(), body, body + length);
    }
    at += std::size_t(length) + 12;
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  // A file without an IHDR leaves both sizes at 0 and is caught here too.
  if (width == 0 || height == 0 || width > 16384 || height > 16384)
    return fail("PNG size missing or beyond 16384");
  unsigned samples = 0;
  switch (colour) {
    case 0:
      samples = 1;
      break;
    case 2:
      samples = 3;
      break;
    case 3:
      samples = 1;
      break;
    case 4:
      samples = 2;
      break;
    case 6:
      samples = 4;
      break;
    default:
      return fail("an unknown PNG colour type " + std::to_string(colour));
  }
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
    return fail("an unknown PNG bit depth");
  if (colour == 3 && palette.empty()) return fail("a palette PNG without PLTE");
  // tRNS may be shorter than the palette; the remaining entries keep alpha 255.
  if (colour == 3)
    for (std::size_t i = 0; i < trns.size() && i < palette.size(); ++i) palette[i][3] = trns[i];

  const unsigned bits = samples * depth;
  // Filters look back by one whole pixel, but by at least one byte: 3 for 8-bit RGB, 1 for 1-bit
  // grey.
  const unsigned step = bits / 8 > 0 ? bits / 8 : 1;
  std::vector<PngPass> passes{{0, 0, 1, 1}};
  if (interlace == 1)
    passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  // Each row is a filter byte plus its samples packed to whole bytes: 10 pixels of 1-bit grey take
  // 1 + 2 = 3. Passes that hold no pixels of a small image have no rows in the stream at all.
  std::uint64_t raw_size = 0;
  for (const PngPass& p : passes) {
    const std::uint64_t cols = pass_count(p.x0, p.dx, width), rows = pass_count(p.y0, p.dy, height);
    if (cols && rows) raw_size += rows * ((cols * bits + 7) / 8 + 1);
  }

  if (idat.size() > 0xFFFFFFFFu) return fail("the PNG's pixels are damaged or short");
  // Checked before the buffer is allocated, so that a tiny file cannot claim a huge image: 100
  // compressed bytes allow at most 103264 bytes of rows.
  if (raw_size > std::uint64_t(idat.size()) * kMaxInflateRatio + 64)
    return fail("the PNG's pixels are damaged or short");
  Bytes raw(raw_size);
  if (!core::inflate_whole(core::DeflateWrapper::zlib, idat.data(), idat.size(), raw.data(), raw.size())) {
    // Second attempt when the whole-buffer inflate refuses the stream. zlib starts again from the
    // beginning and is accepted if it fills every row, even when the stream does not end cleanly;
    // a data error still fails.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return fail("zlib would not start");
    stream.next_in = idat.data();
    stream.avail_in = uInt(idat.size());
    stream.next_out = raw.data();
    stream.avail_out = uInt(raw.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool filled = stream.avail_out == 0;
    inflateEnd(&stream);
    if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || !filled)
      return fail("the PNG's pixels are damaged or short");
  }

  PngImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t(width) * height * 4, 0);
  auto transparent_value = [&](std::size_t channel, unsigned sample) {
    // A tRNS too short for this channel means that no colour is marked transparent.
    if (trns.size() < 2 * channel + 2) return false;
    const unsigned value =
        depth == 16 ? trns[2 * channel] : (unsigned(trns[2 * channel]) << 8 | trns[2 * channel + 1]);
    return value == sample;
  };

  std::uint8_t* cursor = raw.data();
  for (const PngPass& p : passes) {
    const std::uint64_t cols = pass_count(p.x0, p.dx, width), rows = pass_count(p.y0, p.dy, height);
    if (!cols || !rows) continue;
    const std::size_t stride = std::size_t((cols * bits + 7) / 8);
    // The first row of each pass has no row above it and is filtered against zeros.
    Bytes previous(stride, 0);
    for (std::uint64_t r = 0; r < rows; ++r) {
      const std::uint8_t filter = cursor[0];
      std::uint8_t* row = cursor + 1;
      if (filter > 4) return fail("an unknown PNG row filter");
      // Works from left to right in place, because left must be a byte that has already been
      // restored.
      for (std::size_t i = 0; i < stride; ++i) {
        const int left = i >= step ? row[i - step] : 0, up = previous[i],
                  corner = i >= step ? previous[i - step] : 0;
        switch (filter) {
          case 1:
            row[i] = std::uint8_t(row[i] + left);
            break;
          case 2:
            row[i] = std::uint8_t(row[i] + up);
            break;
          case 3:
            // The sum is formed as int and does not wrap: (200 + 100) / 2 is 150.
            row[i] = std::uint8_t(row[i] + (left + up) / 2);
            break;
          case 4:
            row[i] = std::uint8_t(row[i] + paeth(left, up, corner));
            break;
          default:
            break;
        }
      }
      for (std::uint64_t c = 0; c < cols; ++c) {
        const std::size_t x = std::size_t(p.x0 + std::int64_t(c) * p.dx),
                          y = std::size_t(p.y0 + std::int64_t(r) * p.dy);
        std::uint8_t* out = &image.pixels[(y * width + x) * 4];
        unsigned s[4];
        for (unsigned k = 0; k < samples; ++k) s[k] = sample_at(row, c * samples + k, depth);
        switch (colour) {
          case 0: {
            // Stretches small depths to the full range: sample 2 at depth 2 gives 2 * 255 / 3 =
            // 170. The transparency test below uses the unstretched sample.
            const unsigned grey = depth < 8 ? s[0] * 255 / ((1u << depth) - 1) : s[0];
            out[0] = out[1] = out[2] = std::uint8_t(grey);
            out[3] = transparent_value(0, s[0]) ? 0 : 255;
            break;
          }
          case 2:
            for (int k = 0; k < 3; ++k) out[k] = std::uint8_t(s[k]);
            out[3] = transparent_value(0, s[0]) && transparent_value(1, s[1]) && transparent_value(2, s[2])
                         ? 0
                         : 255;
            break;
          case 3:
            // An index beyond the palette becomes opaque black instead of failing the image.
            if (s[0] < palette.size())
              std::memcpy(out, palette[s[0]].data(), 4);
            else
              out[0] = out[1] = out[2] = 0, out[3] = 255;
            break;
          case 4:
            out[0] = out[1] = out[2] = std::uint8_t(s[0]);
            out[3] = std::uint8_t(s[1]);
            break;
          default:
            for (int k = 0; k < 4; ++k) out[k] = std::uint8_t(s[k]);
            break;
        }
      }
      // The next row's filter refers to restored bytes, so the copy is made after unfiltering.
      std::memcpy(previous.data(), row, stride);
      cursor += stride + 1;
    }
  }
  image.ok = true;
  return image;
}

PngImage load_png(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path.string());
  // The extra parentheses keep this from being parsed as a function declaration.
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_png(bytes.data(), bytes.size());
}

}  // namespace tarvelo::tools
