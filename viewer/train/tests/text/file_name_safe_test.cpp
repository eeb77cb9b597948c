// Names typed by the player as file names: only the nine characters file systems refuse change.
#include "tarvelo/viewer/train/text/file_name_safe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tarvelo::viewer {
namespace {

TEST(FileNameSafe, OnlyTheNineForbiddenCharactersBecomeUnderscores) {
  const std::pair<std::string, std::string> cases[] = {
      {"a:b/c", "a_b_c"},
      {"my run. 2", "my run. 2"},  // blanks and dots stay
      {"\"*/:<>?\\|", "_________"},
      {"..", ".."},
      {"\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C", "\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C"},  // UTF-8 stays whole
      {std::string("a\r\n\tb\0c", 7), std::string("a\r\n\tb\0c", 7)},            // control bytes stay
      {"", ""},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(file_name_safe(name), safe) << name;
}

}  // namespace
}  // namespace tarvelo::viewer
