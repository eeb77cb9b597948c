#include "tarvelo/core/zip_archive.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <libdeflate.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <stdexcept>

#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/whole_inflate.h"

namespace tarvelo::core {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEndWindow = kEndRecordSize + 65535;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// Deflate cannot expand one input byte into more than 1032 output bytes.
constexpr std::uint64_t kDeflateMaxRatio = 1032;
constexpr const char* kCutShort = "the last frame is cut short";
// No file of a route comes near it; a larger claim is refused before anything is read.
constexpr std::uint64_t kLargestEntry = std::uint64_t{1} << 30;

std::uint16_t u16(std::span<const char> b, std::size_t at) { return load_le16(b.data() + at); }

std::uint32_t u32(std::span<const char> b, std::size_t at) { return load_le32(b.data() + at); }

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::optional<std::uint64_t> stream_size(std::istream& in) {
  in.clear();
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (!in || end < 0) return std::nullopt;
  return static_cast<std::uint64_t>(end);
}

// Highly compressed entries may legitimately be large; running out of memory is an error, not a crash.
// Grows (or shrinks) `out` to `size` bytes, new bytes zero.
bool allocate_more(std::string& out, std::uint64_t size, std::string* error) {
  try {
    out.resize(static_cast<std::size_t>(size));
    return true;
  } catch (const std::exception&) {  // bad_alloc, length_error
    set_error(error, "Not enough memory for the entry.");
    return false;
  }
}

bool allocate(std::string& out, std::uint64_t size, std::string* error) {
  out.clear();
  return allocate_more(out, size, error);
}

// What the frames can really produce, from their block headers: raw and RLE blocks give exactly
// their size, compressed ones at most the frame's largest block. Frame headers may claim any
// content size, so none is trusted. The bound is empty when the frames are malformed, with the
// reason: the decoder would stop at the same place, so they are refused without decoding; the
// largest window is that of the frame headers read up to there.
struct ZstdFrames {
  std::optional<std::uint64_t> bound;
  std::string fault;
  bool claim_too_large = false;
  std::uint64_t largest_window = 0;
};

ZstdFrames walk_zstd_frames(std::span<const char> body) {
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  const std::size_t n = body.size();
  ZstdFrames out;
  std::uint64_t total = 0, frame = 0;
  const auto fault = [&](const char* why) {
    out.fault = why;
    return out;
  };
  std::size_t at = 0;
  while (at < n) {
    ZSTD_frameHeader h{};
    if (const std::size_t r = ZSTD_getFrameHeader(&h, p + at, n - at); r != 0)
      return fault(ZSTD_isError(r) ? ZSTD_getErrorName(r) : kCutShort);
    if (h.frameType == ZSTD_skippableFrame) {
      // The library leaves a skippable frame's header size unset: it is always eight bytes.
      constexpr std::size_t header = ZSTD_SKIPPABLEHEADERSIZE;
      if (n - at < header || h.frameContentSize > n - at - header) return fault(kCutShort);
      at += header + static_cast<std::size_t>(h.frameContentSize);
      continue;
    }
    out.largest_window = std::max<std::uint64_t>(out.largest_window, h.windowSize);
    at += h.headerSize;
    frame = 0;
    for (bool last = false; !last;) {
      if (n - at < 3) return fault(kCutShort);
      const std::uint32_t header = p[at] | (p[at + 1] << 8) | (std::uint32_t(p[at + 2]) << 16);
      at += 3;
      last = header & 1;
      const std::uint32_t type = (header >> 1) & 3, size = header >> 3;
      if (type == 3) return fault("a block of the reserved type");
      // No block, whatever its type, holds or gives more than the frame's block size.
      if (size > h.blockSizeMax) return fault("a block is larger than its frame allows");
      const std::size_t stored = type == 1 ? 1 : size;  // an RLE block holds one byte
      if (n - at < stored) return fault(kCutShort);
      at += stored;
      frame += type == 2 ? h.blockSizeMax : size;
    }
    if (h.checksumFlag) {
      if (n - at < 4) return fault(kCutShort);
      at += 4;
    }
    if (h.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN && h.frameContentSize > frame)
      out.claim_too_large = true;
    total += frame;
    frame = 0;
  }
  out.bound = total;
  return out;
}

// The frames are decoded in one pass into a flat buffer, which is their window as well: no frame
// gets a window of its own, so the memory taken is the buffer alone, and the buffer grows only
// with what the frames really give, up to the declared size. Compressed blocks of a few bytes may
// each claim a whole block of output, so a small entry can pass the block bound with a declared
// size of gigabytes; it gets a buffer of its own size's order, and a larger one only once it has
// filled that. Each larger buffer, four times the one before, decodes from the start again: the
// passes before the last cost at most four thirds of it, and an entry that compresses less than
// fourfold takes one pass.
std::optional<std::string> decompress_zstd(std::span<const char> body, std::uint64_t declared,
                                           std::string* error) {
  auto corrupt = [&](const std::string& why) {
    set_error(error, "Zstandard data is corrupt: " + why);
    return std::nullopt;
  };
  const ZstdFrames frames = walk_zstd_frames(body);
  if (frames.bound && (frames.claim_too_large || *frames.bound < declared)) return corrupt("size mismatch");
  if (declared > SIZE_MAX - 1) return corrupt("size mismatch");
  // A window is a promise of how far back the frame reaches. Beyond zstd's default it is taken only
  // up to the declared size, and only from frames whose blocks can give that much.
  const std::uint64_t window_limit =
      std::max<std::uint64_t>(std::uint64_t{1} << ZSTD_WINDOWLOG_LIMIT_DEFAULT, frames.bound ? declared : 0);
  if (frames.largest_window > window_limit)
    return corrupt(ZSTD_getErrorString(ZSTD_error_frameParameter_windowTooLarge));
  if (!frames.bound) return corrupt(frames.fault);
  if (body.empty()) return corrupt(kCutShort);
  // A context per thread, reset for each entry: making one costs more than a small entry's frames.
  thread_local std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!dctx) {
    set_error(error, "Not enough memory for the entry.");
    return std::nullopt;
  }
  // One byte past the declared size shows frames that give more.
  const std::uint64_t limit = declared + 1;
  std::uint64_t capacity =
      std::min<std::uint64_t>(limit, std::max<std::uint64_t>(body.size() * 4ull, 1u << 16));
  std::string out;
  for (;;) {
    std::string().swap(out);  // the last pass's buffer goes before the next is taken
    if (!allocate(out, capacity, error)) return std::nullopt;
    ZSTD_DCtx_reset(dctx.get(), ZSTD_reset_session_and_parameters);
    const std::size_t r = ZSTD_decompressDCtx(dctx.get(), out.data(), out.size(), body.data(), body.size());
    if (!ZSTD_isError(r)) {
      if (r != declared) return corrupt("size mismatch");
      out.resize(r);
      return out;
    }
    if (ZSTD_getErrorCode(r) != ZSTD_error_dstSize_tooSmall) return corrupt(ZSTD_getErrorName(r));
    if (capacity == limit) return corrupt("size mismatch");
    capacity = capacity > limit / 4 ? limit : capacity * 4;
  }
}

}  // namespace

std::uint64_t read_u64_le(std::span<const char> bytes, std::size_t offset) {
  return static_cast<std::uint64_t>(u32(bytes, offset)) |
         (static_cast<std::uint64_t>(u32(bytes, offset + 4)) << 32);
}

std::optional<std::string> read_stream_range(std::istream& in, std::uint64_t offset, std::uint64_t length) {
  // Never size a buffer beyond what the stream holds: lengths come from the file itself.
  const auto size = stream_size(in);
  if (!size || offset > *size || length > *size - offset) return std::nullopt;
  std::string buffer(static_cast<std::size_t>(length), '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(buffer.data(), static_cast<std::streamsize>(length));
  if (!in) return std::nullopt;
  return buffer;
}

std::uint32_t crc32_of(std::span<const char> bytes) {
  // libdeflate's CRC-32 is the same function as zlib's, several times faster.
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    set_error(error, "Cannot open archive.");
    return std::nullopt;
  }
  const auto size_opt = stream_size(in);
  if (!size_opt) {
    set_error(error, "Cannot open archive.");
    return std::nullopt;
  }
  const std::uint64_t size = *size_opt;
  if (size < kEndRecordSize) {
    set_error(error, "Not a ZIP archive (too small).");
    return std::nullopt;
  }
  const std::uint64_t window_len = size < kEndWindow ? size : kEndWindow;
  const std::uint64_t window_start = size - window_len;
  const auto window = read_stream_range(in, window_start, window_len);
  if (!window) {
    set_error(error, "Cannot read archive end.");
    return std::nullopt;
  }
  const std::span<const char> w(*window);

  // A comment may hold a stray signature: prefer the record whose comment length reaches exactly
  // to the end of the file, else take the first signature from the end.
  std::optional<std::size_t> end_at;
  std::optional<std::size_t> first_found;
  for (std::size_t pos = w.size() - kEndRecordSize + 1; pos-- > 0;) {
    if (u32(w, pos) != kEndSignature) continue;
    if (!first_found) first_found = pos;
    if (pos + kEndRecordSize + u16(w, pos + 20) == w.size()) {
      end_at = pos;
      break;
    }
  }
  if (!end_at) end_at = first_found;
  if (!end_at) {
    set_error(error, "Not a ZIP archive (no end of central directory).");
    return std::nullopt;
  }
  std::uint64_t count = u16(w, *end_at + 10);
  std::uint64_t dir_size = u32(w, *end_at + 12);
  std::uint64_t dir_offset = u32(w, *end_at + 16);

  const std::uint64_t end_offset = window_start + *end_at;
  if (end_offset >= 20) {
    if (const auto locator = read_stream_range(in, end_offset - 20, 20);
        locator && u32(*locator, 0) == kZip64LocatorSignature) {
      const std::uint64_t record_at = read_u64_le(*locator, 8);
      const auto record = read_stream_range(in, record_at, 56);
      if (!record || u32(*record, 0) != kZip64EndSignature) {
        set_error(error, "Corrupt ZIP64 end of central directory.");
        return std::nullopt;
      }
      count = read_u64_le(*record, 32);
      dir_size = read_u64_le(*record, 40);
      dir_offset = read_u64_le(*record, 48);
    }
  }
  if (dir_offset > size || dir_size > size - dir_offset) {
    set_error(error, "Central directory lies outside the archive.");
    return std::nullopt;
  }
  const auto directory = read_stream_range(in, dir_offset, dir_size);
  if (!directory) {
    set_error(error, "Cannot read central directory.");
    return std::nullopt;
  }
  const std::span<const char> d(*directory);

  ZipArchive archive;
  archive.path = path;
  // The declared count is untrusted; no more headers than the buffer can hold are reserved.
  const std::uint64_t fit = d.size() / kCentralHeaderSize;
  archive.entries.reserve(static_cast<std::size_t>(count < fit ? count : fit));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (d.size() - at < kCentralHeaderSize || u32(d, at) != kCentralSignature) {
      set_error(error, "Corrupt central directory entry.");
      return std::nullopt;
    }
    ZipEntry e;
    e.version_made_by = u16(d, at + 4);
    e.flags = u16(d, at + 8);
    e.method = u16(d, at + 10);
    e.dos_time =
        static_cast<std::uint32_t>(u16(d, at + 12)) | (static_cast<std::uint32_t>(u16(d, at + 14)) << 16);
    e.crc32 = u32(d, at + 16);
    e.compressed_size = u32(d, at + 20);
    e.uncompressed_size = u32(d, at + 24);
    const std::size_t name_len = u16(d, at + 28);
    const std::size_t extra_len = u16(d, at + 30);
    const std::size_t comment_len = u16(d, at + 32);
    e.external_attributes = u32(d, at + 38);
    e.local_header_offset = u32(d, at + 42);
    const std::size_t record_len = kCentralHeaderSize + name_len + extra_len + comment_len;
    if (record_len > d.size() - at) {
      set_error(error, "Corrupt central directory entry.");
      return std::nullopt;
    }
    const auto raw_name = d.subspan(at + kCentralHeaderSize, name_len);
    const auto extra = d.subspan(at + kCentralHeaderSize + name_len, extra_len);

    std::optional<std::string> unicode_name;
    std::size_t x = 0;
    while (extra.size() - x >= 4) {
      const std::uint16_t id = u16(extra, x);
      const std::size_t data_len = u16(extra, x + 2);
      if (data_len > extra.size() - x - 4) break;
      const auto data = extra.subspan(x + 4, data_len);
      if (id == 0x0001) {
        std::size_t v = 0;
        auto take = [&](std::uint64_t& field) {
          if (field != 0xFFFFFFFFu) return;
          if (data.size() - v < 8) return;
          field = read_u64_le(data, v);
          v += 8;
        };
        take(e.uncompressed_size);
        take(e.compressed_size);
        take(e.local_header_offset);
      } else if (id == 0x7075 && data.size() > 5) {
        unicode_name = std::string(data.data() + 5, data.size() - 5);
      }
      x += 4 + data_len;
    }

    bool high = false;
    for (const char c : raw_name) high |= static_cast<unsigned char>(c) >= 0x80;
    if ((e.flags & 0x0800) == 0 && high) {
      e.name = unicode_name ? *unicode_name : decode_cp866_name(raw_name);
    } else {
      e.name.assign(raw_name.data(), raw_name.size());
    }
    e.stored_name = e.name;
    for (char& c : e.name) {
      if (c == '\\') c = '/';
    }
    archive.entries.push_back(std::move(e));
    at += record_len;
  }
  return archive;
}

std::optional<std::uint64_t> ZipArchive::read_local_header(const ZipEntry& entry, std::string* error) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    set_error(error, "Cannot open archive.");
    return std::nullopt;
  }
  return body_offset(in, entry, error);
}

std::optional<std::uint64_t> ZipArchive::body_offset(std::istream& in, const ZipEntry& entry,
                                                     std::string* error) {
  const auto header = read_stream_range(in, entry.local_header_offset, kLocalHeaderSize);
  if (!header || u32(*header, 0) != kLocalSignature) {
    set_error(error, "Corrupt local header.");
    return std::nullopt;
  }
  return entry.local_header_offset + kLocalHeaderSize + u16(*header, 26) + u16(*header, 28);
}

std::optional<std::string> ZipArchive::read_entry(const ZipEntry& entry, std::string* error) const {
  if (entry.flags & 0x0001) {
    set_error(error, "Encrypted entries are not supported.");
    return std::nullopt;
  }
  if (entry.method != 0 && entry.method != 8 && entry.method != 93) {
    set_error(error, "Unsupported compression method " + std::to_string(entry.method) + ".");
    return std::nullopt;
  }
  if (entry.uncompressed_size > kLargestEntry || entry.compressed_size > kLargestEntry) {
    set_error(error, "Entry " + entry.name + " claims " +
                         std::to_string(std::max(entry.uncompressed_size, entry.compressed_size)) +
                         " bytes, more than the 1 GiB an entry may hold.");
    return std::nullopt;
  }
  // One open of the archive for the header and the body: small entries pay mostly for opens.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    set_error(error, "Cannot open archive.");
    return std::nullopt;
  }
  const auto body_at = body_offset(in, entry, error);
  if (!body_at) return std::nullopt;
  std::optional<std::string> body = read_stream_range(in, *body_at, entry.compressed_size);
  if (!body) {
    set_error(error, "Archive is truncated.");
    return std::nullopt;
  }
  std::optional<std::string> data;
  if (entry.method == 0 && body->size() == entry.uncompressed_size) {
    data = std::move(body);  // stored: the body is the data, no copy
  } else {
    data = decompress_entry(*body, entry.method, entry.uncompressed_size, error);
    if (!data) return std::nullopt;
  }
  if (crc32_of(*data) != entry.crc32) {
    set_error(error, "CRC mismatch (archive changed or corrupt).");
    return std::nullopt;
  }
  return data;
}

std::optional<std::string> ZipArchive::decompress_entry(std::span<const char> body, std::uint16_t method,
                                                        std::uint64_t uncompressed_size, std::string* error) {
  if (method == 0) {
    if (body.size() != uncompressed_size) {
      set_error(error, "Stored entry size mismatch.");
      return std::nullopt;
    }
    return std::string(body.data(), body.size());
  }
  if (method == 8) {
    auto corrupt = [&](int status) {
      set_error(error, "Deflate data is corrupt (zlib status " + std::to_string(status) + ").");
      return std::nullopt;
    };
    // One inflate call with 32-bit counts.
    if (uncompressed_size > 0xFFFFFFFFu || body.size() > 0xFFFFFFFFu) return corrupt(Z_BUF_ERROR);
    // A size the body cannot possibly expand to is hostile; refuse it before allocating.
    if (uncompressed_size > (static_cast<std::uint64_t>(body.size()) + 1) * kDeflateMaxRatio)
      return corrupt(Z_DATA_ERROR);
    std::string out;
    if (!allocate(out, uncompressed_size, error)) return std::nullopt;
    if (inflate_whole(DeflateWrapper::raw, body.data(), body.size(), out.data(), out.size())) return out;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) {
      set_error(error, "inflateInit2 failed.");
      return std::nullopt;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    zs.avail_in = static_cast<uInt>(body.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&zs, Z_FINISH);
    const uLong total = zs.total_out;
    inflateEnd(&zs);
    if ((status == Z_STREAM_END || status == Z_BUF_ERROR) && total == uncompressed_size) return out;
    return corrupt(status);
  }
  if (method == 93) return decompress_zstd(body, uncompressed_size, error);
  set_error(error, "Unsupported compression method " + std::to_string(method) + ".");
  return std::nullopt;
}

}  // namespace tarvelo::core
