#include "tarvelo/core/zip_compression.h"

#include "tarvelo/core/zip_method.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>

namespace tarvelo::core {

namespace {

std::optional<std::string> deflate_raw(std::span<const char> bytes, std::int32_t level) {
  z_stream stream{};
  if (deflateInit2(&stream, level > 0 ? level : Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  // The bound always has room; big inputs start smaller and grow toward it, so that a
  // well-compressing file of gigabytes does not cost a second buffer of its own size.
  const std::size_t bound = deflateBound(&stream, uLong(bytes.size()));
  constexpr std::size_t eager = std::size_t(64) << 20;
  std::string out(bound <= eager ? bound : eager, '\0');
  // zlib counts in 32 bits per call, so inputs of 4 GiB and more go through in slices.
  constexpr std::size_t slice = std::size_t(1) << 30;
  std::size_t in_done = 0;
  int status = Z_OK;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  while (status == Z_OK) {
    if (stream.avail_in == 0) {
      const std::size_t n = std::min(slice, bytes.size() - in_done);
      stream.avail_in = uInt(n);
      in_done += n;
    }
    std::size_t produced = std::size_t(stream.total_out);
    if (produced == out.size()) out.resize(std::min(bound, out.size() * 2));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = uInt(std::min(slice, out.size() - produced));
    if (stream.avail_out == 0) break;
    status = deflate(&stream, in_done == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
  }
  const std::size_t produced = std::size_t(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

std::optional<std::string> zstd_frame(std::span<const char> bytes, std::int32_t level) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t size =
      ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level > 0 ? level : 9);
  if (ZSTD_isError(size)) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace

std::optional<std::string> compress_entry(std::span<const char> bytes, std::uint16_t method,
                                          std::int32_t level) {
  switch (method) {
    case zip_stored:
      return std::string(bytes.data(), bytes.size());
    case zip_deflate:
      return deflate_raw(bytes, level);
    case zip_zstd:
      return zstd_frame(bytes, level);
    default:
      return std::nullopt;
  }
}

}  // namespace tarvelo::core
