// Every tool run as a program and asked for help: its usage text, as for any wrong command line.
#include "tarvelo/core/help_request.h"

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

ToolRun run_tool(const test_support::TempDir& dir, const char* exe, const std::vector<std::string>& args) {
  std::string command = test_support::quote(test_support::built(exe));
  for (const std::string& a : args) command += " " + test_support::quote(a);
  const auto o = test_support::output("cd " + test_support::quote(dir.path()) + " && " + command + " 2>" +
                                      test_support::quote(dir / "stderr.txt") + " </dev/null");
  return {o.code, o.out, test_support::read_file(dir / "stderr.txt")};
}

// A word of a line, a trailing colon cut off, is the argument itself: it was taken as a name.
bool names_word(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (w.ends_with(':')) w.pop_back();
    if (w == word) return true;
  }
  return false;
}

bool has_usage_line(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    if (line.find("usage") != std::string::npos) return true;
  }
  return false;
}

TEST(HelpRequest, AnyArgumentThatAsksForHelp) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, false},
      {{"--help"}, true},
      {{"-h"}, true},
      {{"root", "Demo", "--help"}, true},
      {{"--route", "-h"}, true},
      {{"--Help", "-H", "-help", "--help=1", "h"}, false},
  };
  for (const auto& [args, asks] : cases)
    EXPECT_EQ(core::asks_for_help(args), asks) << ::testing::PrintToString(args);
}

TEST(HelpRequest, EveryToolAnswersWithItsUsage) {
  test_support::TempDir dir("help-request");
  test_support::write_file(dir / "snapshot.bin", "not a snapshot");
  const std::string root = dir.path().string();
  struct Tool {
    const char* exe;
    int code;
    bool usage_on_stdout;
    // A command line the tool refuses in any case: what asking for help must print.
    std::vector<std::string> wrong;
    // Where the word would otherwise be a route, a file or an option's value.
    std::vector<std::string> before_help;
    // The usage asked for is an answer: on standard output with exit code 0.
    bool help_succeeds = false;
  };
  const Tool tools[] = {
      {TARVELO_TRACK_CHECK_EXE, 64, true, {}, {root}},
      {TARVELO_SIGNAL_CHECK_EXE, 2, false, {}, {root, "--dump"}},
      {TARVELO_SOUND_CHECK_EXE, 2, false, {}, {root}},
      {TARVELO_PATH_CHECK_EXE, 2, false, {}, {root, "Demo", "Demo_Goods"}},
      {TARVELO_NET_DUMP_EXE, 2, false, {}, {"snapshot.bin", "--route"}},
      {TARVELO_PACK_EXE, 64, true, {}, {"list", "snapshot.bin", "--level"}},
      {TARVELO_SERVER_EXE, 2, false, {}, {"--route"}, true},
      {TARVELO_BRAKE_STAND_EXE, 2, false, {"--kind"}, {"--script"}},
      {TARVELO_ASSET_DUMP_EXE, 64, true, {}, {"--root", root, "--lights"}},
  };
  for (const Tool& tool : tools) {
    const ToolRun reference = run_tool(dir, tool.exe, tool.wrong);
    const std::string& usage = tool.usage_on_stdout ? reference.out : reference.err;
    EXPECT_EQ(reference.code, tool.code) << tool.exe;
    EXPECT_TRUE(has_usage_line(usage)) << tool.exe << "\n" << usage;
    for (const char* word : {"--help", "-h"}) {
      for (std::vector<std::string> args : {std::vector<std::string>{}, tool.before_help}) {
        args.push_back(word);
        const ToolRun r = run_tool(dir, tool.exe, args);
        const std::string context = std::string(tool.exe) + " " + ::testing::PrintToString(args);
        const bool on_stdout = tool.usage_on_stdout || tool.help_succeeds;
        EXPECT_EQ(r.code, tool.help_succeeds ? 0 : tool.code) << context;
        EXPECT_EQ(on_stdout ? r.out : r.err, usage) << context;
        EXPECT_EQ(on_stdout ? r.err : r.out, "") << context;
        EXPECT_FALSE(names_word(r.out + r.err, word)) << context;
      }
    }
  }
}

}  // namespace
}  // namespace tarvelo::tools
