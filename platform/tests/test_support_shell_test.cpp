// The shell helpers find every program a command line starts, so none escapes the programs list.

#include <gtest/gtest.h>

#include "tarvelo/test_support/shell.h"

namespace {

using tarvelo::test_support::command_words;
using tarvelo::test_support::unlisted_program;
using Words = std::vector<std::string>;

TEST(TestSupportShell, CommandWordsOfShellLines) {
  // Quoted operators start no command: the | and && inside the python3 string stay in its
  // argument. In the last row the backslash joins the space to the word, so the command is "a b"
  // and c its argument.
  const std::pair<const char*, Words> cases[] = {
      {"zip -q a.zip b", {"zip"}},
      {"cd '/tmp/x y' && zip -q -r -0 ../z.zip . && unzip -t z", {"cd", "zip", "unzip"}},
      {"tail -c +3 'f' | iconv -f UTF-16LE -t UTF-8 > /dev/null", {"tail", "iconv"}},
      {"printf '\\377\\376' > 'o' && iconv -f a 'x' >> 'o'", {"printf", "iconv"}},
      {"TARVELO_X='/a b' bash '/s/demo' </dev/null 2>&1", {"bash"}},
      {"env TMPDIR='/t' LANG=C '/b/tarvelo-ace' to-png x", {"env", "/b/tarvelo-ace"}},
      {"python3 -c \"import zipfile; print('a|b && c')\"", {"python3"}},
      {"convert x.png rgba:y 2>/dev/null; identify -format '%w' y", {"convert", "identify"}},
      {"'/build/bin/tool' --x 2> err.txt || sox a b", {"/build/bin/tool", "sox"}},
      {"a\\ b c", {"a b"}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(command_words(line), words) << line;
}

TEST(TestSupportShell, UnlistedProgramsAreNamed) {
  // cd passes as a shell builtin, zip and unzip as listed programs.
  EXPECT_EQ(unlisted_program("cd /x && zip -q a b | unzip -p a > c"), "");
  // A word with a slash passes unchecked, so the first refusal is gzip, after the semicolon.
  EXPECT_EQ(unlisted_program("'/own/program' x; gzip a b"), "gzip");
  // env is listed itself; A=1 is skipped as an assignment, which leaves curl as the program it
  // starts.
  EXPECT_EQ(unlisted_program("env A=1 curl x"), "curl");
  EXPECT_EQ(unlisted_program("zip a 2>/dev/null | wget x"), "wget");
}

}  // namespace
