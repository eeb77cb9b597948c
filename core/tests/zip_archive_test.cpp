/*
 * Exercises ZipArchive from opening to decompression, on packs written by real tools and on small
 * archives built in memory with chosen fields bent. Opening parses the end record and the central
 * directory into entries; reading an entry goes back to the file by its stored path, finds the
 * body through the local header, then decompresses it and checks the CRC. Failures carry a
 * message, and many tests compare its exact text, so rewording an error or reordering the checks
 * breaks them. The last tests damage a valid archive with a repeatable random sequence and check
 * the byte-level helpers.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <map>

#include "tarvelo/core/whole_inflate.h"
#include "tarvelo/core/zip_archive.h"
#include "tarvelo/test_support/paths.h"
#include "test_support.h"

namespace tarvelo::core {
namespace {

using test::build_zip;
using test::RawEntry;
using test::RawZipOptions;

// The archive keeps the path and not the bytes, so dir must outlive it. A second call with the
// same name overwrites the file under any archive opened before, whose entries would then be read
// from the new bytes.
std::optional<ZipArchive> open_bytes(const test::TempDir& dir, const std::string& bytes, std::string* error,
                                     const char* name = "t.zip") {
  test::write_file(dir / name, bytes);
  return ZipArchive::open(dir / name, error);
}

// The pointer goes into z.entries and is good only while z lives and its entries stay unchanged.
const ZipEntry* find(const ZipArchive& z, const std::string& name) {
  for (const auto& e : z.entries)
    if (e.name == name) return &e;
  return nullptr;
}

// Folds success into the text "read", so one string comparison covers both outcomes and a failure
// shows its message.
std::string read_error(const ZipArchive& z, const std::string& name) {
  std::string error;
  const auto* e = find(z, name);
  if (!e) return "no entry";
  if (z.read_entry(*e, &error)) return "read";
  return error;
}

// Packs made by the real tools read back byte for byte.
class RealToolPacks : public ::testing::Test {
 protected:
  // Runs once for the suite, since the packs are costly to make and the tests only read them. zip
  // runs inside src, so entry names are relative to it, and writes one level up, so a pack can't
  // contain itself.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    test::write_sample_tree(*dir_ / "src");
    const auto src = test::quote(*dir_ / "src");
    ASSERT_EQ(test::run("cd " + src + " && zip -q -r -0 ../zip0.zip . && zip -q -r -9 ../zip9.zip ."), 0);
    ASSERT_EQ(test::run("python3 " +
                        test::quote(test_support::source_dir() + "/core/tests/tools/make_zip_fixtures.py") +
                        " " + src + " " + test::quote(dir_->path())),
              0);
  }
  static void TearDownTestSuite() { delete dir_; }
  static test::TempDir* dir_;
};
test::TempDir* RealToolPacks::dir_ = nullptr;

TEST_F(RealToolPacks, EveryFileReadsByteIdentical) {
  const std::map<std::string, std::uint16_t> packs = {{"zip0.zip", 0},      {"zip9.zip", 8},
                                                      {"py_stored.zip", 0}, {"py_deflate.zip", 8},
                                                      {"py_zip64.zip", 8},  {"py_zstd.zip", 93}};
  for (const auto& [pack, method] : packs) {
    std::string error;
    const auto z = ZipArchive::open(*dir_ / pack, &error);
    ASSERT_TRUE(z) << pack << ": " << error;
    int files = 0;
    bool saw_method = false;
    for (const auto& e : z->entries) {
      // Directory entries end in a slash and have no file content to compare.
      if (e.name.back() == '/') continue;
      ++files;
      const auto bytes = z->read_entry(e, &error);
      ASSERT_TRUE(bytes) << pack << " " << e.name << ": " << error;
      EXPECT_EQ(*bytes, test::read_file(*dir_ / "src" / e.name)) << pack << " " << e.name;
      // zip stores a file that deflating wouldn't shrink, so a pack may mix methods. One entry
      // above 1000 bytes with the expected method proves that its decompressor really ran.
      saw_method |= e.method == method && e.uncompressed_size > 1000;
    }
    EXPECT_EQ(files, 4) << pack;
    EXPECT_TRUE(saw_method) << pack << " has no large entry of method " << method;
  }
}

TEST_F(RealToolPacks, UnzipAcceptsTheFixtures) {
  for (const char* pack : {"zip0.zip", "zip9.zip", "py_stored.zip", "py_deflate.zip", "py_zip64.zip"})
    EXPECT_EQ(test::run("unzip -tqq " + test::quote(*dir_ / pack)), 0) << pack;
  // Debian's unzip predates method 93; check the Zstandard pack's frames with the zstd tool instead.
  std::string error;
  const auto z = ZipArchive::open(*dir_ / "py_zstd.zip", &error);
  ASSERT_TRUE(z);
  const ZipEntry* big = find(*z, "Routes/MyRoute/noise.bin");
  ASSERT_TRUE(big);
  ASSERT_EQ(big->method, 93);
  // read_local_header gives the offset where the body begins, past the name and extra field, so
  // the range read below is exactly the compressed frame.
  const auto body_at = z->read_local_header(*big, &error);
  ASSERT_TRUE(body_at);
  std::ifstream in(z->path, std::ios::binary);
  test::write_file(*dir_ / "frame.zst", *read_stream_range(in, *body_at, big->compressed_size));
  EXPECT_EQ(test::run("zstd -q -t " + test::quote(*dir_ / "frame.zst")), 0);
}

// Every deflate stream the real tools wrote gives the same bytes through libdeflate and through zlib.
TEST_F(RealToolPacks, BothInflatersGiveTheSameBytes) {
  int streams = 0;
  for (const char* pack : {"zip9.zip", "py_deflate.zip", "py_zip64.zip"}) {
    std::string error;
    const auto z = ZipArchive::open(*dir_ / pack, &error);
    ASSERT_TRUE(z) << pack << ": " << error;
    for (const auto& e : z->entries) {
      if (e.method != 8) continue;
      const auto raw = z->read_raw(e, &error);
      ASSERT_TRUE(raw) << error;
      // The spare byte in slow lets a stream longer than declared show up as a size difference.
      // fast has no spare, as inflate_whole must fill its output exactly.
      std::string fast(e.uncompressed_size, '\0'), slow(e.uncompressed_size + 1, '\0');
      EXPECT_TRUE(tarvelo::core::inflate_whole(tarvelo::core::DeflateWrapper::raw, raw->data(), raw->size(),
                                               fast.data(), fast.size()))
          << pack << " " << e.name;
      z_stream zs{};
      // Negative window bits select raw deflate, which is how ZIP stores it, without the zlib
      // header and checksum.
      ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw->data()));
      zs.avail_in = static_cast<uInt>(raw->size());
      zs.next_out = reinterpret_cast<Bytef*>(slow.data());
      zs.avail_out = static_cast<uInt>(slow.size());
      EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
      slow.resize(zs.total_out);
      inflateEnd(&zs);
      EXPECT_EQ(fast, slow) << pack << " " << e.name;
      ++streams;
    }
  }
  // Keeps the test from passing because the loop found nothing to compare.
  EXPECT_GE(streams, 6);
}

TEST_F(RealToolPacks, ZipSixtyFourFieldsAreTakenFromTheExtraBlock) {
  std::string error;
  const auto z = ZipArchive::open(*dir_ / "py_zip64.zip", &error);
  ASSERT_TRUE(z) << error;
  const ZipEntry* big = find(*z, "Routes/MyRoute/noise.bin");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->uncompressed_size, 300000u);
  EXPECT_GT(big->local_header_offset, 16u);
}

TEST(ZipArchive, OpenErrorsAreExact) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(ZipArchive::open(dir / "missing.zip", &error));
  EXPECT_EQ(error, "Cannot open archive.");
  // The end record alone takes 22 bytes, so 21 can't be an archive.
  EXPECT_FALSE(open_bytes(dir, std::string(21, '\0'), &error));
  EXPECT_EQ(error, "Not a ZIP archive (too small).");
  EXPECT_FALSE(open_bytes(dir, std::string(4000, 'x'), &error));
  EXPECT_EQ(error, "Not a ZIP archive (no end of central directory).");

  const auto empty = open_bytes(dir, build_zip({}), &error);
  ASSERT_TRUE(empty);
  EXPECT_EQ(test::read_file(dir / "t.zip").size(), 22u);
  EXPECT_TRUE(empty->entries.empty());

  // More entries declared than the directory holds.
  std::string bytes = build_zip({test::stored("a", "x")});
  // The end record is the last 22 bytes, as there is no comment; offset 10 in it is the low byte
  // of the total entry count. The directory still holds one entry, so parsing the second fails.
  bytes[bytes.size() - 22 + 10] = 2;
  EXPECT_FALSE(open_bytes(dir, bytes, &error));
  EXPECT_EQ(error, "Corrupt central directory entry.");

  // Directory beyond the end of the file.
  bytes = build_zip({test::stored("a", "x")});
  // Offset 19 is the top byte of the directory offset, so 0x10 moves the directory 0x10000000
  // bytes (256 MiB) further on.
  bytes[bytes.size() - 22 + 19] = 0x10;
  EXPECT_FALSE(open_bytes(dir, bytes, &error));
  EXPECT_EQ(error, "Central directory lies outside the archive.");

  // A locator that points at bytes without the ZIP64 signature.
  RawZipOptions z64;
  z64.zip64_end = true;
  bytes = build_zip({test::stored("a", "x")}, z64);
  // From the end backwards come the end record (22 bytes), the ZIP64 locator (20) and the ZIP64
  // end record (56), so this overwrites the P of its signature.
  bytes[bytes.size() - 22 - 20 - 56] = 'X';
  EXPECT_FALSE(open_bytes(dir, bytes, &error));
  EXPECT_EQ(error, "Corrupt ZIP64 end of central directory.");
}

TEST(ZipArchive, ZipSixtyFourEndRecordReplacesSaturatedValues) {
  test::TempDir dir;
  RawZipOptions z64;
  z64.zip64_end = true;
  RawEntry full = test::stored("full.bin", "0123456789");
  full.zip64 = true;
  RawEntry partial = test::stored("partial.bin", "abc");
  partial.zip64 = true;
  partial.zip64_values = 2;  // no room for the offset
  std::string error;
  const auto z = open_bytes(dir, build_zip({full, partial}, z64), &error);
  ASSERT_TRUE(z) << error;
  ASSERT_EQ(z->entries.size(), 2u);
  EXPECT_EQ(z->entries[0].compressed_size, 10u);
  EXPECT_EQ(z->entries[0].local_header_offset, 0u);
  EXPECT_EQ(*z->read_entry(z->entries[0], &error), "0123456789");
  EXPECT_EQ(z->entries[1].uncompressed_size, 3u);
  // Only the two sizes were in the extra block, so the offset keeps its saturated 32-bit value.
  // That doesn't stop the archive from opening; the entry fails when it is read, as no local
  // header lies there.
  EXPECT_EQ(z->entries[1].local_header_offset, 0xFFFFFFFFu);
  EXPECT_FALSE(z->read_entry(z->entries[1], &error));
  EXPECT_EQ(error, "Corrupt local header.");
}

TEST(ZipArchive, EndRecordSearchCopesWithComments) {
  test::TempDir dir;
  std::string error;
  RawZipOptions longest;
  // 65535 is the most the 16-bit comment length can state, which puts the end record 65557 bytes
  // before the end of the file, the furthest the search has to reach.
  longest.comment = std::string(65535, 'c');
  auto z = open_bytes(dir, build_zip({test::stored("a.txt", "A")}, longest), &error);
  ASSERT_TRUE(z) << error;
  EXPECT_EQ(z->entries.size(), 1u);

  // A stray end signature inside the comment must not hide the real record.
  RawZipOptions stray;
  // The signature and 18 zero bytes form a complete 22-byte end record with no entries and no
  // comment. Its comment length of 0 doesn't reach the end of the file, as four bytes follow it.
  // Taking it for the real one would give an empty archive, which the entry count below would
  // catch.
  stray.comment = "note PK\x05\x06" + std::string(18, '\0') + " end";
  z = open_bytes(dir, build_zip({test::stored("a.txt", "A")}, stray), &error);
  ASSERT_TRUE(z) << error;
  ASSERT_EQ(z->entries.size(), 1u);
  EXPECT_EQ(*z->read_entry(z->entries[0], &error), "A");
}

TEST(ZipArchive, NamesDecodeAsCp866UnicodeBlockOrUtf8) {
  test::TempDir dir;
  RawEntry cp866 = test::stored("\x80\xA0\\x.s", "1");  // "Аа" then a backslash
  RawEntry unicode = test::stored("\x80.s", "2");
  // The Unicode path block is a version byte of 1, a four-byte checksum field and then the UTF-8
  // name, here 1 + 4 + 7 = 12 bytes. Its name replaces the CP866 one from the header.
  std::string block;
  block.push_back(1);
  test::put32(block, 0);
  block += "\xC3\xA9t\xC3\xA9.s";
  test::put16(unicode.central_extra, 0x7075);
  test::put16(unicode.central_extra, static_cast<std::uint32_t>(block.size()));
  unicode.central_extra += block;
  RawEntry utf8 = test::stored("\xD0\x96.s", "3");
  // Flag bit 11 marks the name as UTF-8; without it the two bytes D0 96 would decode as two CP866
  // characters.
  utf8.flags = 0x0800;
  std::string error;
  const auto z = open_bytes(dir, build_zip({cp866, unicode, utf8}), &error);
  ASSERT_TRUE(z) << error;
  EXPECT_EQ(z->entries[0].name, "\xD0\x90\xD0\xB0/x.s");
  EXPECT_EQ(z->entries[1].name, "\xC3\xA9t\xC3\xA9.s");
  EXPECT_EQ(z->entries[2].name, "\xD0\x96.s");
}

TEST(ZipArchive, Cp866TableMatchesIconv) {
  test::TempDir dir;
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  test::write_file(dir / "cp866.bin", high);
  ASSERT_EQ(test::run("iconv -f CP866 -t UTF-8 " + test::quote(dir / "cp866.bin") + " > " +
                      test::quote(dir / "utf8.txt")),
            0);
  EXPECT_EQ(decode_cp866_name(high), test::read_file(dir / "utf8.txt"));
  EXPECT_EQ(decode_cp866_name(std::string("abc")), "abc");
}

TEST(ZipArchive, ReadErrorsAreExact) {
  test::TempDir dir;
  const std::string data = "the quick brown fox jumps over the lazy dog, again and again and again";
  RawEntry flipped = test::stored("flipped", data);
  flipped.body[3] ^= 1;
  RawEntry method12 = test::stored("method12", data);
  method12.method = 12;
  RawEntry encrypted = test::stored("encrypted", data);
  encrypted.flags = 1;
  // Method 12 is unsupported as well, so the expected message shows that encryption is checked
  // before the method.
  encrypted.method = 12;
  RawEntry mismatch = test::stored("mismatch", data);
  mismatch.uncompressed_size = data.size() + 1;
  RawEntry short_deflate = test::deflated("short", data);
  // The stream itself is sound and ends normally, hence zlib status 1 (Z_STREAM_END) in the
  // message, but it ends ten bytes short of the declared size.
  short_deflate.uncompressed_size = data.size() + 10;
  RawEntry huge_deflate = test::deflated("huge", data);
  huge_deflate.uncompressed_size = 0x100000000ULL;
  // 4 GiB doesn't fit the 32-bit size field, so it has to travel in the ZIP64 block.
  huge_deflate.zip64 = true;
  RawEntry garbage = test::deflated("garbage", data);
  // The first three bits, all ones, mean a final block of the reserved type 3, which zlib reports
  // as -3 (Z_DATA_ERROR).
  garbage.body = "\xFF\xFF\xFF\xFF\xFF\xFF";
  garbage.compressed_size = garbage.body.size();
  RawEntry bad_zstd = test::stored("badzstd", data);
  bad_zstd.method = 93;
  RawEntry empty = test::stored("empty", "");
  RawEntry descriptor = test::deflated("descriptor", data);
  // Flag 8 says the sizes follow the body in a data descriptor and the local header holds zeros,
  // so the reader must use the sizes from the central directory.
  descriptor.flags = 8;
  descriptor.zero_local_sizes = true;

  std::string error;
  const auto z = open_bytes(dir,
                            build_zip({flipped, method12, encrypted, mismatch, short_deflate, huge_deflate,
                                       garbage, bad_zstd, empty, descriptor}),
                            &error);
  ASSERT_TRUE(z) << error;
  EXPECT_EQ(read_error(*z, "flipped"), "CRC mismatch (archive changed or corrupt).");
  EXPECT_EQ(read_error(*z, "method12"), "Unsupported compression method 12.");
  EXPECT_EQ(read_error(*z, "encrypted"), "Encrypted entries are not supported.");
  EXPECT_EQ(read_error(*z, "mismatch"), "Stored entry size mismatch.");
  EXPECT_EQ(read_error(*z, "short"), "Deflate data is corrupt (zlib status 1).");
  EXPECT_EQ(read_error(*z, "huge"),
            "Entry huge claims 4294967296 bytes, more than the 1 GiB an entry may hold.");
  EXPECT_EQ(read_error(*z, "garbage"), "Deflate data is corrupt (zlib status -3).");
  EXPECT_EQ(read_error(*z, "badzstd"), "Zstandard data is corrupt: Unknown frame descriptor");
  EXPECT_EQ(read_error(*z, "empty"), "read");
  EXPECT_EQ(read_error(*z, "descriptor"), "read");
  EXPECT_EQ(*z->read_entry(*find(*z, "descriptor"), &error), data);

  // The file cut short inside a body.
  const std::string whole = build_zip({test::stored("a", data)});
  std::string cut = whole.substr(0, 30 + 1 + 4 + 10);
  test::write_file(dir / "cut.zip", cut);
  EXPECT_EQ(read_error(*z, "empty"), "read");
  // The copy keeps the entries of the intact archive but reads from another file, as if the
  // archive had changed on disk after it was opened. The 45 bytes of cut.zip hold a valid local
  // header but can't hold the 70-byte body; two bytes hold no header at all.
  ZipArchive moved = *z;
  moved.path = dir / "cut.zip";
  EXPECT_EQ(read_error(moved, "flipped"), "Archive is truncated.");
  test::write_file(dir / "cut.zip", "PK");
  EXPECT_EQ(read_error(moved, "flipped"), "Corrupt local header.");
  std::filesystem::remove(dir / "cut.zip");
  EXPECT_EQ(read_error(moved, "flipped"), "Cannot open archive.");
}

TEST(ZipArchive, DecompressEntryChecksSizes) {
  std::string error;
  const std::string data(100000, 'z');
  const std::string deflated = test::raw_deflate(data);
  // Longer output than declared fills the buffer; the CRC check decides later.
  EXPECT_EQ(ZipArchive::decompress_entry(deflated, 8, 10, &error)->size(), 10u);
  std::string frame(ZSTD_compressBound(data.size()), '\0');
  frame.resize(ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), 3));
  EXPECT_EQ(*ZipArchive::decompress_entry(frame, 93, data.size(), &error), data);
  // Unlike deflate above, a Zstandard body must match the declared size exactly.
  EXPECT_FALSE(ZipArchive::decompress_entry(frame, 93, data.size() + 1, &error));
  EXPECT_EQ(error, "Zstandard data is corrupt: size mismatch");
}

TEST(ZipArchive, HostileSizesNeverAllocateBeyondTheFile) {
  test::TempDir dir;
  std::string error;
  // Tiny bodies that claim gigabytes.
  RawEntry deflate_bomb = test::deflated("d", "abc");
  // Just below 0xFFFFFFFF, the value that points to a ZIP64 field, so this claim fits the plain
  // 32-bit field.
  deflate_bomb.uncompressed_size = 0xFFFFFFF0u;
  RawEntry zstd_bomb;
  {
    const std::string data = "abc";
    std::string frame(64, '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), 1));
    zstd_bomb = test::stored("z", frame);
    zstd_bomb.method = 93;
    zstd_bomb.uncompressed_size = 0xFFFFFFFFFFull;
    zstd_bomb.zip64 = true;
  }
  RawEntry stored_bomb = test::stored("s", "abc");
  stored_bomb.compressed_size = stored_bomb.uncompressed_size = 0x7FFFFFFFFFFFull;
  stored_bomb.zip64 = true;
  const auto z = open_bytes(dir, build_zip({deflate_bomb, zstd_bomb, stored_bomb}), &error);
  ASSERT_TRUE(z) << error;
  EXPECT_EQ(read_error(*z, "d"), "Entry d claims 4294967280 bytes, more than the 1 GiB an entry may hold.");
  EXPECT_EQ(read_error(*z, "z"),
            "Entry z claims 1099511627775 bytes, more than the 1 GiB an entry may hold.");
  EXPECT_EQ(read_error(*z, "s"),
            "Entry s claims 140737488355327 bytes, more than the 1 GiB an entry may hold.");
  // Within the limit, the bodies' own bounds refuse them.
  for (RawEntry* e : {&deflate_bomb, &zstd_bomb, &stored_bomb}) e->uncompressed_size = 0x3FFFFFF0u;
  // Both sizes of a stored entry must agree, or the size mismatch check would refuse it before the
  // read runs into the end of the file.
  stored_bomb.compressed_size = 0x3FFFFFF0u;
  // This rewrites t.zip, so z must not be read from here on. The new claims are 16 bytes under 1
  // GiB and pass the limit.
  const auto within = open_bytes(dir, build_zip({deflate_bomb, zstd_bomb, stored_bomb}), &error);
  ASSERT_TRUE(within) << error;
  // Deflate expands about 1032 to 1 at best, so a body of a few bytes can't back this claim. The
  // status is -3, not the 1 that a sound but short stream gives in ReadErrorsAreExact.
  EXPECT_EQ(read_error(*within, "d"), "Deflate data is corrupt (zlib status -3).");
  EXPECT_EQ(read_error(*within, "z"), "Zstandard data is corrupt: size mismatch");
  EXPECT_EQ(read_error(*within, "s"), "Archive is truncated.");

  // An end record declaring 65535 entries and a huge ZIP64 count in a few hundred bytes.
  RawZipOptions z64;
  z64.zip64_end = true;
  std::string bytes = build_zip({test::stored("a", "x")}, z64);
  // Offset 32 in the 56-byte ZIP64 end record is the 8-byte total entry count. Reserving memory
  // for that many entries would fail, whereas walking the directory stops at the missing second
  // entry.
  const std::size_t count_at = bytes.size() - 22 - 20 - 56 + 32;
  for (int i = 0; i < 8; ++i) bytes[count_at + i] = '\x7F';
  EXPECT_FALSE(open_bytes(dir, bytes, &error));
  EXPECT_EQ(error, "Corrupt central directory entry.");
}

TEST(ZipArchive, TruncationsAndByteFlipsFailCleanly) {
  test::TempDir dir;
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + "\n";
  RawEntry big = test::deflated("dir\\big.txt", text);
  big.zip64 = true;
  RawZipOptions z64;
  z64.zip64_end = true;
  z64.comment = "comment";
  const std::string original =
      build_zip({big, test::stored("small", "tiny"), test::stored("empty", "")}, z64);
  // The fixed seed repeats the same damage in each run, so a failing round can be reproduced. The
  // arithmetic wraps at 32 bits.
  std::uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = original;
    if (round < 60) {
      // The remainder is always below the full size, so at least one byte is cut off.
      bytes.resize(next() % bytes.size());
    } else {
      // One to four changes per round. The XOR value is 1 to 255 and never 0, so each change does
      // alter the byte it hits.
      for (int k = 0; k < 1 + round % 4; ++k)
        bytes[next() % bytes.size()] ^= static_cast<char>(1 + next() % 255);
    }
    std::string error;
    const auto z = open_bytes(dir, bytes, &error);
    if (!z) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++opened;
    for (const auto& e : z->entries) {
      std::string read_err;
      const auto data = z->read_entry(e, &read_err);
      if (data) {
        // Damage may go unnoticed in fields that don't matter, but returned data must match the
        // CRC the directory states.
        EXPECT_EQ(crc32_of(*data), e.crc32);
      } else {
        EXPECT_FALSE(read_err.empty());
      }
    }
  }
  // Without this floor the test would still pass if every damaged archive were refused at opening
  // and no entry were read.
  EXPECT_GT(opened, 50);
}

TEST(ZipArchive, HelpersReadLittleEndianAndRanges) {
  const std::string b = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
  EXPECT_EQ(read_u64_le(b, 1), 0x0908070605040302ull);
  EXPECT_EQ(crc32_of(std::string()), 0u);
  EXPECT_EQ(crc32_of(std::string("123456789")), 0xCBF43926u);
  std::istringstream in("abcdef");
  // A stream that an earlier read left at its end must still serve the next range. The refused
  // range, 4 + 3 past the six bytes, mustn't spoil the call after it, and an empty range right at
  // the end is valid.
  in.setstate(std::ios::eofbit);
  EXPECT_EQ(*read_stream_range(in, 2, 3), "cde");
  EXPECT_FALSE(read_stream_range(in, 4, 3));
  EXPECT_EQ(*read_stream_range(in, 6, 0), "");
}

}  // namespace
}  // namespace tarvelo::core
