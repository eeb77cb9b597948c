// The demo generator's command line: help, option-like names and a missing folder write nothing.

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::quote;
using tarvelo::test_support::run;
using tarvelo::test_support::TempDir;

TEST(DemoGenerator, HelpAndBadNamesWriteNothing) {
  struct Case {
    std::string args;
    int exit_code;
    bool usage_on_stdout;
  };
  // The arguments go to the shell as they stand: "a b" reaches the script as two arguments, and
  // the quotes in "'-o'" are gone by then, so the script sees -o. Help exits with 0 and prints on
  // stdout, a usage error exits with 2 and prints on stderr.
  const Case cases[] = {{"--help", 0, true}, {"-h", 0, true},           {"", 2, false},
                        {"-x", 2, false},    {"--out", 2, false},       {"a b", 2, false},
                        {"'-o'", 2, false},  {"--help extra", 2, false}};
  const std::string script = tarvelo::test_support::source_dir() + "/demo/make_demo_root.py";
  for (const Case& c : cases) {
    // Each case gets a fresh folder, so nothing left by one case is counted in the next.
    TempDir cwd("tarvelo-demo-cli");
    const fs::path out = cwd / "out.txt", err = cwd / "err.txt";
    const std::string command = "cd " + quote(cwd.path()) + " && python3 " + quote(script) + " " + c.args +
                                " >" + quote(out) + " 2>" + quote(err);
    EXPECT_EQ(run(command), c.exit_code) << c.args;
    const fs::path usage = c.usage_on_stdout ? out : err;
    EXPECT_GT(fs::file_size(usage), 0u) << c.args;
    EXPECT_EQ(fs::file_size(c.usage_on_stdout ? err : out), 0u) << c.args;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(cwd.path())) ++entries;
    // The two entries are out.txt and err.txt, which the shell creates for the redirections.
    EXPECT_EQ(entries, 2u) << c.args << ": the generator wrote into its working folder";
  }
}

}  // namespace
