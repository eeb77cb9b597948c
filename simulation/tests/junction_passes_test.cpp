// The junction pass list: held in place for a few passes, on the heap past them, and the same
// list after copies, moves and a clear however it is held.
#include "tarvelo/simulation/track/junction_passes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarvelo::simulation {
namespace {

JunctionPass pass(uint32_t i) { return {100 + i, i % 2 == 0, i % 3, i % 5 == 0}; }

TEST(JunctionPasses, KeepEveryPassThroughCopiesMovesAndClears) {
  for (const uint32_t count : {0u, 1u, 4u, 5u, 8u, 9u, 40u}) {
    SCOPED_TRACE(count);
    JunctionPasses list;
    std::vector<JunctionPass> expected;
    for (uint32_t i = 0; i < count; ++i) {
      list.push_back(pass(i));
      expected.push_back(pass(i));
    }
    EXPECT_EQ(list, expected);
    ASSERT_EQ(list.size(), count);
    if (count > 0) {
      EXPECT_EQ(list.back(), expected.back());
    }

    JunctionPasses copy(list);
    EXPECT_EQ(copy, expected);
    // Assigned over a list that spilled before, and one that never did.
    JunctionPasses spilled;
    for (uint32_t i = 0; i < 12; ++i) spilled.push_back(pass(50 + i));
    spilled = list;
    EXPECT_EQ(spilled, expected);
    JunctionPasses moved(std::move(copy));
    EXPECT_EQ(moved, expected);
    EXPECT_TRUE(copy.empty());
    JunctionPasses target;
    target = std::move(moved);
    EXPECT_EQ(target, expected);
    EXPECT_EQ(list, expected) << "the source of the copies is unchanged";

    // Cleared, it fills again from the held slots, its heap room kept.
    list.clear();
    EXPECT_TRUE(list.empty());
    std::vector<JunctionPass> again;
    for (uint32_t i = 0; i < count + 3; ++i) {
      list.push_back(pass(7 * i));
      again.push_back(pass(7 * i));
    }
    EXPECT_EQ(list, again);
  }
}

}  // namespace
}  // namespace tarvelo::simulation
