// The cab's captions as world labels, the DLL state a highlighted switch reads, and the cars'
// number labels, on hand-made cabs and cars.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_captions.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/car_labels.h"

namespace tarvelo::viewer {
namespace {

using Switch = formats::InteriorDetails::Switch;

Switch item(std::string name, std::string hint, std::array<float, 3> at, std::int32_t id = 0) {
  Switch s;
  s.id = id;
  s.name = std::move(name);
  s.hint = std::move(hint);
  s.position = at;
  return s;
}

// The eye at the cab's origin looks along -z; the switches stand in front of it.
struct CaptionCab : ::testing::Test {
  CaptionCab() {
    auto& switches = cab.interior.switches;
    switches.push_back(item("THROTTLE", "", {0, 0, -1}, 4));
    switches.back().assign_keys = {"A", "D"};
    // The trailing blanks are there to be trimmed: the caption is expected as "Horn".
    switches.push_back(item("HORN", "Horn  ", {0.3f, 0, -1}, 5));
    switches.push_back(item("", "", {0, 0, -1.5f}));              // nothing to say
    switches.push_back(item("FAR", "Far lever", {0, 0, -3}, 7));  // beyond 2.6 m
    switches.push_back(item("BEHIND", "Behind", {0, 0, 1}));      // behind the eye
    switches.push_back(item("NOWHERE", "Nowhere", {0, 0, 0}));    // no point known
    formats::InteriorDetails::Display speed;
    speed.name = "SPEED";
    speed.hint = "Speed";
    speed.position = {0, -0.5f, -1};
    // The lamp has a name but no hint. Unlike the throttle, which falls back to its name, a
    // display in this state gets no caption, not even under the cursor.
    formats::InteriorDetails::Display lamp;
    lamp.name = "LAMP";
    lamp.position = {0.2f, -0.5f, -1};
    cab.interior.displays = {speed, lamp};
  }

  struct Caption {
    std::uint64_t key;
    std::string text;
    std::uint32_t argb;
  };
  // Runs the cab through cab_caption_labels and reduces each label to the key, text and colour the
  // tests compare; positions are not compared. Without a DLL record no switch state is added.
  std::vector<Caption> captions(bool show_all, std::optional<std::pair<std::uint8_t, std::uint64_t>> under,
                                glm::vec3 forward = {0, 0, -1}, const CabReadings* dll = nullptr) {
    CabCaption::Context context;
    context.show_all = show_all;
    context.under_cursor = under;
    context.eye_forward = forward;
    std::vector<WorldLabel> labels;
    cab_caption_labels(context, cab, dll, labels);
    // The context belongs to the caller and must not be left pointing at a list used only during
    // the call.
    EXPECT_EQ(context.captions, nullptr);
    std::vector<Caption> out;
    for (const WorldLabel& l : labels) {
      EXPECT_FALSE(l.occlusion_tested);
      // Labels hold red in the lowest byte. Swapping red and blue lets the expected colours be
      // written as ARGB: 0xFFFFFF40 becomes 0xFF40FFFF, while alpha and green stay in place.
      const std::uint32_t argb =
          (l.colour & 0xFF00FF00u) | (l.colour & 0xFFu) << 16 | (l.colour >> 16 & 0xFFu);
      out.push_back({l.key, l.text, argb});
    }
    return out;
  }

  CabView cab;
};

// The shift binds before the XOR, so the index fills the low 32 bits and the kind sits above them:
// switch 3 gives 0xCAB0100000003. A switch and a display of equal index therefore never share a
// key.
constexpr std::uint64_t switch_key(std::uint64_t i) { return 0xCAB01ull << 32 ^ i; }
constexpr std::uint64_t display_key(std::uint64_t i) { return 0xCAB00ull << 32 ^ i; }

bool operator==(const CaptionCab::Caption& a, const CaptionCab::Caption& b) {
  return a.key == b.key && a.text == b.text && a.argb == b.argb;
}
// GoogleTest finds this by argument lookup and uses it to print captions when a comparison fails.
void PrintTo(const CaptionCab::Caption& c, std::ostream* os) {
  *os << std::hex << c.key << " '" << c.text << "' " << c.argb;
}

// With no item under the cursor, the highlight goes to what the eye faces, by the cosine of the
// angle to it. Straight ahead the throttle reaches 1 and the horn only about 0.96; looking between
// them, all three stay near 0.96 to 0.97, under the 0.985 needed.
TEST_F(CaptionCab, AllNearCaptionsSwitchesFirstTheOneLookedAtHighlighted) {
  const std::pair<std::uint8_t, std::uint64_t> far_lever{kCaptionSwitch, 3}, speed{kCaptionDisplay, 0};
  struct Case {
    const char* what;
    bool show_all;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> under;
    glm::vec3 forward;
    std::vector<Caption> expected;
  };
  const Caption throttle{switch_key(0), "THROTTLE  [A D]", 0xD0A0F0FF},
      horn{switch_key(1), "Horn", 0xD0A0F0FF}, dial{display_key(0), "Speed", 0xB0F0E0B0};
  const Caption lit_throttle{switch_key(0), "THROTTLE  [A D]", 0xFF40FFFF};
  const Case cases[] = {
      {"looking at the throttle", true, std::nullopt, {0, 0, -1}, {lit_throttle, horn, dial}},
      // Between them every one faces below 0.985: none is highlighted.
      {"looking between them",
       true,
       std::nullopt,
       glm::normalize(glm::vec3(0.15f, -0.25f, -1)),
       {throttle, horn, dial}},
      {"looking up", true, std::nullopt, {0, 1, 0}, {}},
      {"looking back", true, std::nullopt, {0, 0, 1}, {{switch_key(4), "Behind", 0xFF40FFFF}}},
      {"the far lever under the cursor",
       false,
       far_lever,
       {0, 0, -1},
       {{switch_key(3), "Far lever", 0xFF40FFFF}}},
      // The control under the cursor is highlighted rather than the one looked at.
      {"all, and the far lever under the cursor",
       true,
       far_lever,
       {0, 0, -1},
       {throttle, horn, {switch_key(3), "Far lever", 0xFF40FFFF}, dial}},
      {"the dial under the cursor", false, speed, {0, 0, 1}, {{display_key(0), "Speed", 0xFF40FFFF}}},
      {"a display without a hint under the cursor",
       false,
       std::pair<std::uint8_t, std::uint64_t>{0, 1},
       {0, 0, -1},
       {}},
      {"nothing under the cursor", false, std::nullopt, {0, 0, -1}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(captions(c.show_all, c.under, c.forward), c.expected) << c.what;
}

TEST_F(CaptionCab, OnlyTheHighlightedSwitchReadsItsDllState) {
  Switch& throttle = cab.interior.switches[0];
  throttle.state_count = 5;
  throttle.state_hints = {"off", "", "", "full"};
  CabReadings dll;
  // Controls are looked up by switch id, not by index. Six entries cover ids 0 to 5, so the
  // throttle (4) and the horn (5) have a record, while the far lever (7) lies past its end.
  dll.controls.assign(6, CabReadings::Control{});
  dll.controls[4].settled = 3;  // the throttle's id
  dll.controls[5].settled = 1;  // the horn's
  const std::vector<Caption> all = captions(true, std::nullopt, {0, 0, -1}, &dll);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].text, "THROTTLE  [A D]  — full");
  // The horn has a settled state too, but the eye faces the throttle, so its state is left out.
  EXPECT_EQ(all[1].text, "Horn");
  // A switch whose id the record does not reach reads no state.
  const std::vector<Caption> far =
      captions(false, std::pair<std::uint8_t, std::uint64_t>{1, 3}, {0, 0, -1}, &dll);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far[0].text, "Far lever");
}

// A state with a non-empty hint shows the hint, any other shows its number over the highest one:
// state 3 of 5 reads 3/4. For a key, 0 means taken out and the rest shift down by one, so state 1
// reads the first hint and state 3 becomes 2/2. Numbers out of range are shown as they are, not
// clamped.
TEST(CabCaptionState, TheDllStateReadsAsAHintTheKeyOrAPosition) {
  set_language(1);
  Switch plain;
  plain.state_count = 5;
  plain.state_hints = {"off", "low", "", "", "full"};
  Switch key = plain;
  key.flags = formats::esd_flag_key;
  key.state_count = 3;
  key.state_hints = {"locked", "run"};
  // With no states the highest number stays at 0 instead of dropping to -1, hence 1/0.
  Switch stateless;
  stateless.state_count = 0;
  struct Case {
    const Switch* item;
    std::int32_t state;
    const char* text;
  };
  const Case cases[] = {
      {&plain, 1, "  — low"},
      {&plain, 3, "  3/4"},  // no hint for state 3
      {&plain, 4, "  — full"},
      {&plain, 7, "  7/4"},
      // A negative state reads no hint from before the list.
      {&plain, -1, "  -1/4"},
      {&plain, std::numeric_limits<std::int32_t>::min(), "  -2147483648/4"},
      {&key, 0, "  — the key is out"},
      {&key, 1, "  — locked"},
      {&key, 2, "  — run"},
      {&key, 3, "  2/2"},
      {&key, -4, "  -5/2"},
      {&key, std::numeric_limits<std::int32_t>::min(), "  -2147483649/2"},
      {&stateless, 1, "  1/0"},
  };
  for (const Case& c : cases) EXPECT_EQ(switch_state_text(*c.item, c.state), c.text) << c.state;
  // The language is shared state outside the test, so it is switched back to 0 here; the last
  // check shows that the text follows it at once.
  set_language(0);
  EXPECT_EQ(switch_state_text(key, 0), "  — ключ вынут");
}

// At most one label comes out per eye position, and none from right above, where the eye is beyond
// neither side. At a range of 60 m the alpha is full at 30 m and half, 127, at 45 m.
TEST(CarLabels, EachSideOnlyFromItsOwnSideWithinRangeFadingOut) {
  // A car along +x, its track points 10 m apart, 14 m long, 4 m high and 3 m wide: its own rear
  // end lies at x = -7, so the labels sit at x = -4.28, 2 m up and 1.5 m to each side.
  const LabelledCar car{{5, 0, 0}, {-5, 0, 0}, false, (12u << 18) + (34u << 10) + 56u, 3, 4, 14};
  LabelledCar flipped = car;
  // Flipping swaps the ends: the label is measured from x = 7 instead of -7, so it lands at 7 -
  // 2.72 = 4.28.
  flipped.flipped = true;
  LabelledCar small = car;
  // Half of this width would be 0.5 m and half the height 0, so both offsets rise to their minimum
  // of 1 m.
  small.width = 1;
  small.height = 0;  // not given
  LabelledCar unnumbered = car;
  unnumbered.number = 0;
  LabelledCar point = car;
  // Track points 5 mm apart are too close to give the car a direction, so it gets no label.
  point.front = point.rear + glm::vec3(0.005f, 0, 0);
  struct Label {
    glm::vec3 at;
    std::uint32_t alpha;
  };
  struct Case {
    const char* what;
    const LabelledCar* car;
    glm::vec3 eye;
    float range;
    std::vector<Label> expected;
  };
  const Case cases[] = {
      {"30 m off the right side", &car, {-4.28f, 2, -31.5f}, 60, {{{-4.28f, 2, -1.5f}, 255}}},
      {"30 m off the left side", &car, {-4.28f, 2, 31.5f}, 60, {{{-4.28f, 2, 1.5f}, 255}}},
      {"45 m off", &car, {-4.28f, 2, -46.5f}, 60, {{{-4.28f, 2, -1.5f}, 127}}},
      {"beyond the range", &car, {-4.28f, 2, -61.6f}, 60, {}},
      {"right above the car", &car, {-4.28f, 30, 0}, 60, {}},
      {"flipped: 2.72 m from its other end", &flipped, {4.28f, 2, -31.5f}, 60, {{{4.28f, 2, -1.5f}, 255}}},
      {"small: 1 m up and aside at the least", &small, {-4.28f, 1, -31}, 60, {{{-4.28f, 1, -1}, 255}}},
      {"no number", &unnumbered, {-4.28f, 2, -31.5f}, 60, {}},
      {"track points together", &point, {-4.28f, 2, -31.5f}, 60, {}},
      {"a range of no number", &car, {-4.28f, 2, -31.5f}, std::numeric_limits<float>::quiet_NaN(), {}},
      {"a range of 0", &car, {-4.28f, 2, -1.6f}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<WorldLabel> labels;
    car_number_labels(*c.car, c.eye, c.range, labels);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(labels.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const WorldLabel& l = labels[i];
      EXPECT_NEAR(glm::distance(l.position, c.expected[i].at), 0.0f, 1e-3f) << c.what;
      // The number is packed: the first group from bit 18 up, the second in the 8 bits from 10,
      // the third in the low 10. Here 3180600 splits into 12, 34 and 56, each padded to four
      // digits.
      EXPECT_EQ(l.text, "0012-0034-0056") << c.what;
      EXPECT_EQ(l.colour, pack_colour(0xF0, 0xF0, 0xF0, static_cast<std::uint8_t>(c.expected[i].alpha)))
          << c.what;
      // Unlike the cab's captions, these are tested for occlusion.
      EXPECT_TRUE(l.occlusion_tested) << c.what;
      EXPECT_EQ(l.key, 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarvelo::viewer
