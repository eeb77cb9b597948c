// Truncated and corrupted rolling-stock fixtures through the consist and car readers. Run in the
// sanitizer build.

#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/wagon_definition.h"

#include "fuzz_inputs.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// Passing means that the readers return on every damaged copy; the parsed results are not
// compared.
TEST(RollingStockFuzz, DamagedCarAndConsistFilesAreReadSafely) {
  std::size_t runs = 0;
  const char* files[] = {"content/TRAINS/CONSISTS/Local_Goods.con", "content/TRAINS/TRAINSET/TV12/TV12.eng",
                         "content/TRAINS/TRAINSET/TV12/TV12.rtseng",
                         "content/TRAINS/TRAINSET/Hoppers/Hopper_Loaded.wag"};
  for (const char* name : files) {
    std::string input = testing::read_fixture(name);
    ASSERT_FALSE(input.empty()) << name;
    testing::for_each_damaged_copy(input, 250, 500, [&](const std::string& copy) {
      parse_consist(copy);
      WagonDefinition d = parse_wagon(copy);
      // Starting with wagon and engine but no engextended lets one merge meet both present and
      // absent target blocks, and the second parse reads what the damage left in the merged text.
      std::string merged = "wagon ( x ) engine ( y )";
      merge_stf_blocks(merged, copy, {"wagon", "engine", "engextended"});
      parse_wagon(merged);
      ++runs;
    });
  }
  // Over four files this needs more than 700 copies a file on average.
  EXPECT_GT(runs, 2800u);
}

}  // namespace
}  // namespace tarvelo::formats
