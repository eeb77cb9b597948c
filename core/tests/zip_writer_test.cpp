// The zip writer and entry compression, checked against our reader and the real unzip.
#include "tarvelo/core/zip_writer.h"
#include "tarvelo/core/zip_archive.h"
#include "tarvelo/core/zip_compression.h"
#include "tarvelo/core/zip_method.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace tarvelo::core;

namespace {

class ZipWriterTest : public ::testing::Test {
 protected:
  tarvelo::test_support::TempDir dir_{"tarvelo-zipwriter"};
};

using tarvelo::test_support::read_file;

// The redirection is appended last, so it would override one inside the command. A caller that
// sends output to a file must call the test_support version directly, as the unzip -p check does.
int run(const std::string& command) { return tarvelo::test_support::run(command + " >/dev/null 2>&1"); }

std::string text_data(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "Tarvelo shapes, textures and track sections. ";
  // The loop adds whole 45-byte phrases and may overshoot, so the tail is cut. For n = 20000 it
  // stops at 445 phrases, 20025 bytes, and drops 25.
  s.resize(n);
  return s;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run. Each character takes the low 8 bits of one 32-bit draw.
std::string noise_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// Unpacks in a single call, so size must be the exact content length: a stream that ends early,
// runs longer or is damaged gives the marker text instead, which then fails the caller's
// comparison.
std::string inflate_raw(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header or checksum, the form zip entries
  // hold.
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return status == Z_STREAM_END && z.total_out == size ? out : std::string("inflate failed");
}

// The reference for byte-for-byte comparison with compress_entry. Window bits, memory level and
// strategy all shape the output, so changing one here breaks the equality even when the data still
// unpacks.
std::string raw_deflate_at(const std::string& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, one deflate call with Z_FINISH completes the stream, and no loop
  // is needed.
  std::string out(deflateBound(&z, uLong(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string zstd_at(const std::string& data, int level) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  // The library reports an error as a huge size value, so a failed compression makes resize throw
  // instead of passing on a wrong string.
  out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level));
  return out;
}

}  // namespace

TEST(ZipMethodNames, ParseAndNameAreExactAndRoundTrip) {
  EXPECT_EQ(parse_zip_method("store"), 0);
  EXPECT_EQ(parse_zip_method("stored"), 0);
  EXPECT_EQ(parse_zip_method("Deflate"), std::nullopt);
  EXPECT_EQ(parse_zip_method("ZSTD"), std::nullopt);
  EXPECT_EQ(zip_method_name(12), "unknown");
  EXPECT_EQ(zip_method_name(1), "unknown");
  // Starting from the number covers just the one spelling that zip_method_name returns, which is
  // why both spellings of method 0 are checked separately above.
  for (std::uint16_t m : std::initializer_list<std::uint16_t>{0, 8, 93})
    EXPECT_EQ(parse_zip_method(zip_method_name(m)), m);
}

TEST(ZipCompression, LevelsAndMethodsFollowTheirDefaults) {
  const std::string data = text_data(20000) + noise_bytes(3000, 1);
  // Method 0 ignores the level: 7 is accepted and the bytes come back unchanged.
  EXPECT_EQ(compress_entry(data, 0, 7), data);
  EXPECT_EQ(compress_entry({}, 0, 0), std::string());
  // Zero and negative levels mean the default, 6 for deflate and 9 for Zstandard below. A level
  // above deflate's 9 is refused, not clamped.
  EXPECT_EQ(compress_entry(data, 8, 0), raw_deflate_at(data, 6));
  EXPECT_EQ(compress_entry(data, 8, -5), raw_deflate_at(data, 6));
  EXPECT_EQ(compress_entry(data, 8, 9), raw_deflate_at(data, 9));
  EXPECT_EQ(compress_entry(data, 8, 10), std::nullopt);
  EXPECT_EQ(compress_entry(data, 93, 0), zstd_at(data, 9));
  EXPECT_EQ(compress_entry(data, 93, 3), zstd_at(data, 3));
  EXPECT_EQ(compress_entry(data, 12, 0), std::nullopt);

  EXPECT_EQ(inflate_raw(*compress_entry(data, 8, 0), data.size()), data);
  const std::string frame = *compress_entry(data, 93, 0);
  std::string back(data.size(), '\0');
  EXPECT_EQ(ZSTD_decompress(back.data(), back.size(), frame.data(), frame.size()), data.size());
  EXPECT_EQ(back, data);
}

TEST_F(ZipWriterTest, EmptyArchiveIsTheBareEndRecord) {
  ZipWriter writer(dir_ / "empty.zip");
  ASSERT_TRUE(writer.finish()) << writer.error();
  // The end record is 22 bytes: a 4-byte signature, then 18 bytes of counts, sizes, offset and
  // comment length, all zero when there are no entries.
  EXPECT_EQ(read_file(dir_ / "empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(writer.finish());  // a second finish writes nothing
  EXPECT_FALSE(fs::exists(dir_ / "empty.zip.tmp"));
}

TEST_F(ZipWriterTest, EntriesReadBackThroughOurReaderAndUnzip) {
  const fs::path target = dir_ / "pack.zip";
  const std::string text = text_data(50000), noise = noise_bytes(4000, 2);
  // Copied out of the writer, so the list can still be compared once the writer has gone out of
  // scope.
  std::vector<ZipEntry> written;
  {
    ZipWriter writer(target);
    ASSERT_TRUE(writer.add("tarvelo-pack.ini", std::string("[Pack]\nName = p\n"), {0, 0}, 0));
    ASSERT_TRUE(writer.add("ROUTES/Demo/demo.trk", text, {8, 0}, 0x586570E4));
    ASSERT_TRUE(writer.add("ROUTES/Demo/noise.bin", noise, {8, 9}, 0x586570E4));  // does not pay: stored
    ASSERT_TRUE(writer.add("ROUTES/Demo/empty.dat", std::string(), {93, 0}, 0));
    ASSERT_TRUE(writer.add("ROUTES/Demo/dir/", std::string(), {0, 0}, 0));
    ASSERT_TRUE(writer.add("ROUTES/Demo/demo.trk", text, {8, 0}, 0));  // duplicates are both kept
    ASSERT_TRUE(writer.finish()) << writer.error();
    ASSERT_EQ(writer.entries().size(), 6u);
    EXPECT_EQ(writer.entries()[1].method, 8);
    EXPECT_EQ(writer.entries()[2].method, 0);
    // Zstandard was asked for, but an empty entry has nothing to gain from it and is stored. The
    // CRC-32 of no bytes is 0.
    EXPECT_EQ(writer.entries()[3].method, 0);
    EXPECT_EQ(writer.entries()[3].crc32, 0u);
    written = writer.entries();
  }
  std::string error;
  auto archive = ZipArchive::open(target, &error);
  ASSERT_TRUE(archive) << error;
  ASSERT_EQ(archive->entries.size(), 6u);
  // The writer's list is what a reader of the archive finds.
  for (std::size_t i = 0; i < written.size(); ++i) {
    // Entries are paired by position, not by name, so this also checks that order is kept and that
    // the two demo.trk entries stay distinct.
    const ZipEntry &w = written[i], &r = archive->entries[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(w.name, r.name);
    EXPECT_EQ(w.stored_name, r.stored_name);
    EXPECT_EQ(w.method, r.method);
    EXPECT_EQ(w.flags, r.flags);
    EXPECT_EQ(w.crc32, r.crc32);
    EXPECT_EQ(w.dos_time, r.dos_time);
    EXPECT_EQ(w.compressed_size, r.compressed_size);
    EXPECT_EQ(w.uncompressed_size, r.uncompressed_size);
    EXPECT_EQ(w.local_header_offset, r.local_header_offset);
    EXPECT_EQ(w.version_made_by, r.version_made_by);
    EXPECT_EQ(w.external_attributes, r.external_attributes);
  }
  EXPECT_EQ(archive->entries[1].dos_time, 0x586570E4u);
  // Bit 11 of the flags marks the name as UTF-8.
  EXPECT_EQ(archive->entries[1].flags, 0x0800);
  EXPECT_EQ(*archive->read_entry(archive->entries[1], &error), text);
  EXPECT_TRUE(*archive->read_entry(archive->entries[2], &error) == noise);
  EXPECT_EQ(*archive->read_entry(archive->entries[3], &error), "");

  EXPECT_EQ(run("unzip -t " + target.string()), 0);
  EXPECT_EQ(tarvelo::test_support::run("unzip -p " + target.string() + " ROUTES/Demo/noise.bin > " +
                                       (dir_ / "noise.out").string()),
            0);
  EXPECT_TRUE(read_file(dir_ / "noise.out") == noise);
  // The directory entry carries the DOS folder attribute.
  EXPECT_EQ(run("python3 -c \"import zipfile,sys; sys.exit(zipfile.ZipFile('" + target.string() +
                "').getinfo('ROUTES/Demo/dir/').external_attr != 0x10)\""),
            0);
}

TEST_F(ZipWriterTest, RawCopyKeepsStoredBytesAndReportsTruncation) {
  const fs::path source = dir_ / "in.zip";
  const std::string text = text_data(30000);
  {
    ZipWriter writer(source);
    writer.add("a.txt", text, {8, 0}, 0);
    writer.add("b.bin", std::string("plain"), {0, 0}, 0);
    ASSERT_TRUE(writer.finish());
  }
  std::string error;
  auto archive = *ZipArchive::open(source, &error);
  EXPECT_EQ(*archive.read_raw(archive.entries[1], &error), "plain");
  // read_raw returns the packed bytes without inflating them, so they equal a fresh compression
  // with the same method and level.
  EXPECT_EQ(*archive.read_raw(archive.entries[0], &error), *compress_entry(text, 8, 0));

  ZipEntry too_long = archive.entries[1];
  // Twice the file's size runs past the end wherever the entry's data starts.
  too_long.compressed_size = fs::file_size(source) * 2;
  EXPECT_EQ(archive.read_raw(too_long, &error), std::nullopt);
  EXPECT_EQ(error, "Archive is truncated.");
}

// The end record counts entries in 16 bits, and 0xFFFF there means that the real count is in the
// Zip64 record. So 65534 is the last count that fits the plain form.
TEST_F(ZipWriterTest, Zip64EndRecordsStartAt65535Entries) {
  for (std::size_t count : {65534u, 65535u}) {
    const fs::path target = dir_ / ("n" + std::to_string(count) + ".zip");
    ZipWriter writer(target);
    for (std::size_t i = 0; i < count; ++i)
      writer.add("f/" + std::to_string(i), std::string(1, char(i)), {0, 0}, 0);
    ASSERT_TRUE(writer.finish()) << writer.error();
    const std::string bytes = read_file(target);
    // No archive comment is written, so the end record is exactly the last 22 bytes.
    const std::string end = bytes.substr(bytes.size() - 22);
    // The search starts where a Zip64 record would: 56 bytes for it, 20 for its locator and 22 for
    // the end record, 98 bytes from the end. Starting there keeps entry data and most of the
    // directory out of the match.
    const bool zip64 =
        bytes.find(std::string("PK\x06\x06", 4), bytes.size() - 22 - 20 - 56) != std::string::npos;
    EXPECT_EQ(zip64, count == 65535) << count;
    // The count is little-endian at offset 8. Going through uint8_t stops a signed char of 0xFF
    // from widening to 0xFFFFFFFF. For 65534 the bytes FE FF give 0xFFFE.
    const unsigned entries_field = unsigned(std::uint8_t(end[8])) | unsigned(std::uint8_t(end[9])) << 8;
    EXPECT_EQ(entries_field, count == 65535 ? 0xFFFFu : count);
    std::string error;
    auto archive = ZipArchive::open(target, &error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->entries.size(), count);
    EXPECT_EQ(run("unzip -tq " + target.string()), 0) << count;
  }
}

TEST_F(ZipWriterTest, FailureKeepsTheTargetAndLeavesNoTemporaryFile) {
  const fs::path target = dir_ / "keep.zip";
  std::ofstream(target) << "old pack";
  {
    ZipWriter missing(dir_ / "no-such-folder" / "x.zip");
    // The constructor cannot report failure by itself: the message is already set here, and the
    // later calls just return false.
    EXPECT_EQ(missing.error(), "Cannot create " + (dir_ / "no-such-folder" / "x.zip.tmp").string());
    EXPECT_FALSE(missing.add("a", std::string("b"), {0, 0}, 0));
    EXPECT_FALSE(missing.finish());
  }
  {
    ZipWriter writer(target);
    ASSERT_TRUE(writer.add("a", std::string("b"), {0, 0}, 0));
    EXPECT_TRUE(fs::exists(dir_ / "keep.zip.tmp"));
    // dropped unfinished
  }
  EXPECT_EQ(read_file(target), "old pack");
  EXPECT_FALSE(fs::exists(dir_ / "keep.zip.tmp"));
}

TEST_F(ZipWriterTest, WriteFailureStopsEveryLaterCall) {
  // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
  const fs::path target = dir_ / "full.zip";
  std::ofstream(target) << "old pack";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
  // writer can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowering just the soft limit lets the process raise it again afterwards without privileges.
  // The 1-byte entry fits in 64 KiB, the 1 MiB one does not.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  {
    ZipWriter writer(target);
    EXPECT_TRUE(writer.add("small", std::string("x"), {0, 0}, 0));
    // From here to the restore below the checks are EXPECT, not ASSERT: an early return would
    // leave the limit and the ignored signal in force for later tests.
    EXPECT_FALSE(writer.add("big", noise_bytes(1 << 20, 3), {0, 0}, 0));
    EXPECT_EQ(writer.error(), "Write failed: " + (dir_ / "full.zip.tmp").string());
    EXPECT_FALSE(writer.add("later", std::string("x"), {0, 0}, 0));
    EXPECT_FALSE(writer.finish());
    // The entry that failed is not listed, just the one written before it.
    EXPECT_EQ(writer.entries().size(), 1u);
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(read_file(target), "old pack");
  EXPECT_FALSE(fs::exists(dir_ / "full.zip.tmp"));
}

TEST_F(ZipWriterTest, TemporaryFileIsNeverWrittenThroughALink) {
  const fs::path outside = dir_ / "outside.txt";
  std::ofstream(outside) << "precious";
  fs::create_symlink(outside, dir_ / "p.zip.tmp");
  ZipWriter writer(dir_ / "p.zip");
  ASSERT_TRUE(writer.add("a", std::string("b"), {0, 0}, 0)) << writer.error();
  ASSERT_TRUE(writer.finish()) << writer.error();
  EXPECT_EQ(read_file(outside), "precious");
  // Renaming a link moves the link itself, so a writer that had kept it would have left p.zip as a
  // link to outside.txt.
  EXPECT_FALSE(fs::is_symlink(dir_ / "p.zip"));
}

TEST_F(ZipWriterTest, RefusedArchiveLeavesTheTargetAsItWas) {
  const fs::path target = dir_ / "keep.zip";
  std::ofstream(target) << "old pack";
  ZipWriter writer(target);
  ASSERT_TRUE(writer.add("a", std::string("b"), {0, 0}, 0));
  fs::path seen;
  // The callback gets the finished temporary file before it replaces the target. Returning false
  // makes finish fail and leaves the old file in place.
  EXPECT_FALSE(writer.finish([&](const fs::path& written) {
    seen = written;
    return false;
  }));
  EXPECT_EQ(seen, dir_ / "keep.zip.tmp");
  EXPECT_EQ(read_file(target), "old pack");
}

TEST(ZipCompression, DeflatesFourGibibytesWithoutTruncation) {
  // Untouched anonymous pages read as zeros and cost no memory.
  const std::size_t size = (std::size_t(1) << 32) + 4097;
  void* region = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  auto packed = compress_entry(std::span<const char>(static_cast<const char*>(region), size), 8, 1);
  munmap(region, size);
  ASSERT_TRUE(packed);
  // Deflate shrinks zeros by at most about 1032 to 1, so roughly 4 MiB is expected. The bound also
  // keeps the size well within the 32-bit avail_in used below.
  EXPECT_LT(packed->size(), std::size_t(64) << 20);

  // Inflate in pieces: every byte is zero and there are exactly size of them.
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(packed->data());
  z.avail_in = uInt(packed->size());
  std::vector<unsigned char> buffer(1 << 20);
  const std::vector<unsigned char> zeros(buffer.size(), 0);
  std::size_t total = 0;
  bool all_zero = true;
  int status = Z_OK;
  // Any status but Z_OK ends the loop, so a truncated or damaged stream stops here too and is told
  // apart by the Z_STREAM_END check.
  while (status == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = uInt(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = buffer.size() - z.avail_out;
    all_zero = all_zero && std::memcmp(buffer.data(), zeros.data(), produced) == 0;
    total += produced;
  }
  inflateEnd(&z);
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_EQ(total, size);
  EXPECT_TRUE(all_zero);
}

TEST(DosDateTime, LocalCalendarFieldsAndTheYear1980Floor) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  auto at = [](int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, which matches the local calendar only because TZ was set to
    // UTC above.
    const auto sys = std::chrono::system_clock::from_time_t(timegm(&tm));
    return std::chrono::file_clock::from_sys(sys);
  };
  // The date is (2024 - 1980) << 9 | 3 << 5 | 5 = 0x5865, the time 14 << 11 | 7 << 5 | 9 / 2 =
  // 0x70E4. Seconds are kept in steps of two, so 9 becomes 8.
  EXPECT_EQ(dos_date_time(at(2024, 3, 5, 14, 7, 9)), 0x586570E4u);
  // Just the year is raised to 1980, stored as 0. Month, day and time stay: 6 << 5 | 15 = 0x00CF
  // and 12 << 11 = 0x6000.
  EXPECT_EQ(dos_date_time(at(1975, 6, 15, 12, 0, 0)), 0x00CF6000u);
}
