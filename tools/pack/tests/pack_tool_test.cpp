// tarvelo-pack as a real process: its command line, and packs checked with unzip and Python's zipfile.
#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/zip_archive.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/tools/pack_arguments.h"
#include "tarvelo/tools/pack_compression.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

using test_support::quote;
using test_support::read_file;
using test_support::write_file;

// What a finished process left behind: its exit code and the full text of both output streams.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Text that repeats one line, so any compressor shrinks it well. The seed letter makes the
// contents of different files differ.
std::string compressible(std::size_t n, char seed) {
  std::string s;
  while (s.size() < n) {
    s += "block ";
    s += seed;
    s += " of a simple texture-free shape file\r\n";
  }
  // The loop stops after a whole line and may overshoot; the cut gives exactly n bytes, which the
  // size checks rely on.
  s.resize(n);
  return s;
}

// Random bytes do not get smaller when compressed. The fixed seed gives the same bytes on each
// run.
std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// Each test has its own temporary folder, so names such as p.zip can be used again in other tests.
class PackTool : public ::testing::Test {
 protected:
  Outcome pack_tool(const std::vector<std::string>& args) {
    std::string command = quote(test_support::built(TARVELO_PACK_EXE));
    // Each argument is quoted on its own, so the shell passes it on as one word.
    for (const std::string& a : args) command += " " + quote(a);
    return shell(command);
  }
  // Both streams go to fixed files that the next call overwrites, so their text is copied into the
  // Outcome at once. In a chain such as "cd x && zip", the redirections apply to the last command
  // only.
  Outcome shell(const std::string& command) {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    const int code = tarvelo::test_support::run(command + " >" + quote(out) + " 2>" + quote(err));
    return Outcome{code, read_file(out), read_file(err)};
  }
  // A small content tree: text that compresses, a texture that must stay stored, noise.
  fs::path make_tree() {
    const fs::path tree = dir_ / "MyRoute";
    write_file(tree / "MyRoute.trk", compressible(9000, 'a'));
    // The content would compress well, so an entry found stored shows that the extension decided,
    // and that capitals do not matter.
    write_file(tree / "TEXTURES" / "Rail.PNG", compressible(5000, 'p'));
    write_file(tree / "SHAPES" / "rail.s", compressible(20000, 's'));
    // The extension is the same as that of rail.s; only the first eight bytes cause this file to
    // be stored.
    write_file(tree / "SHAPES" / "packed.s", "SIMISA@F" + compressible(3000, 'z'));
    write_file(tree / "noise.bin", noise(3000, 7));
    // Compression cannot make an empty file smaller, so it is stored too. With the description
    // that makes five stored entries in a pack of this tree, while MyRoute.trk and rail.s are
    // compressed.
    write_file(tree / "empty.dat", "");
    return tree;
  }
  test_support::TempDir dir_{"tarvelo-pack"};
};

}  // namespace

TEST(PackArguments, OptionsTakeTheNextWordWhateverItIs) {
  // Covers a value that starts with a dash, an option given twice, an empty word and a lone dash,
  // which counts as an option and takes "x".
  auto a = tools::parse_arguments(
      {"in", "--level", "-3", "--method", "zstd", "--method", "deflate", "", "-", "x"});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.positional, (std::vector<std::string>{"in", ""}));
  EXPECT_EQ(a.option("--level"), "-3");
  EXPECT_EQ(a.option("--method"), "deflate");
  EXPECT_EQ(a.option("-"), "x");
  EXPECT_EQ(a.option("-o"), std::nullopt);
  // The last word is an option without a value.
  EXPECT_FALSE(tools::parse_arguments({"a.zip", "--level"}).ok);
}

TEST(PackArguments, SizesAndDecimalOptions) {
  // The sizes sit on both sides of each unit limit. 1073741823 bytes round up to 1024.0 but keep
  // the smaller unit.
  const std::pair<unsigned long long, const char*> sizes[] = {
      {0, "0.0 KiB"},       {1023, "1.0 KiB"},          {1048575, "1024.0 KiB"},
      {1048576, "1.0 MiB"}, {1073741823, "1024.0 MiB"}, {1073741824, "1.00 GiB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(tools::format_size(bytes), text) << bytes;
  EXPECT_EQ(tools::parse_decimal_option("12abc"), 12);
  EXPECT_EQ(tools::parse_decimal_option("  -7"), -7);
  // The two failures differ in type: no digit at all, and a number too large for an int.
  EXPECT_THROW(tools::parse_decimal_option("x"), std::invalid_argument);
  EXPECT_THROW(tools::parse_decimal_option("99999999999"), std::out_of_range);
}

// The paths need not exist, because the function looks only at the name and the bytes it is given.
TEST(PackCompression, StoredExtensionsAndSimisBodies) {
  EXPECT_TRUE(tools::is_stored_extension("a/TEXTURE.PNG", "x"));
  EXPECT_TRUE(tools::is_stored_extension("a.Jpeg", "x"));
  EXPECT_TRUE(tools::is_stored_extension("sound.wav", "x"));
  EXPECT_FALSE(tools::is_stored_extension("archive.tar.gz", "x"));
  // A leading dot starts a hidden name, not an extension.
  EXPECT_FALSE(tools::is_stored_extension(".png", "x"));
  EXPECT_TRUE(tools::is_stored_extension("x.s", "SIMISA@Fbody"));
  // Differs from the marker in the eighth byte alone.
  EXPECT_FALSE(tools::is_stored_extension("x.s", "SIMISA@@body"));
}

TEST_F(PackTool, FilesAreReadCheckedAndStoredOrCompressed) {
  write_file(dir_ / "empty.txt", "");
  write_file(dir_ / "text.txt", compressible(4000, 't'));
  // 93 is the zip method number of zstd; level 0 is what the commands pass when no level is given.
  const tools::CompressionSettings zstd{93, 0};
  const auto empty = tools::compress_file(zstd, {dir_.path() / "empty.txt", "empty.txt"});
  EXPECT_EQ(empty.method, 0);
  // The CRC-32 of no bytes is 0.
  EXPECT_EQ(empty.crc32, 0u);
  EXPECT_EQ(empty.size, 0u);
  const auto text = tools::compress_file(zstd, {dir_.path() / "text.txt", "a/text.txt"});
  EXPECT_EQ(text.method, 93);
  EXPECT_EQ(text.name, "a/text.txt");
  EXPECT_EQ(text.size, 4000u);
  EXPECT_NE(text.dos_time, 0u);
  const auto refused =
      tools::compress_file({8, 10}, {dir_.path() / "text.txt", "t"});  // a level zlib refuses
  // Level 10 is above zlib's highest level, 9, so nothing usable comes back and the file falls
  // back to stored instead of failing.
  EXPECT_EQ(refused.method, 0);
  EXPECT_TRUE(refused.error.empty());
  // A missing file is reported through the error text; compress_file does not throw for it.
  const auto gone = tools::compress_file(zstd, {dir_.path() / "gone.txt", "gone.txt"});
  EXPECT_EQ(gone.error, "cannot read " + (dir_.path() / "gone.txt").string());
}

TEST_F(PackTool, CommandLineErrorsGiveUsageAndExit64) {
  // The files named here do not exist. Exit code 64 therefore also shows that the arguments are
  // refused before anything is opened. "Pack" is among them because command words are
  // case-sensitive.
  const std::vector<std::vector<std::string>> usage_cases = {
      {},
      {"--help"},
      {"Pack"},
      {"list", "a.zip", "--level"},
      {"pack", "-o", "out.zip"},
      {"pack", "folder"},
      {"convert", "in.zip", "-o", "out.zip"},
      {"convert", "in.zip", "-o", "out.zip", "--method", "stored"},
      {"list"},
      {"verify", "a", "b"},
      {"unpack", "a.zip"},
      {"conflicts"}};
  for (const auto& args : usage_cases) {
    Outcome r = pack_tool(args);
    EXPECT_EQ(r.code, 64) << (args.empty() ? "(none)" : args[0]);
    // The usage text goes to standard output, not to the error stream.
    EXPECT_EQ(r.out.rfind("usage:\n  tarvelo-pack pack <folder|file>...", 0), 0u);
  }
  const fs::path tree = make_tree();
  // For an unsuitable method pack prints a message of its own on the error stream, while convert
  // shows the usage text.
  Outcome stored = pack_tool({"pack", tree.string(), "-o", (dir_ / "p.zip").string(), "--method", "stored"});
  EXPECT_EQ(stored.code, 64);
  EXPECT_EQ(stored.err, "--method must be deflate or zstd\n");
  // The exception from parse_decimal_option ends as an "error: " line and exit code 2, unlike the
  // usage errors above.
  Outcome level = pack_tool({"pack", tree.string(), "-o", (dir_ / "p.zip").string(), "--level", "x"});
  EXPECT_EQ(level.code, 2);
  EXPECT_EQ(level.err.rfind("error: ", 0), 0u);
  Outcome missing = pack_tool({"pack", "no-such-input", "-o", (dir_ / "p.zip").string()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "not found: no-such-input\n");
  // None of the three runs got as far as opening the output, so no file may be left.
  EXPECT_FALSE(fs::exists(dir_ / "p.zip"));
}

TEST_F(PackTool, DeflatePackPassesUnzipAndReadsBackIdentically) {
  const fs::path tree = make_tree();
  // No --name is given below, so the name in the description must come from this file name:
  // base-2.
  const fs::path pack = dir_ / "base-2.zip";
  Outcome r = pack_tool({"pack", tree.string(), "-o", pack.string(), "--kind", "base", "--priority", "5"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Six input files; the description entry is not counted.
  EXPECT_NE(r.out.find("\rpacked 6 files ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(deflate) in "), std::string::npos);

  // unzip is an independent reader, so a mistake shared by our writer and our reader would still
  // show.
  EXPECT_EQ(shell("unzip -t " + quote(pack.string())).code, 0);
  // The tree lies in no installation and --as is absent, so names start with the folder's own
  // name, MyRoute.
  Outcome png = shell("unzip -p " + quote(pack.string()) + " MyRoute/TEXTURES/Rail.PNG");
  EXPECT_TRUE(png.out == read_file(tree / "TEXTURES" / "Rail.PNG"));

  std::string error;
  auto archive = core::ZipArchive::open(pack, &error);
  ASSERT_TRUE(archive) << error;
  std::vector<std::string> names;
  for (const auto& e : archive->entries) names.push_back(e.name + ":" + std::to_string(e.method));
  // The description comes first; files follow in byte order of their names (capitals first).
  EXPECT_EQ(names, (std::vector<std::string>{"tarvelo-pack.ini:0", "MyRoute/MyRoute.trk:8",
                                             "MyRoute/SHAPES/packed.s:0", "MyRoute/SHAPES/rail.s:8",
                                             "MyRoute/TEXTURES/Rail.PNG:0", "MyRoute/empty.dat:0",
                                             "MyRoute/noise.bin:0"}));
  // Kind and Priority follow the Name line; Version and Requires are missing because they were not
  // given.
  EXPECT_EQ(*archive->read_entry(archive->entries[0], &error),
            "[Pack]\nName = base-2\nKind = base\nPriority = 5\n");
  // Index 3 is MyRoute/SHAPES/rail.s in the order checked above.
  EXPECT_TRUE(*archive->read_entry(archive->entries[3], &error) == read_file(tree / "SHAPES" / "rail.s"));

  Outcome list = pack_tool({"list", pack.string()});
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.out.find("deflate\t20000\t"), std::string::npos);
  // The list counts the description as well: six files and one more.
  EXPECT_NE(list.out.find("7 entries, "), std::string::npos);
  EXPECT_NE(list.out.find(", 5 stored, 2 deflate\n"), std::string::npos) << list.out;

  Outcome verify = pack_tool({"verify", pack.string()});
  EXPECT_EQ(verify.code, 0);
  EXPECT_EQ(verify.out.rfind("ok: ", 0), 0u);
}

TEST_F(PackTool, NamesFollowTheBaseThePrefixAndByteOrder) {
  write_file(dir_ / "x" / "a.eng", "engine");
  // A folder that holds only another folder adds no entry, since only files are packed.
  fs::create_directories(dir_ / "hollow" / "sub");
  write_file(dir_ / "p" / "a", "1");
  write_file(dir_ / "q" / "a" / "b", "2");
  write_file(dir_ / "q" / "B.txt", "3");
  // A single file under --as is named from its parent folder, so the prefix is followed directly
  // by a.eng.
  ASSERT_EQ(pack_tool({"pack", (dir_ / "x" / "a.eng").string(), (dir_ / "hollow").string(),
                       (dir_ / "x" / "a.eng").string(), "-o", (dir_ / "one.zip").string(), "--as",
                       "TRAINS/TRAINSET/Loco"})
                .code,
            0);
  // An input without files is not an error: the pack is written with the description alone.
  Outcome empty =
      pack_tool({"pack", (dir_ / "hollow").string(), "-o", (dir_ / "hollow.zip").string(), "--name", "H"});
  ASSERT_EQ(empty.code, 0);
  EXPECT_NE(empty.out.find("\rpacked 0 files (0 stored): 0.0 KiB -> 0.0 KiB (deflate) in "),
            std::string::npos);
  // A single file is named from its own folder, a folder from itself: "a" and "a/b".
  ASSERT_EQ(pack_tool({"pack", (dir_ / "p" / "a").string(), (dir_ / "q").string(), "-o",
                       (dir_ / "order.zip").string(), "--as", "."})
                .code,
            0);

  auto names = [](const fs::path& zip) {
    std::string error;
    std::vector<std::string> out;
    const auto archive = core::ZipArchive::open(zip, &error);
    for (const auto& e : archive->entries) out.push_back(e.name);
    return out;
  };
  // The same file given twice is written twice.
  EXPECT_EQ(names(dir_ / "one.zip"),
            (std::vector<std::string>{"tarvelo-pack.ini", "TRAINS/TRAINSET/Loco/a.eng",
                                      "TRAINS/TRAINSET/Loco/a.eng"}));
  EXPECT_EQ(names(dir_ / "hollow.zip"), (std::vector<std::string>{"tarvelo-pack.ini"}));
  // B (0x42) sorts before a (0x61), and "a" before "a/b" because it is its beginning. The prefix
  // "." adds nothing to the names.
  EXPECT_EQ(names(dir_ / "order.zip"), (std::vector<std::string>{"tarvelo-pack.ini", "B.txt", "a", "a/b"}));
}

TEST_F(PackTool, ZstdPackReadsBackThroughOurReaderAndPythonZipfile) {
  const fs::path tree = make_tree();
  const fs::path pack = dir_ / "z.zip";
  // With --as the folder name MyRoute gives way to ROUTES/Other in all names.
  ASSERT_EQ(
      pack_tool({"pack", tree.string(), "-o", pack.string(), "--method", "zstd", "--as", "ROUTES/Other"})
          .code,
      0);
  // Python's zipfile serves as the second reader. The script prints the method number before each
  // name, so the 93 checked below shows that rail.s really is zstd.
  Outcome py = shell("python3 " +
                     quote(test_support::source_dir() + "/tools/pack/tests/tools/extract_with_zipfile.py") +
                     " " + quote(pack.string()) + " " + quote((dir_ / "py").string()));
  ASSERT_EQ(py.code, 0) << py.err;
  EXPECT_NE(py.out.find("93 ROUTES/Other/SHAPES/rail.s"), std::string::npos) << py.out;
  // Covers both stored and zstd entries, comparing the extracted bytes with the source files.
  for (const char* file :
       {"MyRoute.trk", "SHAPES/rail.s", "SHAPES/packed.s", "TEXTURES/Rail.PNG", "noise.bin"})
    EXPECT_TRUE(read_file(dir_ / "py" / "ROUTES/Other" / file) == read_file(tree / file)) << file;

  Outcome verify = pack_tool({"verify", pack.string()});
  EXPECT_EQ(verify.code, 0) << verify.err;
}

TEST_F(PackTool, ThreadCountDoesNotChangeThePack) {
  const fs::path tree = dir_ / "many";
  // The sizes run from 500 to 1943 bytes and the letters change, so a result in the wrong slot
  // would alter the pack.
  for (int i = 0; i < 40; ++i)
    write_file(tree / ("f" + std::to_string(i) + ".txt"), compressible(500 + i * 37, char('a' + i % 26)));
  // The same --name is needed in both runs. Without it the descriptions would take "one" and
  // "many" from the output names, and the packs would differ.
  Outcome one =
      pack_tool({"pack", tree.string(), "-o", (dir_ / "one.zip").string(), "--threads", "1", "--name", "n"});
  // One thread works in batches of 8 and needs five rounds; 16 threads make a batch of 128 and
  // finish all 40 files in one.
  Outcome many = pack_tool(
      {"pack", tree.string(), "-o", (dir_ / "many.zip").string(), "--threads", "16", "--name", "n"});
  ASSERT_EQ(one.code, 0);
  ASSERT_EQ(many.code, 0);
  EXPECT_TRUE(read_file(dir_ / "one.zip") == read_file(dir_ / "many.zip"));
  Outcome two = pack_tool({"pack", tree.string(), "-o", (dir_ / "two.zip").string(), "--threads", "2"});
  // Two threads make batches of 16, and progress is printed once after each: 16, 32, then the
  // remaining 8.
  EXPECT_NE(two.out.find("\r16/40 files\r32/40 files\r40/40 files"), std::string::npos);
  EXPECT_EQ(pack_tool({"pack", tree.string(), "-o", (dir_ / "none.zip").string(), "--threads", "0"}).code,
            64);
}

TEST_F(PackTool, ConvertRoundTripKeepsContentsAndStoredEntries) {
  const fs::path tree = make_tree();
  const fs::path deflate = dir_ / "d.zip", zstd = dir_ / "z.zip", back = dir_ / "back.zip";
  ASSERT_EQ(pack_tool({"pack", tree.string(), "-o", deflate.string()}).code, 0);
  Outcome to_zstd = pack_tool({"convert", deflate.string(), "-o", zstd.string(), "--method", "zstd"});
  ASSERT_EQ(to_zstd.code, 0) << to_zstd.err;
  // MyRoute.trk and rail.s are the two compressed entries; the five stored ones are copied and not
  // counted.
  EXPECT_EQ(to_zstd.out.rfind("converted 2 entries to zstd, verified ", 0), 0u) << to_zstd.out;
  Outcome to_deflate = pack_tool({"convert", zstd.string(), "-o", back.string(), "--method", "deflate"});
  ASSERT_EQ(to_deflate.code, 0) << to_deflate.err;
  // Converting to the method already in use copies all entries raw, so the count is 0.
  Outcome same =
      pack_tool({"convert", deflate.string(), "-o", (dir_ / "same.zip").string(), "--method", "deflate"});
  EXPECT_EQ(same.out.rfind("converted 0 entries to deflate", 0), 0u);

  std::string error;
  auto a = *core::ZipArchive::open(deflate, &error), z = *core::ZipArchive::open(zstd, &error),
       b = *core::ZipArchive::open(back, &error);
  ASSERT_EQ(a.entries.size(), z.entries.size());
  ASSERT_EQ(a.entries.size(), b.entries.size());
  // Conversion keeps the order of entries, so the same index names the same entry in all three
  // archives.
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    EXPECT_EQ(a.entries[i].name, z.entries[i].name);
    EXPECT_EQ(a.entries[i].dos_time, z.entries[i].dos_time);
    // The third archive has been through both conversions, so this compares the contents after the
    // full round trip.
    EXPECT_TRUE(*a.read_entry(a.entries[i], &error) == *b.read_entry(b.entries[i], &error))
        << a.entries[i].name;
    if (a.entries[i].method == 0) {
      EXPECT_EQ(z.entries[i].method, 0);
      // Stored entries must match in their raw bytes too, not just after reading.
      EXPECT_TRUE(*a.read_raw(a.entries[i], &error) == *z.read_raw(z.entries[i], &error));
    } else {
      EXPECT_EQ(z.entries[i].method, 93);
    }
  }
  EXPECT_EQ(z.entries[0].name, "tarvelo-pack.ini");
}

TEST_F(PackTool, VerifyNamesEveryBrokenEntry) {
  const fs::path tree = make_tree();
  const fs::path pack = dir_ / "p.zip";
  ASSERT_EQ(pack_tool({"pack", tree.string(), "-o", pack.string()}).code, 0);
  std::string error;
  auto archive = *core::ZipArchive::open(pack, &error);
  std::string bytes = read_file(pack);
  // Flip one byte inside the bodies of two stored entries.
  for (const auto& e : archive.entries) {
    // In a stored entry a changed byte cannot upset decompression, so only the CRC check can
    // notice it. Two entries are damaged to show that the check goes on after the first.
    if (e.name == "MyRoute/noise.bin" || e.name == "MyRoute/TEXTURES/Rail.PNG") {
      // The result is used as the offset of the entry's body. Ten bytes further is well inside
      // both, which are 3000 and 5000 bytes long.
      const auto body = *archive.read_local_header(e, &error);
      bytes[body + 10] ^= 0x40;
    }
  }
  write_file(pack, bytes);
  Outcome r = pack_tool({"verify", pack.string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out.rfind("FAILED: ", 0), 0u);
  EXPECT_NE(r.err.find("MyRoute/noise.bin: CRC mismatch (archive changed or corrupt).\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("MyRoute/TEXTURES/Rail.PNG: CRC mismatch"), std::string::npos);

  Outcome absent = pack_tool({"verify", (dir_ / "absent.zip").string()});
  // An archive that cannot be opened gives 3 like a damaged one, because verify_archive returns
  // false for both.
  EXPECT_EQ(absent.code, 3);
  EXPECT_EQ(absent.err, (dir_ / "absent.zip").string() + ": Cannot open archive.\n");
  EXPECT_EQ(absent.out, "FAILED: 0.0 KiB checked\n");
}

TEST_F(PackTool, UnpackKeepsEveryTargetUnderTheRoot) {
  const fs::path pack = dir_ / "odd.zip";
  // The archive is made with Python so that it can hold chosen names: climbing, absolute and drive
  // paths, a directory, and the description in capitals.
  Outcome make = shell("python3 -c " + quote("import zipfile\n"
                                             "z = zipfile.ZipFile('" +
                                             pack.string() +
                                             "', 'w', zipfile.ZIP_DEFLATED)\n"
                                             "z.writestr('TARVELO-PACK.INI', '[Pack]')\n"
                                             "z.writestr('sub/tarvelo-pack.ini', 'kept')\n"
                                             "z.writestr('a/../../b.txt', 'bee')\n"
                                             "z.writestr('/abs.txt', 'no')\n"
                                             "z.writestr('C:/x.txt', 'no')\n"
                                             "z.writestr('dir/', '')\n"
                                             "z.close()\n"));
  ASSERT_EQ(make.code, 0) << make.err;
  const fs::path root = dir_ / "root";
  Outcome r = pack_tool({"unpack", pack.string(), root.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Only sub/tarvelo-pack.ini and b.txt count. The others are skipped without an error, so the
  // exit code stays 0.
  EXPECT_EQ(r.out, "unpacked 2 files to " + root.string() + "\n");
  EXPECT_EQ(read_file(root / "sub" / "tarvelo-pack.ini"), "kept");
  // The name a/../../b.txt climbs above its start but ends up directly below the root, and not
  // beside it, as checked below.
  EXPECT_EQ(read_file(root / "b.txt"), "bee");
  EXPECT_FALSE(fs::exists(root / "TARVELO-PACK.INI"));
  EXPECT_FALSE(fs::exists(dir_ / "b.txt"));
  EXPECT_FALSE(fs::exists(root / "abs.txt"));
}

TEST_F(PackTool, ConflictsNameWhatTheContentFileSystemOverrides) {
  // Content for a base pack, a root with mixed-case folders, a patch pack made by zip, and a mod.
  const fs::path content = dir_ / "content", root = dir_ / "root";
  write_file(content / "ROUTES" / "R" / "a.trk", "base");
  write_file(content / "GLOBAL" / "x.S", "base");
  write_file(content / "GLOBAL" / "b.s", "base");
  write_file(root / "ROUTES" / "R" / "a.trk", "folder");
  // Differs from GLOBAL/x.S in letter case only, and must still count as the same path.
  write_file(root / "Global" / "X.s", "folder");
  write_file(root / "MODS_TARVELO" / "m1" / "ROUTES" / "R" / "a.trk", "mod");
  write_file(root / "tarvelo.ini", "[mods]\nm1\n");
  fs::create_directories(root / "PACKS" / "base");
  fs::create_directories(root / "PACKS" / "patch");
  // Both folders share the parent content, so the names start with ROUTES/ and GLOBAL/.
  ASSERT_EQ(pack_tool({"pack", (content / "ROUTES").string(), (content / "GLOBAL").string(), "-o",
                       (root / "PACKS" / "base" / "base1.zip").string()})
                .code,
            0);
  write_file(dir_ / "patch" / "GLOBAL" / "x.S", "patch");
  write_file(dir_ / "patch" / "GLOBAL" / "b.s", "patch");
  // zip names entries from the current folder, so the cd is needed for them to start with GLOBAL/.
  ASSERT_EQ(shell("cd " + quote((dir_ / "patch").string()) + " && zip -qr " +
                  quote((root / "PACKS" / "patch" / "p.zip").string()) + " GLOBAL")
                .code,
            0);

  Outcome r = pack_tool({"conflicts", root.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Held by the two packs only: the patch pack comes after the base pack and wins.
  EXPECT_NE(r.out.find("GLOBAL/b.s: base:base1.zip patch:p.zip  -> patch:p.zip\n"), std::string::npos)
      << r.out;
  // Held at three levels: the folder overrides the base pack, and the mod overrides the folder.
  EXPECT_NE(r.out.find("ROUTES/R/a.trk: base:base1.zip folder:ROUTES mod:m1  -> mod:m1\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("folder\tGlobal\t1 files\n"), std::string::npos);

  // The same paths, in the same order, as the content file system's own conflict lists.
  core::Vfs vfs;
  // A second mount of the same root, made in this process, gives the expected keys without going
  // through the command's output.
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  std::vector<std::string> keys;
  for (const auto& [key, holders] : vfs.snapshot()->conflicts) keys.push_back(key);
  // The command sorts its report by key, so the expected list needs the same order.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> reported;
  std::istringstream lines(r.out);
  // Only conflict lines contain the arrow, which keeps the source lines and the total out. The
  // path is the text before the first colon followed by a space.
  for (std::string line; std::getline(lines, line);)
    if (auto colon = line.find(": "); colon != std::string::npos && line.find("  -> ") != std::string::npos)
      reported.push_back(core::to_lower_utf8(line.substr(0, colon)));
  EXPECT_EQ(reported, keys);
  // The three are a.trk, b.s and x.s.
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_NE(r.out.find("\n3 overridden paths\n"), std::string::npos);
}

TEST_F(PackTool, LinksOutOfAnInputFolderAreLeftOut) {
  const fs::path tree = make_tree();
  write_file(dir_ / "secret.txt", "outside");
  fs::create_symlink(dir_ / "secret.txt", tree / "leak.txt");
  fs::create_symlink(tree / "MyRoute.trk", tree / "alias.trk");  // stays inside: packed
  fs::create_directory_symlink(dir_.path(), tree / "up");        // folder links are not walked
  const fs::path pack = dir_ / "p.zip";
  Outcome r = pack_tool({"pack", tree.string(), "-o", pack.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // The message names the link itself, not the file it points to.
  EXPECT_NE(r.err.find("skipped link leading outside " + tree.string() + ": " + (tree / "leak.txt").string()),
            std::string::npos)
      << r.err;
  std::string error;
  std::vector<std::string> names;
  const auto archive = core::ZipArchive::open(pack, &error);
  ASSERT_TRUE(archive) << error;
  for (const auto& e : archive->entries) names.push_back(e.name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "MyRoute/alias.trk"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "MyRoute/leak.txt"), 0);
  // The link "up" leads to the folder that holds the tree, so walking it would reach the tree
  // again through itself.
  for (const auto& n : names) EXPECT_EQ(n.find("MyRoute/up/"), std::string::npos) << n;
}

TEST_F(PackTool, AbsurdThreadCountsAreClamped) {
  const fs::path tree = make_tree();
  // The number fits an int, so it passes the parser and the lower limit, and only the cap of 256
  // keeps that many threads from being started.
  Outcome r = pack_tool({"pack", tree.string(), "-o", (dir_ / "p.zip").string(), "--threads", "2000000000"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pack_tool({"verify", (dir_ / "p.zip").string()}).code, 0);
}

TEST_F(PackTool, ConvertOntoItsOwnInputReplacesItOnlyWhenVerified) {
  const fs::path tree = make_tree();
  const fs::path pack = dir_ / "self.zip";
  ASSERT_EQ(pack_tool({"pack", tree.string(), "-o", pack.string()}).code, 0);
  Outcome r = pack_tool({"convert", pack.string(), "-o", pack.string(), "--method", "zstd"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Taken after the conversion. The command also measures both names when it is done, and as they
  // are the same file here it prints this size twice.
  const std::string size = std::to_string(fs::file_size(pack));
  EXPECT_NE(r.out.find(": " + size + " -> " + size + " bytes\n"), std::string::npos) << r.out;
  std::string error;
  const auto archive = core::ZipArchive::open(pack, &error);
  ASSERT_TRUE(archive) << error;
  EXPECT_EQ(archive->entries[3].method, 93);  // MyRoute/SHAPES/rail.s
  // The temporary file must be gone once the new archive has taken the name.
  EXPECT_FALSE(fs::exists(dir_ / "self.zip.tmp"));
}

TEST_F(PackTool, UnpackCountsOnlyFilesItWrote) {
  const fs::path source = dir_ / "src";
  write_file(source / "a.txt", "a");
  write_file(source / "busy", "b");
  write_file(source / "c.txt", "c");
  const fs::path pack = dir_ / "p.zip";
  // The prefix "." puts the three files at the top of the pack, so "busy" meets the folder made
  // below.
  ASSERT_EQ(pack_tool({"pack", source.string(), "-o", pack.string(), "--as", "."}).code, 0);
  const fs::path root = dir_ / "root";
  fs::create_directories(root / "busy");  // a folder where a file should go
  Outcome r = pack_tool({"unpack", pack.string(), root.string()});
  // The run fails as a whole, although the other two files are written and counted.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "unpacked 2 files to " + root.string() + "\n");
  EXPECT_NE(r.err.find((root / "busy").string() + ": cannot write file"), std::string::npos) << r.err;
  // c.txt sorts after busy, so its presence shows that unpacking went on past the failure.
  EXPECT_EQ(read_file(root / "c.txt"), "c");
}
