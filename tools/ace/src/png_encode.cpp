/*
 * Turns a block of 8-bit RGBA pixels into a complete PNG held in memory. Each row is tried with
 * the five PNG filters and stored behind the number of the best one, then all rows are deflated
 * together and wrapped in length, type and CRC by the chunk writer. An empty result means bad
 * dimensions or a zlib failure.
 */
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "tarvelo/ace_tool/png_codec.h"

namespace tarvelo::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_be32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// With a = 10, b = 20, c = 10 the estimate p is 20 and b wins; on ties the order a, b, c must
// hold, because a decoder repeats the same choice.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

}  // namespace

void append_png_chunk(Bytes& out, const char type[4], const Bytes& data) {
  put_be32(out, std::uint32_t(data.size()));
  // The CRC covers type and data but not the length, so the start is taken after the length is
  // written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, std::uint32_t(crc32(0L, out.data() + start, uInt(out.size() - start))));
}

Bytes encode_png(std::uint32_t width, std::uint32_t height, const Bytes& pixels) {
  if (width == 0 || height == 0 || pixels.size() != std::uint64_t(width) * height * 4) return {};
  const std::size_t stride = std::size_t(width) * 4;
  Bytes rows;
  rows.reserve((stride + 1) * height);
  Bytes zero(stride, 0), candidate(stride), best(stride);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = &pixels[y * stride];
    const std::uint8_t* up = y ? &pixels[(y - 1) * stride] : zero.data();
    long best_measure = -1;
    int best_filter = 0;
    for (int filter = 0; filter <= 4; ++filter) {
      long measure = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= 4 ? row[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
        int predicted = 0;
        switch (filter) {
          case 1:
            predicted = a;
            break;
          case 2:
            predicted = b;
            break;
          case 3:
            predicted = (a + b) / 2;
            break;
          case 4:
            predicted = paeth(a, b, c);
            break;
          default:
            break;
        }
        candidate[i] = std::uint8_t(row[i] - predicted);
        // Residues count as signed bytes: 255 means -1 and adds 1, so small steps either way score
        // low.
        measure += std::abs(int(std::int8_t(candidate[i])));
      }
      if (best_measure < 0 || measure < best_measure) {
        best_measure = measure;
        best_filter = filter;
        // The loser's buffer is reused, as the next filter overwrites all of it.
        best.swap(candidate);
      }
    }
    rows.push_back(std::uint8_t(best_filter));
    rows.insert(rows.end(), best.begin(), best.end());
  }

  uLongf packed = compressBound(uLong(rows.size()));
  Bytes stream(packed);
  if (compress2(stream.data(), &packed, rows.data(), uLong(rows.size()), 9) != Z_OK) return {};
  stream.resize(packed);

  Bytes out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  append_png_chunk(out, "IHDR", ihdr);
  append_png_chunk(out, "IDAT", stream);
  append_png_chunk(out, "IEND", {});
  return out;
}

}  // namespace tarvelo::tools
