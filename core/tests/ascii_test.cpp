// ASCII folding leaves every byte but A to Z as it is.
#include "tarvelo/core/ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(ToLowerAscii, FoldsOnlyAsciiCapitals) {
  const std::pair<std::string, std::string> cases[] = {
      {"DEMO_Main.PAT", "demo_main.pat"},
      {"", ""},
      {"@[`{", "@[`{"},                                          // the neighbours of A-Z and a-z
      {"\xD0\x9C\xD0\x90\xD0\xA0", "\xD0\x9C\xD0\x90\xD0\xA0"},  // Cyrillic capitals stay
      {std::string("A\0B", 3), std::string("a\0b", 3)},
      {"\xC0\xDE", "\xC0\xDE"},  // Latin-1 capitals as single bytes stay
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tarvelo::core::to_lower_ascii(in), out) << in;
}

}  // namespace
