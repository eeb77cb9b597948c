// Cab captions: the item under the cursor always, the others only with every caption shown, near
// the eye and in front of it.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/viewer/train/cabs/cab_caption.h"

namespace tarvelo::viewer::testing {
namespace {

// One item per case goes into a fresh list with every caption asked for, so distance, direction
// and the cursor alone decide. The distance has a lower bound as well as an upper one: 1 m ahead
// is shown, 4 cm and 2.7 m are not. Being under the cursor lifts these limits, even behind the
// eye, but cannot stand in for a missing position.
TEST(CabCaption, ShownNearAndInFrontOfTheEyeOrUnderTheCursor) {
  struct Case {
    const char* what;
    std::optional<glm::vec3> at;  // in the cab's frame; the eye looks along -z from (0, 1, 0)
    bool under;
    bool shown;
  };
  const Case cases[] = {
      {"1 m ahead", glm::vec3(0, 1, -1), false, true},
      {"2.7 m ahead", glm::vec3(0, 1, -2.7f), false, false},
      {"2.7 m ahead, under the cursor", glm::vec3(0, 1, -2.7f), true, true},
      {"4 cm ahead", glm::vec3(0, 1, -0.04f), false, false},
      {"4 cm ahead, under the cursor", glm::vec3(0, 1, -0.04f), true, true},
      {"behind the eye", glm::vec3(0, 1, 1), false, false},
      {"behind the eye, under the cursor", glm::vec3(0, 1, 1), true, true},
      {"well to the side", glm::vec3(1, 1, -0.3f), false, false},
      {"no position, under the cursor", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    std::vector<CabCaption> captions;
    CabCaption::Context context;
    context.show_all = true;
    // The cab stands 10 m east of the world's origin.
    context.cab_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    // The eye is a world point: (0, 1, 0) in the cab plus the cab's shift of 10 m. Move one
    // without the other and the distances named in the table no longer hold.
    context.eye = glm::vec3(10, 1, 0);
    context.captions = &captions;
    if (c.under) context.under_cursor = std::pair<std::uint8_t, std::uint64_t>{0, 3};
    std::string text = "Throttle";
    CabCaption::make(context, c.at, text, 0, 3);
    EXPECT_EQ(captions.size(), c.shown ? 1u : 0u) << c.what;
    // The text is emptied even when no caption comes of it, so each call needs a newly filled
    // string.
    EXPECT_EQ(text, "") << c.what;
    // This also guards the reading of c.at below, as the case without a position yields no
    // caption.
    if (captions.empty()) continue;
    EXPECT_EQ(captions[0].text, "Throttle") << c.what;
    EXPECT_NEAR(captions[0].point.x, 10 + c.at->x, 1e-5f) << c.what;
  }
}

TEST(CabCaption, WithoutShowAllOnlyTheItemUnderTheCursorOfItsKind) {
  std::vector<CabCaption> captions;
  CabCaption::Context context;
  context.captions = &captions;
  // Of the three items below, {0, 2} shares only the index and {1, 1} only the kind, so a match on
  // either one alone would add a second caption.
  context.under_cursor = std::pair<std::uint8_t, std::uint64_t>{1, 2};
  const glm::vec3 ahead(0, 0, -1);
  for (const auto& [kind, index] : {std::pair<std::uint8_t, std::uint64_t>{0, 2}, {1, 1}, {1, 2}}) {
    std::string text = "Horn";
    CabCaption::make(context, ahead, text, kind, index);
  }
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0].kind, 1);
  EXPECT_EQ(captions[0].index, 2u);
  std::string empty;
  CabCaption::make(context, ahead, empty, 1, 2);
  EXPECT_EQ(captions.size(), 1u) << "an empty text is no caption";
}

}  // namespace
}  // namespace tarvelo::viewer::testing
