/*
 * Builds ZIP archives byte by byte in memory and writes sample files to disk. A caller makes a
 * RawEntry by hand or through stored() or deflated(), may then alter its fields, and passes a list
 * of them to build_zip(), which returns the archive as a string. Sizes, checksum and flags are
 * copied from the entry without being compared with the body, so a test can describe an archive
 * that contradicts itself. The put helpers only append, so the order of the calls is the layout of
 * the file.
 */
#pragma once
// Shared helpers of the core tests: temporary folders, files, processes and a raw zip writer for
// layouts that real tools will not produce.

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include <tarvelo/test_support/temp_dir.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::core::test {

using test_support::quote;
using test_support::read_file;
using test_support::run;
using test_support::write_file;

class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("tarvelo-core") {}
};

inline std::uint32_t crc_of(const std::string& s) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Negative window bits make zlib emit a bare deflate stream without its own header and trailer,
// which is the form a ZIP member of method 8 holds.
inline std::string raw_deflate(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound() gives the worst-case size, so a single deflate() call with Z_FINISH can take
  // all the input and needs no loop.
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Without this cut the zero padding would count as part of the entry body.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Low byte first, as ZIP wants: put32 of 0x04034b50 appends 50 4B 03 04. Bits above the low 16 are
// dropped, so a length of 0x10005 would be written as 5.
inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}

// The size and crc fields are what the headers claim, while body is what gets written; nothing
// ties them together.
struct RawEntry {
  std::string name;
  std::string body;  // the bytes as stored
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  bool zip64 = false;             // 0xFFFFFFFF sizes and offset with a 0x0001 block
  // Lowering this shortens only the block; the central header still marks both sizes and the
  // offset as held there. build_zip() indexes an array of three values with it, so 3 is the upper
  // limit.
  std::size_t zip64_values = 3;   // how many of the three values the block holds
  std::string central_extra;      // further extra blocks
  bool zero_local_sizes = false;  // like a writer that used a data descriptor
};

inline RawEntry stored(std::string name, std::string data) {
  RawEntry e;
  e.name = std::move(name);
  // Checksum and size are taken before data is moved into the body, because the moved-from string
  // no longer has a known content.
  e.crc = crc_of(data);
  e.compressed_size = e.uncompressed_size = data.size();
  e.body = std::move(data);
  return e;
}

inline RawEntry deflated(std::string name, const std::string& data) {
  RawEntry e;
  e.name = std::move(name);
  e.method = 8;
  // The checksum covers the original bytes, not the deflated ones, as the ZIP format asks.
  e.crc = crc_of(data);
  e.body = raw_deflate(data);
  e.compressed_size = e.body.size();
  e.uncompressed_size = data.size();
  return e;
}

struct RawZipOptions {
  std::string comment;
  bool zip64_end = false;  // ZIP64 end record and locator, with 0xFFFF/0xFFFFFFFF in the end record
};

inline std::string build_zip(const std::vector<RawEntry>& entries, const RawZipOptions& options = {}) {
  std::string out;
  std::vector<std::uint64_t> offsets;
  for (const auto& e : entries) {
    // Remembered for the central directory, which is written later and must point back at this
    // local header.
    offsets.push_back(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.zero_local_sizes ? 0 : e.crc);
    put32(out, e.zero_local_sizes ? 0 : static_cast<std::uint32_t>(e.compressed_size));
    put32(out, e.zero_local_sizes ? 0 : static_cast<std::uint32_t>(e.uncompressed_size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 4);  // a local extra that differs from the central one
    out += e.name;
    // An empty extra block: two bytes of id and two of length make the 4 announced above. A reader
    // that finds the body with the central extra length would start at the wrong byte.
    put16(out, 0xCAFE);
    put16(out, 0);
    out += e.body;
  }
  const std::uint64_t dir_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    std::string extra;
    if (e.zip64) {
      std::string block;
      // The format fixes this order. With all three values the block is 24 bytes long, and 28 with
      // its id and length.
      const std::uint64_t values[3] = {e.uncompressed_size, e.compressed_size, offsets[i]};
      for (std::size_t k = 0; k < e.zip64_values; ++k) put64(block, values[k]);
      put16(extra, 0x0001);
      put16(extra, static_cast<std::uint32_t>(block.size()));
      extra += block;
    }
    extra += e.central_extra;
    put32(out, 0x02014b50);
    put16(out, 0x031E);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.crc);
    put32(out, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.compressed_size));
    put32(out, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.uncompressed_size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, static_cast<std::uint32_t>(extra.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offsets[i]));
    out += e.name;
    out += extra;
  }
  // Taken before any end record is appended, or those bytes would count as part of the directory.
  const std::uint64_t dir_size = out.size() - dir_offset;
  if (options.zip64_end) {
    const std::uint64_t record_at = out.size();
    put32(out, 0x06064b50);
    // The record size leaves out the signature and this field itself: 2+2+4+4 bytes and four
    // 64-bit values make 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, dir_size);
    put64(out, dir_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record_at);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The all-ones values send a reader to the ZIP64 record through the locator, which directly
  // precedes this end record.
  put16(out, options.zip64_end ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put16(out, options.zip64_end ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put32(out, options.zip64_end ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dir_size));
  put32(out, options.zip64_end ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dir_offset));
  put16(out, static_cast<std::uint32_t>(options.comment.size()));
  out += options.comment;
  return out;
}

// A small tree of content files, some of them large enough to compress in several blocks.
inline void write_sample_tree(const std::filesystem::path& root) {
  std::string big;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    // Unsigned overflow wraps, so the fixed seed yields the same bytes on each run. The top byte
    // is used because the low bits of such a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    big.push_back(static_cast<char>(x >> 24));
  }
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "Shape ( bridge.s " + std::to_string(i) + " )\r\n";
  write_file(root / "Routes" / "MyRoute" / "Shapes" / "Bridge.s", text);
  write_file(root / "Routes" / "MyRoute" / "noise.bin", big);
  write_file(root / "Global" / "empty.dat", "");
  write_file(root / "readme.txt", "hello\n");
}

}  // namespace tarvelo::core::test
