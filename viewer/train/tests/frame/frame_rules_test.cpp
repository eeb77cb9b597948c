// The update's clock, its whole-number settings and the key repeat.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tarvelo/viewer/train/frame/frame_state.h"

namespace tarvelo::viewer {
namespace {

// The cases fix the step at 0.05 s: 0.04 + 0.04 gives one step and leaves 0.03. A long frame
// counts as 0.25 s at most, cut before it is added, so 0.03 + 0.27 becomes 0.28: five steps with
// 0.03 kept. Negative and NaN times add nothing and leave the rest as it was.
TEST(FrameSteps, FrameTimesAreCollectedIntoWholeStepsWithTheRestKept) {
  struct Case {
    double accumulator;
    float dt;
    std::uint32_t steps;
    double left;
  } cases[] = {
      {0.0, 0.04f, 0, 0.04},
      {0.04, 0.04f, 1, 0.03},
      {0.0, 1.0f, 5, 0.0},
      {0.03, 0.27f, 5, 0.03},
      {0.03, 0.0f, 0, 0.03},
      {0.02, -1.0f, 0, 0.02},
      {0.02, std::numeric_limits<float>::quiet_NaN(), 0, 0.02},
      {0.0, 0.1f, 2, 0.0},
  };
  for (const Case& c : cases) {
    double accumulator = c.accumulator;
    EXPECT_EQ(collect_steps(accumulator, c.dt), c.steps) << c.accumulator << " + " << c.dt;
    EXPECT_NEAR(accumulator, c.left, 1e-6) << c.accumulator << " + " << c.dt;
  }
}

// The absent value stands in only when there is no text at all: "abc" and "" give 0 even where the
// absent value is 1. Leading blanks and trailing letters are passed over, and a number too large
// for the type ends at the nearer bound.
TEST(FrameSettings, WholeNumbersSaturateAndTextThatIsNoNumberIsZero) {
  struct Case {
    std::optional<std::string> text;
    std::int32_t absent, lo, hi, expected;
  } cases[] = {
      {"7", 0, 0, 2, 2},
      {"-3", 0, 0, 2, 0},
      {"abc", 1, 0, 6, 0},
      {std::nullopt, 1, 0, 6, 1},
      {std::nullopt, 0, 0, 2, 0},
      {" 3", 1, 0, 6, 3},
      {"4x", 1, 0, 6, 4},
      {"99999999999999999999999", 1, 0, 6, 6},
      {"-99999999999999999999999", 1, 0, 6, 0},
      {"", 1, 0, 6, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(integer_setting(c.text, c.absent, c.lo, c.hi), c.expected) << c.text.value_or("(absent)");
}

TEST(KeyRepeat, HeldKeysComeAgainAfterTheDelayAndNeverWithoutOne) {
  const KeyEvent press{65, true, false, false, false};
  const KeyEvent release{65, false, false, false, false};
  // Carried from call to call: it remembers which keys are down and when each was last emitted.
  std::vector<HeldKey> held;
  EXPECT_EQ(repeat_keys(std::vector{press}, held, 1.0, 0.6).size(), 1u);
  EXPECT_TRUE(repeat_keys({}, held, 1.5, 0.6).empty());
  EXPECT_EQ(repeat_keys({}, held, 1.6, 0.6), std::vector{press});
  EXPECT_TRUE(repeat_keys({}, held, 2.1, 0.6).empty());  // counted from its last emission
  EXPECT_EQ(repeat_keys({}, held, 2.2, 0.6), std::vector{press});
  EXPECT_EQ(repeat_keys(std::vector{release}, held, 2.3, 0.6), std::vector{release});
  // The release took the key out of the held list, so even a long wait brings nothing.
  EXPECT_TRUE(repeat_keys({}, held, 9.0, 0.6).empty());

  // With a delay of 0 a held key is never repeated, rather than repeated on every call.
  std::vector<HeldKey> no_delay;
  repeat_keys(std::vector{press}, no_delay, 0.0, 0.0);
  EXPECT_TRUE(repeat_keys({}, no_delay, 5.0, 0.0).empty());
}

}  // namespace
}  // namespace tarvelo::viewer
