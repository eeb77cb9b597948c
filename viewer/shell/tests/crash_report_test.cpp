// The crash report as a crashing process writes it: a real child installs the handler and crashes.

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "child_process.h"

#include "tarvelo/test_support/paths.h"

namespace {

using tarvelo::viewer::testing::ChildResult;
using tarvelo::viewer::testing::run_child;

// The search resumes one character after each hit, so overlapping occurrences would be counted
// too. The callers rely on an exact count of 1 to show that the crash path ran once.
size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Every report starts with one crash line and names the frames of the walk from #00.
void expect_one_report(const ChildResult& r, int signal_number) {
  EXPECT_EQ(r.signal, signal_number) << r.err;
  EXPECT_EQ(count_of(r.err, "Tarvelo crashed: exception "), 1u) << r.err;
  // The signal number stands in the report as eight uppercase hex digits: SIGSEGV, 11 on Linux,
  // becomes 0x0000000B. With the terminating zero that takes 11 of the 16 bytes.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", signal_number);
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex(std::string("Tarvelo crashed: exception ") + code + " at 0x[0-9a-f]+\n")))
      << r.err;
  EXPECT_NE(r.err.find("\n  #00 "), std::string::npos) << r.err;
}

ChildResult crash(const std::vector<std::string>& how) {
  return run_child(tarvelo::test_support::built(TARVELO_CRASH_PROBE), how);
}

TEST(CrashReport, ANullReadNamesTheAccessAndTheFunction) {
  const ChildResult r = crash({"read"});
  expect_one_report(r, SIGSEGV);
  // A null address reads "(nil)" in the report, while any other is in hex, as the 0x10 of the
  // write test.
  EXPECT_NE(r.err.find("\n  reading address (nil)\n"), std::string::npos) << r.err;
  EXPECT_TRUE(
      std::regex_search(r.err, std::regex("\n  #00 probe_read \\+0x[0-9a-f]+ \\[viewer_crash_probe\\]\n")))
      << r.err;
  EXPECT_NE(r.err.find("\n  #01 main +0x"), std::string::npos) << r.err;
  // These two absences are the counterpart of the unloaded-library test, where both the module
  // line and the stack scan must appear.
  EXPECT_EQ(r.err.find("unloaded before the crash"), std::string::npos)
      << "the fault lies in a loaded module";
  EXPECT_EQ(r.err.find("  stack +0x"), std::string::npos);
}

TEST(CrashReport, AWriteSaysWriting) {
  const ChildResult r = crash({"write"});
  expect_one_report(r, SIGSEGV);
  // The probe writes through address 16, which is 0x10.
  EXPECT_NE(r.err.find("\n  writing address 0x10\n"), std::string::npos) << r.err;
}

TEST(CrashReport, StackOverflowAndUncaughtExceptionReportToo) {
  const ChildResult overflow = crash({"overflow"});
  expect_one_report(overflow, SIGSEGV);
  // Only the function's name is sought, not a frame number. The failure message is cut to 2000
  // characters because a report of endless recursion is long.
  EXPECT_NE(overflow.err.find("probe_recurse"), std::string::npos) << overflow.err.substr(0, 2000);

  const ChildResult thrown = crash({"throw"});
  // An exception nobody catches ends in std::terminate, which aborts, so the signal is SIGABRT and
  // the exception's text must still reach stderr.
  expect_one_report(thrown, SIGABRT);
  EXPECT_NE(thrown.err.find("nobody catches this"), std::string::npos) << thrown.err;
}

TEST(CrashReport, TheWalkStopsAfterFrame47) {
  const ChildResult r = crash({"deep"});
  expect_one_report(r, SIGSEGV);
  // Frame #00 is probe_read and #01 is probe_deep(0), so #47 is probe_deep(46). The recursion
  // starts at 60 and reaches #61, which leaves frames to cut off.
  EXPECT_NE(r.err.find("\n  #47 probe_deep +0x"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\n  #48 "), std::string::npos) << r.err;
}

TEST(CrashReport, ThreadsCrashingTogetherGiveOneReport) {
  const ChildResult r = crash({"threads"});
  expect_one_report(r, SIGSEGV);
  // Four threads read null at about the same time; the access line must appear once, just as the
  // crash line does.
  EXPECT_EQ(count_of(r.err, "  reading address"), 1u) << r.err;
}

TEST(CrashReport, ACallIntoAnUnloadedLibraryNamesItAndScansTheStack) {
  const ChildResult r = crash({"unloaded", tarvelo::test_support::built(TARVELO_CRASH_PLUGIN)});
  expect_one_report(r, SIGSEGV);
  std::smatch offset;
  // The probe prints this offset before it closes the library. The test must stop here if it is
  // missing, since the captured text becomes part of the expected report line below.
  ASSERT_TRUE(std::regex_search(r.out, offset, std::regex("offset (0x[0-9a-f]+)"))) << r.out;
  const std::string name =
      std::filesystem::path(tarvelo::test_support::built(TARVELO_CRASH_PLUGIN)).filename().string();
  EXPECT_NE(r.err.find("\n  in " + name + ", unloaded before the crash (+" + offset[1].str() + ")\n"),
            std::string::npos)
      << r.err;
  // The called code is no longer mapped, so main has to be found by scanning the stack for its
  // return address.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("\n  stack \\+0x[0-9a-f]+: main \\+0x[0-9a-f]+ \\[viewer_crash_probe\\]\n")))
      << r.err;
  // This is a plain search, not a regex, so the question marks and brackets are literal: frame #00
  // has neither a function nor a module to name.
  EXPECT_NE(r.err.find("\n  #00 ? +0x0 [?]\n"), std::string::npos) << r.err;
}

}  // namespace
