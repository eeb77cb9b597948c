// The texts the trains put in the scene, on the demo: the captions of the engine's cab from the
// seat and under the cursor, every car's number beside the train, and the screen labels on the
// status line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::HasSubstr;

// Drives a probe session on the demo route, places the five-car goods train and compares the
// probe's text answers with values worked out here. The cab, switch, cars and pose answers give
// the points, and the tests apply the distance, angle and fade limits to them to predict which
// captions and labels appear, in which order and colour. A session keeps its state between
// requests: the train, the seat, the hovered control and the recorded screens stay in force for
// the lines after them, so the order of the requests matters.
class ProbeCabCaptions : public DemoProbeSuite<ProbeCabCaptions> {
 public:
  static constexpr const char* kDemo = "train-probe-caption-tests";
};

// Joins the answer's lines with newlines and leaves none at the end, so a whole multi-line answer
// can be compared as one string. No lines give an empty string.
std::string joined(Session& s, const std::string& request) {
  std::string out;
  for (const std::string& line : s.lines(request)) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// Does no bounds check: w must hold words i to i + 2, so callers assert the word count first.
// std::stof throws on a word that is not a number.
glm::vec3 vec_at(const std::vector<std::string>& w, std::size_t i) {
  return {std::stof(w[i]), std::stof(w[i + 1]), std::stof(w[i + 2])};
}

// Rounds to four decimals, so the probe gets an eye up to 0.05 mm off the one the expectation
// uses. The direction b is sent as given, not normalised.
std::string request(const char* word, const glm::vec3& a, const glm::vec3& b) {
  char text[200];
  std::snprintf(text, sizeof text, "%s %.4f %.4f %.4f %.4f %.4f %.4f", word, a.x, a.y, a.z, b.x, b.y, b.z);
  return text;
}

// The shift binds tighter than the XOR, so the index lands in the low bits of the id: 0xCAB01 is
// 830209, times 2^32 gives 3565720503844864 for switch 0 and ...4866 for switch 2.
std::string switch_line(std::size_t index, const char* colour, const std::string& name) {
  return "caption switch " + std::to_string(index) + " " + colour + " " +
         std::to_string(0xCAB01ull << 32 ^ index) + " " + name;
}

TEST_F(ProbeCabCaptions, CaptionsNameTheNearControlsTheEngineerFaces) {
  Session s = session();
  EXPECT_EQ(joined(s, "captions 1 0 2.5 3.2 0 0 1"), "captions 0") << "no train";
  ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
  const std::vector<std::string> cab = words(s.ask("cab 0 0"));
  ASSERT_GE(cab.size(), 9u);
  ASSERT_EQ(cab[7], "switches");
  // Words 4 to 6 of the cab answer are the seat's point; word 8, checked below, is the switch
  // count that names and points rely on.
  const glm::vec3 seat = vec_at(cab, 4);
  // The demo cab's switches have names and no hints; its displays have no hints.
  const char* names[] = {"LEVER", "HORN", "KEY", "BRAKE"};
  ASSERT_EQ(cab[8], "4");
  std::vector<glm::vec3> points;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::vector<std::string> w = words(s.ask("switch " + std::to_string(i)));
    ASSERT_EQ(w.size(), 18u) << i;
    ASSERT_EQ(w[15], "1") << "switch " << i << " has a known point";
    points.push_back(vec_at(w, 11));
  }
  EXPECT_EQ(joined(s, request("captions 1", seat, {0, 0, 1})), "captions 0") << "the engineer is off";

  // What the seat sees: those 0.05 to 2.6 m away faced at 0.35 or more, the most faced above
  // 0.985 highlighted.
  const auto seen = [&](const glm::vec3& eye, const glm::vec3& forward) {
    std::vector<std::size_t> kept;
    std::optional<std::size_t> lit;
    float best = 0.985f;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // An eye exactly on a point makes the division yield NaN, but d is then 0 and the 0.05 m
      // limit drops the switch. As angles, 0.35 is about 69.5 degrees off the view and 0.985 about
      // 10.
      const float d = glm::distance(points[i], eye);
      const float facing = glm::dot((points[i] - eye) / d, glm::normalize(forward));
      if (d < 0.05f || d > 2.6f || facing < 0.35f) continue;
      // best starts at the highlight limit and the test is strict, so at most one switch is lit
      // and the first of two equal ones wins. lit is a position in kept, not a switch index, and
      // must be taken before the push_back.
      if (facing > best) {
        best = facing;
        lit = kept.size();
      }
      kept.push_back(i);
    }
    std::string out = "captions " + std::to_string(kept.size());
    // An empty lit compares unequal to every k, so with no switch faced closely enough all lines
    // get the plain colour.
    for (std::size_t k = 0; k < kept.size(); ++k)
      out += "\n" + switch_line(kept[k], lit == k ? "0xFF40FFFF" : "0xD0A0F0FF", names[kept[k]]);
    return out;
  };
  // The lever and key directions run from the seat straight to the control, so its facing is 1 and
  // it is the one highlighted. The probe must cope with their lengths not being 1.
  const std::pair<const char*, glm::vec3> views[] = {
      {"ahead", {0, 0, 1}},
      {"at the lever", points[0] - seat},
      {"at the key", points[2] - seat},
      {"back", {0, 0, -1}},
  };
  for (const char* mode : {"1", "2"}) {
    ASSERT_EQ(s.ask(std::string("seat ") + mode), "ok");
    for (const auto& [what, forward] : views)
      EXPECT_EQ(joined(s, request("captions 1", seat, forward)), seen(seat, forward)) << mode << " " << what;
  }
  EXPECT_EQ(words(joined(s, request("captions 1", seat, {0, 0, 1})))[1], "4") << "every switch from the seat";
  // The literal id checks switch_line's arithmetic too, which the comparisons above would share
  // with their expectation.
  EXPECT_THAT(joined(s, request("captions 1", seat, points[0] - seat)),
              HasSubstr("0xFF40FFFF 3565720503844864 LEVER"));
  EXPECT_EQ(joined(s, request("captions 0", seat, {0, 0, 1})), "captions 0")
      << "no Alt, nothing under the cursor";

  // 3 m behind the lever only the lever under the cursor, highlighted, with or without Alt.
  const glm::vec3 behind = points[0] - glm::vec3(0, 0, 3);
  ASSERT_EQ(s.ask("hover switch 0"), "ok");
  for (const char* all : {"captions 1", "captions 0"})
    EXPECT_EQ(joined(s, request(all, behind, {0, 0, 1})),
              "captions 1\n" + switch_line(0, "0xFF40FFFF", "LEVER"))
        << all;
  ASSERT_EQ(s.ask("hover display 2"), "ok");
  EXPECT_EQ(joined(s, request("captions 0", behind, {0, 0, 1})), "captions 0") << "a display without a hint";
  ASSERT_EQ(s.ask("hover none"), "ok");
  EXPECT_EQ(joined(s, request("captions 0", behind, {0, 0, 1})), "captions 0");

  ASSERT_EQ(s.ask("seat 0"), "ok");
  EXPECT_EQ(joined(s, request("captions 1", seat, {0, 0, 1})), "captions 0");
  // In the view from the first car nothing is captioned, even with Alt.
  ASSERT_EQ(s.ask("seat 1"), "ok");
  ASSERT_THAT(s.ask("carview first"), HasSubstr("carview target"));
  EXPECT_EQ(joined(s, request("captions 1", seat, {0, 0, 1})), "captions 0");

  // One malformed request of each sort: missing values, a flag other than 0 or 1, a direction of
  // length zero, a word that is no number, an unknown seat.
  for (const char* bad :
       {"captions", "captions 2 0 0 0 0 0 1", "captions 1 0 0 0 0 0 0", "captions 1 0 0 0 0 0 x", "hover",
        "hover lever 1", "hover switch", "seat", "seat 5", "labels 0 0 0"})
    EXPECT_EQ(words(s.ask(bad))[0], "error") << bad;
}

// Sizes (length, height, width) of the demo's cars in the order of Demo_Goods.
struct CarSize {
  float length, height, width;
};
constexpr CarSize kGoods[] = {
    {12, 4.0f, 2.9f}, {10, 3.8f, 2.9f}, {10, 3.8f, 2.9f}, {12, 1.4f, 2.9f}, {12, 1.4f, 2.9f}};

TEST_F(ProbeCabCaptions, LabelsShowEveryCarsNumberOnTheEyesSide) {
  Session s = session();
  EXPECT_EQ(joined(s, "labels 0 0 0 60"), "labels 0") << "no train";
  ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
  const std::vector<std::string> cars = words(s.ask("cars 0"));
  ASSERT_EQ(cars.size(), 7u);
  struct Car {
    glm::vec3 front, rear;
    bool flipped;
    std::uint32_t number;
  };
  std::vector<Car> train;
  for (std::size_t c = 0; c < 5; ++c) {
    const std::vector<std::string> pose = words(s.ask("pose 0 " + std::to_string(c)));
    ASSERT_EQ(pose.size(), 12u) << c;
    std::vector<std::string> fields;  // id/number/uid/flipped
    std::string entry = cars[2 + c];
    // Cuts off one field per slash; the piece after the last slash is left in entry and is added
    // after the loop.
    for (std::size_t at; (at = entry.find('/')) != std::string::npos; entry.erase(0, at + 1))
      fields.push_back(entry.substr(0, at));
    fields.push_back(entry);
    ASSERT_EQ(fields.size(), 4u);
    train.push_back({vec_at(pose, 6), vec_at(pose, 9), fields[3] == "1",
                     static_cast<std::uint32_t>(std::stoul(fields[1]))});
  }
  // 5 m beside the middle of the train.
  const glm::vec3 middle = (train.front().front + train.back().rear) * 0.5f;
  const glm::vec3 along = glm::normalize(train.front().front - train.back().rear);
  // The horizontal perpendicular of the train: along (0, 0, 1) gives side (1, 0, 0).
  const glm::vec3 side = glm::normalize(glm::vec3(along.z, 0, -along.x));
  for (const float range : {60.0f, 40.0f, 15.0f}) {
    for (const float s_eye : {1.0f, -1.0f}) {
      const glm::vec3 eye = middle + 5.0f * s_eye * side;
      char ask[120];
      std::snprintf(ask, sizeof ask, "labels %.3f %.3f %.3f %.0f", eye.x, eye.y, eye.z, range);
      const std::vector<std::string> lines = s.lines(ask);
      ASSERT_FALSE(lines.empty());
      // lines[0] is the heading with the count. next moves on only for cars within range, so
      // labels must come in car order, and at the end it must equal the number of lines.
      std::size_t next = 1;
      for (std::size_t c = 0; c < train.size(); ++c) {
        const Car& car = train[c];
        const glm::vec3 d = glm::normalize(car.front - car.rear) * (car.flipped ? -1.0f : 1.0f);
        const glm::vec3 across = glm::normalize(glm::vec3(d.z, 0, -d.x));
        // A flipped car has d and across reversed. Its dot product is negative, the sign is
        // swapped, and s_car * across points to the eye again.
        const float s_car = glm::dot(across, side) > 0 ? s_eye : -s_eye;  // the eye's side of this car
        // For the 12 m engine this is 6 - 2.72 = 3.28 m behind its middle, 2 m up and 1.45 m out.
        // The 1.4 m high cars count as 2 m high, so their labels sit 1 m up.
        const glm::vec3 at = (car.front + car.rear) * 0.5f - (kGoods[c].length / 2 - 2.72f) * d +
                             glm::vec3(0, std::max(2.0f, kGoods[c].height) / 2, 0) +
                             s_car * std::max(2.0f, kGoods[c].width) / 2 * across;
        const float distance = glm::distance(eye, at);
        if (distance > range + 0.05f) continue;
        ASSERT_LT(next, lines.size()) << range << " car " << c;
        const std::vector<std::string> w = words(lines[next++]);
        ASSERT_EQ(w.size(), 7u) << lines[next - 1];
        EXPECT_EQ(w[0], "label");
        EXPECT_LT(glm::distance(vec_at(w, 1), at), 0.05f) << range << " car " << c << ": " << lines[next - 1];
        const unsigned long colour = std::stoul(w[4], nullptr, 16);
        // Opaque up to half the range, then fading to nothing at its end: at 30 m of 40 alpha is 2
        // - 1.5 = 0.5, a top byte of 127.
        const float alpha = std::clamp(2.0f - 2.0f * distance / range, 0.0f, 1.0f);
        EXPECT_EQ(colour & 0xFFFFFF, 0xF0F0F0u);
        EXPECT_NEAR(static_cast<double>(colour >> 24), std::floor(alpha * 255.0f), 2.0)
            << range << " car " << c;
        EXPECT_EQ(w[5], "1");
        char text[20];
        // Splits the number into its upper 14, middle 8 and lower 10 bits: 264195 is 1 << 18 | 2
        // << 10 | 3 and reads 0001-0002-0003.
        std::snprintf(text, sizeof text, "%04u-%04u-%04u", car.number >> 18, (car.number >> 10) & 0xFF,
                      car.number & 0x3FF);
        EXPECT_EQ(w[6], text);
      }
      EXPECT_EQ(lines[0], "labels " + std::to_string(next - 1)) << range;
      EXPECT_EQ(lines.size(), next) << range;
      if (range == 60.0f) {
        EXPECT_EQ(next - 1, 5u) << "one label for each car";
      }
      if (range == 15.0f) {
        EXPECT_LT(next - 1, 5u) << "the far cars are left out";
      }
    }
  }
}

TEST_F(ProbeCabCaptions, TheStatusLineListsTheScreensLabels) {
  Session s = session();
  ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
  ASSERT_THAT(s.ask("cab 0 0"), HasSubstr("geometry 1"));
  ASSERT_EQ(words(joined(s, "screens 0.05"))[0], "screens");
  EXPECT_THAT(s.ask("status"), HasSubstr("; screen labels with a text 0, shown 0, shown in part 0:"));
  // A label counts only once it has a text. The screens request comes between recording and
  // reading the status, as the counts are those of the screens last worked out.
  ASSERT_EQ(s.ask("record screen 3 2 0 0 0"), "ok");
  ASSERT_EQ(s.ask("record text 3 2 1x2"), "ok");
  ASSERT_EQ(words(joined(s, "screens 0.05"))[0], "screens");
  EXPECT_THAT(s.ask("status"),
              HasSubstr("; screen labels with a text 1, shown 1, shown in part 1: 3/2'1x2'[2/3]"));
  // Recording the screen again with -1 hides the label but keeps its text, so it still counts as
  // having one.
  ASSERT_EQ(s.ask("record screen 3 2 -1 0 0"), "ok");
  ASSERT_EQ(words(joined(s, "screens 0.05"))[0], "screens");
  EXPECT_THAT(s.ask("status"),
              HasSubstr("; screen labels with a text 1, shown 0, shown in part 0: 3/2(hidden)'1x2'"));
}

}  // namespace
