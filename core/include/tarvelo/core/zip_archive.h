#pragma once
// Read-only zip archives: stored, deflate and Zstandard entries, ZIP64, CRC-checked.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelo::core {

struct ZipEntry {
  std::string name;  // UTF-8, backslashes turned into '/'
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t dos_time = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::string stored_name;                // UTF-8 as stored, for judging what the maker wrote
  std::uint16_t version_made_by = 0;      // high byte: the maker's system (3: Unix)
  std::uint32_t external_attributes = 0;  // on Unix its high half is the file's mode
};

class ZipArchive {
 public:
  std::filesystem::path path;
  std::vector<ZipEntry> entries;

  // Reads and checks the whole central directory; no file stays open.
  static std::optional<ZipArchive> open(const std::filesystem::path& path, std::string* error);

  // The uncompressed, CRC-checked body of one entry. Safe on several threads at once.
  std::optional<std::string> read_entry(const ZipEntry& entry, std::string* error) const;

  // File offset of the entry's body.
  std::optional<std::uint64_t> read_local_header(const ZipEntry& entry, std::string* error) const;

  // The entry's bytes exactly as stored (not decompressed, not checked), for copying into another archive.
  std::optional<std::string> read_raw(const ZipEntry& entry, std::string* error) const;

  static std::optional<std::string> decompress_entry(std::span<const char> body, std::uint16_t method,
                                                     std::uint64_t uncompressed_size, std::string* error);

 private:
  // The body's offset from the entry's local header, read from an open archive.
  static std::optional<std::uint64_t> body_offset(std::istream& in, const ZipEntry& entry,
                                                  std::string* error);
};

std::uint32_t crc32_of(std::span<const char> bytes);

// Exactly length bytes at offset, or nothing when the stream cannot supply them.
std::optional<std::string> read_stream_range(std::istream& in, std::uint64_t offset, std::uint64_t length);

std::uint64_t read_u64_le(std::span<const char> bytes, std::size_t offset);

// DOS Cyrillic code page names to UTF-8.
std::string decode_cp866_name(std::span<const char> bytes);

}  // namespace tarvelo::core
