// The pieces a crash report is built from, and the other small Linux layers of the viewer shell.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tarvelo/platform/crash_tools.h"
#include "tarvelo/platform/executable_path.h"
#include "tarvelo/platform/high_resolution_timer.h"
#include "tarvelo/platform/shared_library.h"
#include "tarvelo/platform/user_folders.h"
#include "tarvelo/test_support/paths.h"

namespace tarvelo::platform {
namespace {

// Sends the line through a pipe, because write_to takes a file descriptor, and gives back the
// bytes that arrive. The write comes before the read on one thread, which works because a line of
// at most 1024 bytes fits into an empty Linux pipe. With the write end closed first, reading back
// a line without text gives end of file instead of waiting forever.
std::string line_text(SafeLine& line) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  line.write_to(fds[1]);
  close(fds[1]);
  // Larger than the 1024 bytes a line may hold, so a line that ran past its limit would show up as
  // a wrong size rather than be trimmed here.
  char buffer[2048];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(CrashTools, LinesFormatLikeThePrintfForms) {
  SafeLine line;
  // hex(11, 8) fills up to eight capital digits, 0000000B, and a null pointer prints as (nil), as
  // glibc's %p does.
  line.text("code 0x").hex(11, 8).text(" at ").pointer(0x7f00abcdef).text(" ").pointer(0);
  line.text(" #").decimal(7, 2).text(" +0x").lower_hex(0x1a2b).text(" ").decimal(0);
  EXPECT_EQ(line_text(line), "code 0x0000000B at 0x7f00abcdef (nil) #07 +0x1a2b 0");
  SafeLine long_line;
  // 300 times 6 bytes is 1800, well past the limit. 1024 is no multiple of 6, so the last piece
  // that fits is itself cut: 170 whole pieces make 1020 bytes, and four more letters follow.
  for (int i = 0; i < 300; ++i) long_line.text("abcdef");
  EXPECT_EQ(line_text(long_line).size(), 1024u) << "cut, not overrun";
}

TEST(CrashTools, AddressesAndWordsOfOurOwnMemory) {
  AddressInfo info;
  // getpid lives in the C library, so its address must lead to that module. The expected name
  // holds for a program linked dynamically against glibc.
  ASSERT_TRUE(describe_address(reinterpret_cast<std::uintptr_t>(&getpid), info));
  EXPECT_STREQ(file_name_of(info.module), "libc.so.6");
  EXPECT_STREQ(file_name_of("/a/b/c.so"), "c.so");
  EXPECT_STREQ(file_name_of(nullptr), "?");

  const std::uint64_t known = 0x1122334455667788;
  std::uint64_t word = 0;
  EXPECT_TRUE(read_own_word(reinterpret_cast<std::uintptr_t>(&known), word));
  EXPECT_EQ(word, known);
  // A page that is gone reads as unreadable instead of faulting.
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  munmap(page, 4096);
  // Both checks follow the munmap directly: a later mapping could be given the same address and
  // make it readable again.
  EXPECT_FALSE(read_own_word(reinterpret_cast<std::uintptr_t>(page), word));
  EXPECT_FALSE(describe_address(reinterpret_cast<std::uintptr_t>(page), info));

  prime_stack_capture();
  void* frames[8];
  EXPECT_GT(capture_stack(frames, 8), 1);
}

TEST(SharedLibrary, AClosedLibraryLeavesItsNameAndRangeInTheRecord) {
  std::string error;
  EXPECT_FALSE(SharedLibrary::open("/nonexistent/lib.so", &error));
  EXPECT_NE(error.find("/nonexistent/lib.so"), std::string::npos) << error;

  auto library = SharedLibrary::open(test_support::built(TARVELO_TEST_LIBRARY), &error);
  ASSERT_TRUE(library) << error;
  auto* answer = reinterpret_cast<int (*)()>(library->symbol("platform_test_answer"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer(), 42);
  const auto address = reinterpret_cast<std::uintptr_t>(answer);
  EXPECT_GE(address, library->base());
  EXPECT_LT(address - library->base(), library->size());
  // Copied out while the library is still open. After the reset the object is gone and the
  // function behind answer must not be called; from here on just these numbers are compared.
  const std::uintptr_t base = library->base(), size = library->size();
  library.reset();

  bool found = false;
  // Looks through all the slots and matches by base address, so the test does not depend on which
  // slot the closed library went into.
  for (int slot = 0; slot < unloaded_library_slots; ++slot) {
    UnloadedLibrary record;
    if (unloaded_library(slot, record) && record.base == base) {
      found = true;
      EXPECT_EQ(record.size, size);
      EXPECT_STREQ(record.name,
                   std::filesystem::path(test_support::built(TARVELO_TEST_LIBRARY)).filename().c_str());
    }
  }
  EXPECT_TRUE(found);
  UnloadedLibrary none;
  // Valid slots run from 0 to unloaded_library_slots - 1; the numbers just outside either end are
  // refused.
  EXPECT_FALSE(unloaded_library(-1, none));
  EXPECT_FALSE(unloaded_library(unloaded_library_slots, none));
}

TEST(UserFolders, TheProgramAndTheDataFolder) {
  const std::filesystem::path program = executable_path();
  EXPECT_TRUE(program.is_absolute());
  EXPECT_EQ(program.filename(), "platform_tests");

  // Kept as strings, not as the pointers getenv returns, since the setenv calls below may
  // invalidate those.
  const std::string saved_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/data/x", 1);
  EXPECT_EQ(user_data_folder(), std::filesystem::path("/data/x"));
  // A relative XDG_DATA_HOME is passed over, and the folder comes from HOME with .local/share
  // added. With both variables gone the answer is an empty path.
  setenv("XDG_DATA_HOME", "not/absolute", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(user_data_folder(), std::filesystem::path("/home/p/.local/share"));
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_TRUE(user_data_folder().empty());
  if (!saved_xdg.empty()) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
}

TEST(HighResolutionTimer, SleepsAtLeastTheTimeAsked) {
  const HighResolutionTimer timer;
  ASSERT_TRUE(timer.valid());
  const std::int64_t start = steady_now_ns();
  // The wait is given in nanoseconds, so this is 2 ms. The test sets just a lower bound, because a
  // busy machine may wake the thread much later.
  EXPECT_TRUE(timer.wait_for(2'000'000));
  EXPECT_GE(steady_now_ns() - start, 2'000'000);
  EXPECT_TRUE(timer.wait_for(0));
}

}  // namespace
}  // namespace tarvelo::platform
