#pragma once
// Writes zip archives (stored, deflate, Zstandard; ZIP64 when needed) through a temporary file
// that replaces the target only when the archive is complete.

#include "tarvelo/core/zip_archive.h"
#include "tarvelo/core/zip_compression.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {

class ZipWriter {
 public:
  // Creates "<target>.tmp" at once; a failure is kept in error() and fails every later call.
  explicit ZipWriter(std::filesystem::path target);
  static ZipWriter open(std::filesystem::path target) { return ZipWriter(std::move(target)); }
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  // An unfinished writer deletes its temporary file; the target is never touched.
  ~ZipWriter();

  // Computes the CRC-32 and stores the compressed form only when it is strictly shorter.
  bool add(std::string_view name, std::span<const char> data, ZipCompression compression,
           std::uint32_t dos_time);
  // Bytes already in their final form; the caller vouches for method, CRC-32 and size.
  bool add_compressed(std::string_view name, std::span<const char> bytes, std::uint16_t method,
                      std::uint32_t crc32, std::uint64_t uncompressed_size, std::uint32_t dos_time);
  // Central directory and end records, then the temporary file replaces the target. accept, when
  // given, sees the complete temporary file first; refusing it leaves the target untouched.
  bool finish(const std::function<bool(const std::filesystem::path& written)>& accept = {});

  const std::string& error() const;
  const std::vector<ZipEntry>& entries() const;

 private:
  bool write_local_header(std::string_view name, std::span<const char> bytes, std::uint16_t method,
                          std::uint32_t crc32, std::uint64_t uncompressed_size, std::uint32_t dos_time);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A file's last-write time as a local DOS date-time (date high, time low; years before 1980 as 1980).
std::uint32_t dos_date_time(std::filesystem::file_time_type file_time);

}  // namespace tarvelo::core
