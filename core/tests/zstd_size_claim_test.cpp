// A Zstandard entry whose frame header and directory claim far more than its blocks hold, or
// whose frame asks for a window beyond its declared size, is refused before anything near the claim
// is allocated; real frames read in the memory of their content.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/zip_archive.h"
#include "test_support.h"

// GCC says so with a macro, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVELO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVELO_SANITIZED 1
#endif
#endif
#ifdef TARVELO_SANITIZED
// From the sanitizers' common runtime; not every compiler ships its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
#endif

namespace tarvelo::core {
namespace {

// One frame: magic, a single-segment header with a 4-byte content size of 0xF0000000, then one
// last raw block of 5 bytes.
std::string claiming_frame() {
  std::string f = "\x28\xB5\x2F\xFD";
  f += '\xA0';  // content size field of 4 bytes, single segment
  test::put32(f, 0xF0000000u);
  const std::uint32_t block = 1 | (0 << 1) | (5 << 3);  // last, raw, 5 bytes
  f += char(block & 0xFF);
  f += char((block >> 8) & 0xFF);
  f += char((block >> 16) & 0xFF);
  f += "hello";
  return f;
}

#ifdef TARVELO_SANITIZED
std::atomic<std::size_t> g_largest{0};
void note_malloc(const volatile void*, std::size_t size) {
  for (std::size_t seen = g_largest.load(); size > seen && !g_largest.compare_exchange_weak(seen, size);) {
  }
}
void note_free(const volatile void*) {}
#endif

// The largest memory the child may use beyond what it has: far below the 3.75 GiB claimed.
constexpr std::size_t kHeadroom = std::size_t(256) << 20;

#ifndef TARVELO_SANITIZED
// A sanitizer reserves far more address space than it uses: there the allocations are watched.
std::size_t virtual_size() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}
#endif

// Reads the one entry of the pack through the content file system in a child, under a memory
// limit of `headroom` beyond what the child has (or, where a sanitizer owns the address space,
// watching every allocation), so a reader that trusts a claim fails loudly. With `content` the read
// must give exactly it; without, it must fail with a message holding `expected`.
void expect_in_bounded_memory(const std::string& pack, const std::string& name, const std::string* content,
                              const std::string& expected, std::size_t headroom) {
  test::TempDir dir;
  test::write_file(dir / "claim.zip", pack);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
#ifdef TARVELO_SANITIZED
    __sanitizer_install_malloc_and_free_hooks(note_malloc, note_free);
#else
    const rlimit limit{virtual_size() + headroom, virtual_size() + headroom};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
#endif
    Vfs vfs;
    MountOptions options;
    options.kind = SourceKind::base;
    vfs.mount_archive(dir / "claim.zip", options);
    vfs.rebuild_index();
    std::string error;
    const auto bytes = vfs.read(*VirtualPath::parse(name), &error);
    if (content) {
      if (!bytes) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        _exit(12);
      }
      if (*bytes != *content) _exit(14);
    } else {
      if (bytes) _exit(11);
      if (error.find(expected) == std::string::npos) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        _exit(12);
      }
    }
#ifdef TARVELO_SANITIZED
    if (g_largest.load() > headroom) _exit(13);
#endif
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the reader died (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: no limit, 11: read, 12: other error, 13: large allocation, 14: wrong content";
}

void expect_refused_in_bounded_memory(const std::string& pack, const std::string& name,
                                      const std::string& expected) {
  expect_in_bounded_memory(pack, name, nullptr, expected, kHeadroom);
}

TEST(ZstdSizeClaim, AFrameClaimingGigabytesIsRefusedWithoutAllocatingThem) {
  test::RawEntry entry = test::stored("huge/a.bin", claiming_frame());
  entry.method = 93;
  entry.uncompressed_size = 0x3F000000u;  // within the largest entry, far beyond the blocks
  entry.crc = 0x12345678;
  const std::string pack = test::build_zip({entry});
  ASSERT_EQ(pack.size(), 139u);
  expect_refused_in_bounded_memory(pack, "huge/a.bin", "Zstandard data is corrupt: size mismatch");
}

// Frames whose blocks cannot be walked to their end give no bound of their own, and get no more
// room than the blocks before the fault can fill, whatever the entry says it holds: a block of the
// reserved type after the claim. A skippable frame first is walked past (the library leaves its
// header size unset), and the claim behind it is seen.
TEST(ZstdSizeClaim, FramesThatCannotBeWalkedGetNoRoomForTheirClaim) {
  std::string skippable = "\x50\x2A\x4D\x18";
  test::put32(skippable, 3);
  skippable += "xyz";
  // The claiming frame's header, then a block of the reserved type.
  std::string reserved = claiming_frame().substr(0, 9);
  reserved += char(3 << 1);
  reserved += std::string(2, '\0');
  reserved += "hello";
  for (const std::string& body : {skippable + claiming_frame(), reserved}) {
    test::RawEntry entry = test::stored("huge/a.bin", body);
    entry.method = 93;
    entry.uncompressed_size = 0x3F000000u;  // within the largest entry, far beyond the blocks
    entry.crc = 0x12345678;
    expect_refused_in_bounded_memory(test::build_zip({entry}), "huge/a.bin", "Zstandard data is corrupt");
  }
}

// A pack of 1.6 KB: one frame of RLE blocks that each claim 2 MiB, past the 128 KiB a block may
// hold, 760 MiB in all and as much declared; then the same blocks with no last one, the pack
// claiming 1 GiB. Each is refused with its reason in a few megabytes.
TEST(ZstdSizeClaim, APackOfAFewBlocksClaimingTooMuchIsRefusedInLittleMemory) {
  const auto rle_blocks = [](int count, bool last) {
    std::string f = "\x28\xB5\x2F\xFD";
    f += '\x00';  // no content size, not single segment
    f += '\x58';  // a window of 8 MiB
    for (int i = 0; i < count; ++i) {
      const std::uint32_t size = (1u << 21) - 1;
      const std::uint32_t block = (last && i + 1 == count ? 1 : 0) | (1 << 1) | (size << 3);  // RLE
      f += char(block & 0xFF);
      f += char((block >> 8) & 0xFF);
      f += char((block >> 16) & 0xFF);
      f += 'r';
    }
    return f;
  };
  const struct {
    std::string body;
    std::uint64_t declared;
    const char* expected;
  } cases[] = {
      {rle_blocks(380, true), 380ull * ((1u << 21) - 1),
       "Zstandard data is corrupt: a block is larger than its frame allows"},
      {rle_blocks(380, false), 0x3FFFFFFFull,
       "Zstandard data is corrupt: a block is larger than its frame allows"},
  };
  for (const auto& c : cases) {
    test::RawEntry entry = test::stored("huge/a.bin", c.body);
    entry.method = 93;
    entry.uncompressed_size = c.declared;
    entry.crc = 0x12345678;
    const std::string pack = test::build_zip({entry});
    ASSERT_LT(pack.size(), 1700u);
    SCOPED_TRACE(c.declared);
    expect_in_bounded_memory(pack, "huge/a.bin", nullptr, c.expected, std::size_t(64) << 20);
  }
}

TEST(ZstdSizeClaim, AWindowOfGigabytesIsRefusedWithoutAllocatingIt) {
  // No content size; the window descriptor asks for 2 GiB (exponent 21, so 1 << 31), which the
  // decoder would allocate before reading the first block. Neither a small entry nor a large
  // claim over a block that cannot be read backs it.
  const struct {
    std::uint32_t block;  // 3-byte block header
    std::uint64_t declared;
  } cases[] = {
      {1 | (0 << 1) | (5 << 3), 5},              // last, raw, 5 bytes
      {0 | (3 << 1) | (5 << 3), 0x3FFFFFF0ull},  // reserved block type
  };
  for (const auto& c : cases) {
    std::string frame = "\x28\xB5\x2F\xFD";
    frame += '\x00';
    frame += '\xA8';
    frame += char(c.block & 0xFF);
    frame += char((c.block >> 8) & 0xFF);
    frame += char((c.block >> 16) & 0xFF);
    frame += "hello";
    test::RawEntry entry = test::stored("a.txt", frame);
    entry.method = 93;
    entry.uncompressed_size = c.declared;
    entry.crc = test::crc_of("hello");
    SCOPED_TRACE(c.declared);
    expect_refused_in_bounded_memory(
        test::build_zip({entry}), "a.txt",
        "Zstandard data is corrupt: Frame requires too much memory for decoding");
  }
}

TEST(ZstdSizeClaim, RealFramesStillReadWhateverTheirBlocks) {
  // Raw, RLE and compressed blocks, a skippable frame and two frames in one entry.
  std::string data(300000, 'a');
  for (std::size_t i = 0; i < data.size(); i += 7) data[i] = char('b' + i % 13);
  std::string frame(ZSTD_compressBound(data.size()), '\0');
  frame.resize(ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), 19));
  std::string skippable = "\x50\x2A\x4D\x18";
  test::put32(skippable, 3);
  skippable += "xyz";
  const std::string rle(1 << 20, 'q');
  std::string rle_frame(ZSTD_compressBound(rle.size()), '\0');
  rle_frame.resize(ZSTD_compress(rle_frame.data(), rle_frame.size(), rle.data(), rle.size(), 1));
  std::string error;
  const auto out =
      ZipArchive::decompress_entry(skippable + frame + rle_frame, 93, data.size() + rle.size(), &error);
  ASSERT_TRUE(out) << error;
  EXPECT_TRUE(*out == data + rle);
  // A frame cut inside its last block.
  EXPECT_FALSE(ZipArchive::decompress_entry(frame.substr(0, frame.size() - 9), 93, data.size(), &error));
  EXPECT_NE(error.find("Zstandard data is corrupt"), std::string::npos) << error;
}

// One frame without a content size whose window descriptor byte is `window`, of `blocks`
// compressed blocks that each hold nothing (no literals, no sequences): five bytes a block, each of
// which the block bound must count as a whole block of output.
std::string empty_blocks_frame(char window, int blocks) {
  std::string f = "\x28\xB5\x2F\xFD";
  f += '\x00';
  f += window;
  for (int i = 0; i < blocks; ++i) {
    const std::uint32_t block = (i + 1 == blocks ? 1 : 0) | (2 << 1) | (2 << 3);  // compressed, 2 bytes
    f += char(block & 0xFF);
    f += char((block >> 8) & 0xFF);
    f += char((block >> 16) & 0xFF);
    f += std::string(2, '\0');
  }
  return f;
}

TEST(ZstdSizeClaim, TinyBlocksThatCouldGiveTheDeclaredSizeGetNoWindowOfThatSize) {
  // 8192 blocks in 40 KB may give 1 GiB, and the entry says it does. A 1 GiB window is within
  // that size, yet nothing of it is taken before the blocks give their (empty) output; a 2 GiB
  // window is beyond the declared size and refused as a window beyond a small entry's is.
  const struct {
    char window;
    int blocks;
    const char* expected;
  } cases[] = {
      {'\xA0', 8192, "Zstandard data is corrupt: size mismatch"},
      {'\xA8', 8192, "Zstandard data is corrupt: Frame requires too much memory for decoding"},
  };
  for (const auto& c : cases) {
    const std::string frame = empty_blocks_frame(c.window, c.blocks);
    ASSERT_LT(frame.size(), 42000u);
    test::RawEntry entry = test::stored("a.bin", frame);
    entry.method = 93;
    entry.uncompressed_size = std::uint64_t(c.blocks) << 17;
    entry.crc = 0;
    SCOPED_TRACE(c.expected);
    expect_refused_in_bounded_memory(test::build_zip({entry}), "a.bin", c.expected);
  }
}

TEST(ZstdSizeClaim, AFileOfTheZstdToolWithItsLargestWindowReadsInTheMemoryOfItsContent) {
  // 32 MiB that compress well, made by the tool with --long=31: from a file the tool knows the size
  // and writes the frame with a window of exactly that size, which is read right with no more
  // memory than the content itself and a little (a decoder window beside the output would take
  // twice that). From standard input the tool cannot know it and asks for 2 GiB, beyond the entry's
  // size: refused as any window beyond the declared size is.
  test::TempDir dir;
  std::string data(std::size_t(32) << 20, '\0');
  std::uint32_t x = 12345;
  std::string chunk(4099, '\0');
  for (char& ch : chunk) ch = char((x = x * 1103515245u + 12345u) >> 24);
  for (std::size_t at = 0, n = 0; at < data.size(); at += chunk.size() - n % 89, ++n)
    data.replace(at, std::min(chunk.size(), data.size() - at), chunk, 0,
                 std::min(chunk.size(), data.size() - at));
  test::write_file(dir / "data.bin", data);
  const std::string in = test::quote(dir / "data.bin");
  ASSERT_EQ(test::run("zstd -q -1 --long=31 " + in + " -o " + test::quote(dir / "file.zst")), 0);
  ASSERT_EQ(test::run("zstd -q -1 --long=31 -c < " + in + " > " + test::quote(dir / "pipe.zst")), 0);
  for (const char* made : {"file.zst", "pipe.zst"}) {
    SCOPED_TRACE(made);
    const std::string frame = test::read_file(dir / made);
    ASSERT_LT(frame.size(), 1u << 20);
    test::RawEntry entry = test::stored("a.bin", frame);
    entry.method = 93;
    entry.uncompressed_size = data.size();
    entry.crc = test::crc_of(data);
    const bool piped = std::string(made) == "pipe.zst";
    expect_in_bounded_memory(test::build_zip({entry}), "a.bin", piped ? nullptr : &data,
                             "Zstandard data is corrupt: Frame requires too much memory for decoding",
                             data.size() + (std::size_t(12) << 20));
  }
}

}  // namespace
}  // namespace tarvelo::core
