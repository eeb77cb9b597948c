// The guard around DLL calls: every kind of fault comes back as its exception code, and the crash
// line names the DLL, the entry, the place inside the DLL's file and the access.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>

#include <tarvelo/test_support/shell.h>

#include "kit.h"
#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/guarded_call.h"

namespace tarvelo::dllhost {
namespace {

using test::kit_path;

// Calls wrapped in small structs go through guarded_dll_call, which returns 0 after a normal
// return and an exception code after a fault. report_dll_crash then takes that code, adds a line
// to the session's pending text and switches the DllRecord off. The place of the fault is not
// among its arguments, so the tests report directly after the call that faulted. The loaded
// libraries are not closed here, which keeps the entry pointers usable; a file that cannot be
// loaded or lacks the entry gives null, and callers assert on that first.
RunFn run_of(const std::string& file) {
  void* library = ::dlopen(kit_path(file).c_str(), RTLD_NOW | RTLD_LOCAL);
  return library ? reinterpret_cast<RunFn>(::dlsym(library, "_Run")) : nullptr;
}

// Covers the half-open range from begin to end; an empty name means that no symbol was found.
struct Symbol {
  std::string name;
  std::uint32_t begin = 0, end = 0;
};

// The symbol of the file that covers `offset`, as nm -S lists them.
Symbol symbol_at(const std::string& file, std::uint32_t offset) {
  const auto listing = test_support::output("nm -S --defined-only " + test_support::quote(kit_path(file)));
  Symbol found;
  std::size_t start = 0;
  for (std::size_t end; (end = listing.out.find('\n', start)) != std::string::npos; start = end + 1) {
    unsigned value = 0, size = 0;
    char kind = 0;
    // The %255s below leaves the last byte for the terminator.
    char name[256] = {};
    if (std::sscanf(listing.out.substr(start, end - start).c_str(), "%x %x %c %255s", &value, &size, &kind,
                    name) == 4 &&
        offset >= value && offset < value + size)
      found = Symbol{name, value, value + size};
  }
  // If several symbols cover the offset, the last one listed wins.
  return found;
}

TEST(GuardedCall, FaultsComeBackAsTheirCodesAndTheLineNamesThePlace) {
  struct Case {
    std::string file;
    std::uint32_t code;
    std::string access;  // what follows the place; a regular expression
    std::string where;   // the symbol that must hold the faulting address
  };
  // The codes are those Windows uses: 0xC0000005 for an access violation, 0xC0000094 for an
  // integer division by zero, 0xC00000FD for a stack overflow.
  const Case cases[] = {
      {"crash_read.dll", 0xC0000005, ", reading 0x00000000", "_Run"},
      {"crash_write.dll", 0xC0000005, ", writing 0x00000000", "_Run"},
      {"crash_exec.dll", 0xC0000005, ", executing 0x[0-9A-F]{8}", "data_code"},
      {"crash_divide.dll", 0xC0000094, "", "_Run"},
      {"crash_abort.dll", 0x40000015, "", ""},
      {"crash_stack.dll", 0xC00000FD, "", "recurse"},
  };
  for (const Case& c : cases) {
    const RunFn run = run_of(c.file);
    ASSERT_NE(run, nullptr) << c.file;
    // A new session for each case, so that the pending text holds the line of this case alone.
    DllSession session;
    DllRecord dll;
    // This path only labels the report; the code was loaded from the kit's folder. The line shows
    // it in full, while the place after "at" starts with the bare file name.
    dll.path = u"C:/Trains/" + utf8_to_wide(c.file);
    const std::uint32_t code = guarded_dll_call(RunCall{run, nullptr, nullptr, 0, 0.05f, 20.0f});
    EXPECT_EQ(code, c.code) << c.file;
    session.report_dll_crash(dll, u"Run", code);
    EXPECT_TRUE(dll.switched_off);
    const std::string line = wide_to_utf8(session.pending_text());
    char expected_code[16];
    std::snprintf(expected_code, sizeof expected_code, "0x%08X", c.code);
    // The whole line has to match. The group for the place takes everything up to a space and then
    // gives back the comma that begins the access part.
    const std::regex shape("DLL C:/Trains/" + c.file + ": Run crashed \\(" + expected_code + " at ([^ ]+)" +
                           c.access + "\\); the DLL is switched off\n");
    // The matches point into the line, so it has to be a named string that outlives them.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    if (c.where.empty()) continue;  // abort faults inside the C library
    const std::string place = m[1];
    ASSERT_EQ(place.rfind(c.file + "+0x", 0), 0u) << place;
    // Skips the file name and "+0x": for "crash_read.dll+0x1234" that is 14 + 3 characters, and
    // "1234" is read as hexadecimal.
    const auto offset = static_cast<std::uint32_t>(std::stoul(place.substr(c.file.size() + 3), nullptr, 16));
    EXPECT_EQ(symbol_at(c.file, offset).name, c.where) << place;
  }
}

TEST(GuardedCall, AJumpOutsideEveryModuleNamesTheBareAddress) {
  DllSession session;
  DllRecord dll;
  dll.path = u"nowhere.dll";
  // No module lies at this address, so the jump itself faults, and the place and the address being
  // executed are the same.
  const auto nowhere = reinterpret_cast<RunFn>(std::uintptr_t{0x10});
  const std::uint32_t code = guarded_dll_call(RunCall{nowhere, nullptr, nullptr, 0, 0, 0});
  session.report_dll_crash(dll, u"Run (aux)", code);
  EXPECT_EQ(
      session.pending_text(),
      u"DLL nowhere.dll: Run (aux) crashed (0xC0000005 at 0x00000010, executing 0x00000010); the DLL is "
      u"switched off\n");
}

void throws(void*, void*, std::uint32_t, float, float) { throw std::runtime_error("from a DLL"); }
std::uint32_t answers(std::uint32_t slot) { return slot * 2; }

TEST(GuardedCall, ACppExceptionIsCaughtAndResultsAreStoredOnlyOnReturn) {
  // This is the code under which Visual C++ raises its exceptions.
  EXPECT_EQ(guarded_dll_call(RunCall{throws, nullptr, nullptr, 0, 0, 0}), 0xE06D7363u);
  std::uint32_t result = 5;
  // The slot 21 comes back doubled, so 42 replaces the 5 set before.
  EXPECT_EQ(guarded_dll_call(DllVersionCall{answers, 21, &result}), 0u);
  EXPECT_EQ(result, 42u);
  // A fault leaves the preset value.
  std::uint32_t preset = 5;
  const auto faulting = reinterpret_cast<DllVersionFn>(std::uintptr_t{0x20});
  EXPECT_EQ(guarded_dll_call(DllVersionCall{faulting, 1, &preset}), 0xC0000005u);
  EXPECT_EQ(preset, 5u);
  // And calls go on as before.
  const RunFn run = run_of("rts104.dll");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(guarded_dll_call(RunCall{run, nullptr, nullptr, 0, 0.05f, 20.0f}), 0u);
}

TEST(GuardedCall, ATextReadStopsAtItsEndOr1024UnitsAndSurvivesABadPointer) {
  std::u16string long_text(2000, u'x');
  std::u16string out = u"preset";
  EXPECT_EQ(guarded_dll_call(TextReadCall{long_text.c_str(), &out}), 0u);
  EXPECT_EQ(out.size(), 1024u);
  // The new text replaces the 1024 units of the read before and is not appended to them.
  EXPECT_EQ(guarded_dll_call(TextReadCall{u"short", &out}), 0u);
  EXPECT_EQ(out, u"short");
  // The first unit at address 8 already faults, so the text of the call before must still stand.
  EXPECT_EQ(guarded_dll_call(TextReadCall{reinterpret_cast<const char16_t*>(std::uintptr_t{8}), &out}),
            0xC0000005u);
  EXPECT_EQ(out, u"short");
}

}  // namespace
}  // namespace tarvelo::dllhost
