// The demo cab's screen composed over its initial states and over a hand-made cab record: its
// corners, the batches per texture in element order, the label's digits and the texts shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::HasSubstr;

class ProbeCabScreens : public DemoProbeSuite<ProbeCabScreens> {
 public:
  static constexpr const char* kDemo = "train-probe-cab-screens-tests";
  static void engine_cab(Session& s) {
    ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
    ASSERT_THAT(s.ask("cab 0 0"), HasSubstr("geometry 1"));
  }
};

// All lines of a many-line answer.
std::string joined(Session& s, const std::string& request) {
  std::string out;
  for (const std::string& line : s.lines(request)) out += (out.empty() ? "" : "\n") + line;
  return out;
}

constexpr const char* kImage =
    "batch TRAINS/TRAINSET/demoloco/cabview3d/DemoCabScreenImage.ace lit 0 quad 0 vertices 6";
constexpr const char* kBar =
    "batch TRAINS/TRAINSET/demoloco/cabview3d/DemoCabScreenBar.ace lit 0 quad 0 vertices 6";
constexpr const char* kLabel =
    "batch TRAINS/TRAINSET/demoloco/cabview3d/DemoCabScreenLabel.ace lit 0 quad 0 vertices ";

TEST_F(ProbeCabScreens, TheScreenShowsItsElementsAtItsCorners) {
  Session s = session();
  EXPECT_EQ(joined(s, "screens 0.05"), "error no cab");
  engine_cab(s);
  // The label has no text without a cab record.
  EXPECT_EQ(joined(s, "screens 0.05"), std::string("screens 1 2 0\n") + kImage + "\n" + kBar);
  // A screen point (x, y) lies at topleft + x (topright - topleft) + y (bottomright - topright).
  EXPECT_EQ(s.ask("vertex 0 0"), "vertex -0.450 2.550 4.289 0.000 0.000 0xFFFFFFFF 0.000 0.000");
  EXPECT_EQ(s.ask("vertex 0 2"), "vertex -0.150 2.450 4.289 0.000 0.000 0xFFFFFFFF 1.000 0.500");
  EXPECT_EQ(s.ask("vertex 2 0"), "error no vertex");

  ASSERT_EQ(s.ask("record on"), "ok");
  // The image stretched over the whole screen: its corner (1, 1) lies at bottomright.
  ASSERT_EQ(s.ask("record screen 3 0 0 0 0 0 0 1 1"), "ok");
  ASSERT_THAT(joined(s, "screens 0.05"), HasSubstr(kImage));
  const std::vector<std::string> corner = words(s.ask("vertex 0 2"));
  ASSERT_EQ(corner.size(), 9u);
  EXPECT_NEAR(std::stod(corner[1]), -0.150, 0.001);
  EXPECT_NEAR(std::stod(corner[2]), 2.350, 0.001);
  EXPECT_NEAR(std::stod(corner[3]), 4.289, 0.001);
  EXPECT_EQ(corner[7] + " " + corner[8], "1.000 1.000");

  ASSERT_EQ(s.ask("record screen 3 2 0 0 0"), "ok");
  const std::pair<const char*, std::string> texts[] = {
      {"12", std::string(kLabel) + "12\ntext 3 2 visible 1 characters 2 glyphs 2"},
      // A character outside the alphabet keeps its place but has no glyph.
      {"1x2", std::string(kLabel) + "12\ntext 3 2 visible 1 characters 3 glyphs 2"},
      {"7", std::string(kLabel) + "6\ntext 3 2 visible 1 characters 1 glyphs 1"},
      // At most eight characters are read.
      {"0123456789", std::string(kLabel) + "48\ntext 3 2 visible 1 characters 8 glyphs 8"},
  };
  for (const auto& [text, answer] : texts) {
    ASSERT_EQ(s.ask(std::string("record text 3 2 ") + text), "ok");
    EXPECT_EQ(joined(s, "screens 0.05"),
              std::string("screens 1 3 1\n") + kImage + "\n" + kBar + "\n" + answer)
        << text;
  }
  // The first digit's top left corner sits at the label's.
  ASSERT_EQ(s.ask("record text 3 2 1"), "ok");
  ASSERT_THAT(joined(s, "screens 0.05"), HasSubstr("vertices 6\ntext"));
  EXPECT_EQ(s.ask("vertex 2 0"), "vertex -0.450 2.400 4.289 0.100 0.000 0xFFFFFFFF 0.000 0.750");

  // A hidden label keeps its text, not shown.
  ASSERT_EQ(s.ask("record screen 3 2 -1 0 0"), "ok");
  EXPECT_EQ(joined(s, "screens 0.05"), std::string("screens 1 2 1\n") + kImage + "\n" + kBar +
                                           "\ntext 3 2 visible 0 characters 0 glyphs 0");
  // A full bar from the record.
  ASSERT_EQ(s.ask("record screen 3 1 0 100 0"), "ok");
  ASSERT_THAT(joined(s, "screens 0.05"), HasSubstr(kBar));
  EXPECT_EQ(s.ask("vertex 1 0"), "vertex -0.450 2.450 4.289 0.000 0.000 0xFFFFFFFF 0.000 0.500");
  // Not finite numbers count as absent: the bar stays empty and nothing leaves the screen.
  ASSERT_EQ(s.ask("record screen 3 1 0 nan 0 nan 0 inf 1"), "ok");
  ASSERT_THAT(joined(s, "screens 0.05"), HasSubstr(kBar));
  EXPECT_EQ(s.ask("vertex 1 0"), "vertex -0.150 2.450 4.289 0.000 0.000 0xFFFFFFFF 1.000 0.500");

  // The screen's display switched off.
  ASSERT_EQ(s.ask("record display 3 0 0"), "ok");
  EXPECT_EQ(joined(s, "screens 0.05"), "screens 0 0 0");
  EXPECT_EQ(s.ask("blink 0.1"), "ok");
  EXPECT_EQ(words(s.ask("record screen 9 0 0 0 0"))[0], "error");
}

}  // namespace
