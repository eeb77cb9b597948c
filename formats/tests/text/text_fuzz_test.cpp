// Truncated and corrupted text fixtures through every text reader. Run in the sanitizer build.

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/stock/rolling_stock_text.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_cursor.h"

#include "fuzz_inputs.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

using testing::for_each_damaged_copy;
using testing::read_fixture;

// Walks the tree and reads every value as a number, as readers do.
std::size_t touch(const TextBlock& b) {
  // Adds the number of values to the number of positive ones, so each conversion's result is used.
  // It recurses once per level, which the parser's depth limit keeps bounded.
  std::size_t n = b.values.size();
  for (std::size_t i = 0; i < b.values.size(); ++i) n += b.number(i, 0) > 0;
  for (const TextBlock& c : b.children) n += touch(c);
  return n;
}

// Results are ignored, since damaged input may give anything; what counts is that no reader
// crashes or trips the sanitizer. Bytes that cannot be converted, such as UTF-16 of odd length,
// end the run early.
void read_with_every_text_reader(const std::string& bytes) {
  std::string error;
  auto text = read_text_utf8(bytes, &error);
  if (!text) return;
  TextBlock root;
  parse_text_blocks(*text, root, &error);
  touch(root);
  TextCursor cursor{*text};
  while (cursor.next_token()) {
  }
  StfRange whole{0, text->size()};
  for (const char* key : {"tr_activity_header", "service", "name", "wagongroup"}) {
    // Only a block that was found gives a range to pass on.
    if (auto r = find_stf_block(*text, key, whole)) {
      split_stf_tokens(*text, *r);
      read_stf_token(*text, r->begin, r->end);
      parse_stf_named_values(*text, *r);
      StfValueCursor c(*text, r);
      c.peek_count();
      c.next_measure();
      c.next_token();
      c.next_number();
    }
    find_stf_blocks(*text, key, whole);
  }
  // The comments are blanked in this lowered copy before the product and mass readers see it.
  std::string lowered = lower_copy(*text);
  blank_stf_comments(lowered);
  parse_stf_product(lowered);
  parse_stf_mass(lowered);
  // This reader takes the raw bytes, not the converted text.
  parse_activity(bytes);
}

TEST(TextFuzz, DamagedActivitiesAreReadSafely) {
  std::size_t runs = 0;
  for (const char* name : {"sample.act", "sample_utf16.act"}) {
    std::string input = read_fixture(name);
    ASSERT_FALSE(input.empty()) << name;
    for_each_damaged_copy(input, 500, 1000, [&](const std::string& copy) {
      read_with_every_text_reader(copy);
      ++runs;
    });
  }
  // Guards against a helper that yields few or no copies, which would let the test pass without
  // reading anything.
  EXPECT_GT(runs, 2900u);
}

}  // namespace
}  // namespace tarvelo::formats
