/*
 * Checks that utf8_arguments returns the counted argv entries unchanged, Cyrillic text and an
 * empty string included, and nothing for a count of zero.
 */
#include "tarvelo/tools/utf8_arguments.h"

#include <gtest/gtest.h>

namespace tarvelo::tools {
namespace {

TEST(Utf8Arguments, ArgvIsTakenAsItIs) {
  char program[] = "tarvelo-brake-stand";
  char plug[] = "--plug";
  char value[] = "УВ";
  char empty[] = "";
  char* argv[] = {program, plug, value, empty, nullptr};
  EXPECT_EQ(utf8_arguments(4, argv), (std::vector<std::string>{"tarvelo-brake-stand", "--plug", "УВ", ""}));
  EXPECT_TRUE(utf8_arguments(0, argv).empty());
}

}  // namespace
}  // namespace tarvelo::tools
