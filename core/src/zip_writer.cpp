/*
 * Builds a ZIP archive in a temporary file beside the target and renames it over the target once
 * it is complete. Each add appends a local header and the entry's bytes, then records the entry
 * and moves a running offset; finish turns those records into the central directory and end
 * records, so adds come before finish. The first error is kept and makes later add and finish
 * calls return false, so a caller may check once at the end. A writer destroyed without a
 * successful finish removes its temporary file and leaves the target as it was.
 */
#include "tarvelo/core/zip_writer.h"

#include "tarvelo/core/zip_method.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tarvelo::core {

namespace {

// This limit and the next are themselves the markers that send a reader to the ZIP64 fields, so a
// value equal to the limit already needs ZIP64.
constexpr std::uint64_t zip32_limit = 0xFFFFFFFFull;
constexpr std::uint64_t entry_count_limit = 0xFFFFull;
constexpr std::uint16_t made_by_unix = 0x033F;  // version 6.3, Unix

class Bytes {
 public:
  void u16(std::uint64_t v) { put(v, 2); }
  void u32(std::uint64_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void text(std::string_view s) { data_.append(s); }
  const std::string& str() const { return data_; }
  std::size_t size() const { return data_.size(); }

 private:
  // Appends the low byte first, as ZIP requires: u32(0x04034b50) gives 50 4B 03 04. Bits above the
  // n bytes are dropped, so callers check or clamp values beforehand.
  void put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data_.push_back(char((v >> (8 * i)) & 0xFF));
  }
  std::string data_;
};

std::uint16_t version_needed(std::uint16_t method, bool zip64) {
  if (method == zip_zstd) return 63;
  return zip64 ? 45 : 20;
}

// With zip64 set, a value becomes the marker even when it would fit, so the matching extra field
// or ZIP64 record must carry every value clamped under that flag.
std::uint32_t clamp32(std::uint64_t v, bool zip64) {
  return zip64 ? std::uint32_t(zip32_limit) : std::uint32_t(v);
}

}  // namespace

struct ZipWriter::Impl {
  std::filesystem::path target;
  std::filesystem::path temporary;
  int fd = -1;
  std::vector<ZipEntry> entries;
  // Bytes written so far, which is where the next local header, or finally the central directory,
  // begins.
  std::uint64_t offset = 0;
  bool finished = false;
  std::string error;

  void fail(std::string text) {
    if (error.empty()) error = std::move(text);
  }
  void fail_write() { fail("Write failed: " + temporary.string()); }

  // Whole buffer or nothing usable: a short write (disk full) counts as a failure.
  bool write_all(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= std::size_t(n);
    }
    return true;
  }
  bool close_file() {
    if (fd < 0) return true;
    const int status = ::close(fd);
    // Cleared even when close fails, so a later call cannot close a descriptor number that has
    // been reused.
    fd = -1;
    return status == 0;
  }
};

ZipWriter::ZipWriter(std::filesystem::path target) : impl_(std::make_unique<Impl>()) {
  impl_->target = std::move(target);
  impl_->temporary = impl_->target;
  impl_->temporary += ".tmp";
  // A leftover temporary file is replaced, but never written through: it is unlinked (a link
  // planted there goes, not its target) and created anew, exclusively.
  ::unlink(impl_->temporary.c_str());
  impl_->fd = ::open(impl_->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (impl_->fd < 0) impl_->fail("Cannot create " + impl_->temporary.string());
}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;

ZipWriter::~ZipWriter() {
  if (!impl_ || impl_->finished) return;
  impl_->close_file();
  std::error_code ignored;
  std::filesystem::remove(impl_->temporary, ignored);
}

const std::string& ZipWriter::error() const { return impl_->error; }
const std::vector<ZipEntry>& ZipWriter::entries() const { return impl_->entries; }

bool ZipWriter::add(std::string_view name, std::span<const char> data, ZipCompression compression,
                    std::uint32_t dos_time) {
  if (!impl_->error.empty()) return false;
  const std::uint32_t crc = crc32_of(data);
  // Falls back to stored when compression fails or saves nothing: 10 bytes that pack to 10 or more
  // are written as they are.
  if (compression.method != zip_stored) {
    if (auto packed = compress_entry(data, compression.method, compression.level);
        packed && packed->size() < data.size())
      return write_local_header(name, *packed, compression.method, crc, data.size(), dos_time);
  }
  return write_local_header(name, data, zip_stored, crc, data.size(), dos_time);
}

// Writes bytes that are already packed. The method, CRC and unpacked size go into the headers as
// given, so they must describe what these bytes unpack to.
bool ZipWriter::add_compressed(std::string_view name, std::span<const char> bytes, std::uint16_t method,
                               std::uint32_t crc32, std::uint64_t uncompressed_size, std::uint32_t dos_time) {
  if (!impl_->error.empty()) return false;
  return write_local_header(name, bytes, method, crc32, uncompressed_size, dos_time);
}

bool ZipWriter::write_local_header(std::string_view name, std::span<const char> bytes, std::uint16_t method,
                                   std::uint32_t crc32, std::uint64_t uncompressed_size,
                                   std::uint32_t dos_time) {
  if (!impl_->error.empty()) return false;
  if (name.size() > 0xFFFF) {
    // The name length is a 16-bit field; a longer name cannot be written faithfully.
    impl_->fail("Entry name too long (" + std::to_string(name.size()) + " bytes)");
    return false;
  }
  const std::uint64_t compressed_size = bytes.size();
  // One oversized value moves both sizes to the extra field: 5 GiB packed to 10 bytes sets both
  // 32-bit fields to 0xFFFFFFFF.
  const bool zip64 = compressed_size >= zip32_limit || uncompressed_size >= zip32_limit;

  Bytes header;
  header.u32(0x04034b50);
  header.u16(version_needed(method, zip64));
  header.u16(0x0800);
  header.u16(method);
  header.u16(dos_time & 0xFFFF);
  header.u16(dos_time >> 16);
  header.u32(crc32);
  header.u32(clamp32(compressed_size, zip64));
  header.u32(clamp32(uncompressed_size, zip64));
  header.u16(name.size());
  // Two bytes of tag, two of length and two 8-byte sizes make 20.
  header.u16(zip64 ? 20 : 0);
  header.text(name);
  if (zip64) {
    header.u16(0x0001);
    header.u16(16);
    header.u64(uncompressed_size);
    header.u64(compressed_size);
  }
  if (!impl_->write_all(header.str().data(), header.size()) ||
      !impl_->write_all(bytes.data(), bytes.size())) {
    impl_->fail_write();
    return false;
  }
  // The entry as a reader of the finished archive sees it.
  impl_->entries.push_back(ZipEntry{.name = std::string(name),
                                    .method = method,
                                    .flags = 0x0800,
                                    .crc32 = crc32,
                                    .dos_time = dos_time,
                                    .compressed_size = compressed_size,
                                    .uncompressed_size = uncompressed_size,
                                    .local_header_offset = impl_->offset,
                                    .stored_name = std::string(name),
                                    .version_made_by = made_by_unix,
                                    .external_attributes = !name.empty() && name.back() == '/' ? 0x10u : 0u});
  // Moved only after both writes succeed; the entry recorded above holds the old value, the start
  // of its own header.
  impl_->offset += header.size() + compressed_size;
  return true;
}

// The accept callback gets the closed temporary file, complete enough to open as an archive, and
// can veto the rename by returning false. Calling finish again after success returns true without
// writing.
bool ZipWriter::finish(const std::function<bool(const std::filesystem::path&)>& accept) {
  if (!impl_->error.empty()) return false;
  if (impl_->finished) return true;

  Bytes directory;
  for (const ZipEntry& e : impl_->entries) {
    // Decided anew because the offset counts too: a small entry beyond 4 GiB has a plain local
    // header but needs ZIP64 here.
    const bool zip64 = e.compressed_size >= zip32_limit || e.uncompressed_size >= zip32_limit ||
                       e.local_header_offset >= zip32_limit;
    directory.u32(0x02014b50);
    directory.u16(e.version_made_by);
    directory.u16(version_needed(e.method, zip64));
    directory.u16(e.flags);
    directory.u16(e.method);
    directory.u16(e.dos_time & 0xFFFF);
    directory.u16(e.dos_time >> 16);
    directory.u32(e.crc32);
    directory.u32(clamp32(e.compressed_size, zip64));
    directory.u32(clamp32(e.uncompressed_size, zip64));
    directory.u16(e.name.size());
    directory.u16(zip64 ? 28 : 0);
    directory.u16(0);  // comment
    directory.u16(0);  // disk
    directory.u16(0);  // internal attributes
    directory.u32(e.external_attributes);
    directory.u32(clamp32(e.local_header_offset, zip64));
    directory.text(e.name);
    if (zip64) {
      directory.u16(0x0001);
      directory.u16(24);
      directory.u64(e.uncompressed_size);
      directory.u64(e.compressed_size);
      directory.u64(e.local_header_offset);
    }
  }

  const std::uint64_t dir_offset = impl_->offset;
  const std::uint64_t dir_size = directory.size();
  const std::uint64_t count = impl_->entries.size();
  const bool zip64 = count >= entry_count_limit || dir_offset >= zip32_limit || dir_size >= zip32_limit;

  Bytes end;
  if (zip64) {
    end.u32(0x06064b50);
    // Length of the record after this field: 2 + 2 + 4 + 4 bytes and four 8-byte values make 44.
    end.u64(44);
    end.text(std::string_view("\x3F\x03", 2));
    end.u16(45);
    end.u32(0);
    end.u32(0);
    end.u64(count);
    end.u64(count);
    end.u64(dir_size);
    end.u64(dir_offset);
    end.u32(0x07064b50);
    end.u32(0);
    end.u64(dir_offset + dir_size);
    end.u32(1);
  }
  end.u32(0x06054b50);
  end.u16(0);
  end.u16(0);
  end.u16(zip64 ? entry_count_limit : count);
  end.u16(zip64 ? entry_count_limit : count);
  end.u32(clamp32(dir_size, zip64));
  end.u32(clamp32(dir_offset, zip64));
  end.u16(0);

  const bool written = impl_->write_all(directory.str().data(), directory.size()) &&
                       impl_->write_all(end.str().data(), end.size());
  // Closing is tested first so that it happens even after a failed write; its own failure counts
  // because a delayed write error can surface there.
  if (!impl_->close_file() || !written) {
    impl_->fail_write();
    return false;
  }
  if (accept && !accept(impl_->temporary)) {
    impl_->fail("Written archive was not accepted: " + impl_->temporary.string());
    return false;
  }
  std::error_code ec;
  // On POSIX this replaces an existing target in one step, so a reader opens either the old
  // archive or the new one.
  std::filesystem::rename(impl_->temporary, impl_->target, ec);
  if (ec) {
    impl_->fail("Cannot replace " + impl_->target.string() + ": " + ec.message());
    return false;
  }
  impl_->finished = true;
  return true;
}

// Packs local time with the date in the high 16 bits and the time in the low 16. Seconds are
// halved, so odd ones round down: 2024-05-17 13:45:31 gives date 0x58B1 and time 0x6DAF, together
// 0x58B16DAF.
std::uint32_t dos_date_time(std::filesystem::file_time_type file_time) {
  using namespace std::chrono;
  const auto system = time_point_cast<seconds>(std::chrono::file_clock::to_sys(file_time));
  const std::time_t t = system_clock::to_time_t(system);
  std::tm local{};
  if (!localtime_r(&t, &local)) return (0u << 25 | 1u << 21 | 1u << 16);  // 1980-01-01 00:00:00
  int year = local.tm_year + 1900;
  // Only the year is clamped; month, day and time stay, so 1975-03-02 becomes 1980-03-02.
  if (year < 1980) year = 1980;
  if (year > 2107) year = 2107;  // the 7-bit year field ends there
  const std::uint32_t date =
      std::uint32_t(year - 1980) << 9 | std::uint32_t(local.tm_mon + 1) << 5 | std::uint32_t(local.tm_mday);
  const std::uint32_t time =
      std::uint32_t(local.tm_hour) << 11 | std::uint32_t(local.tm_min) << 5 | std::uint32_t(local.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace tarvelo::core
