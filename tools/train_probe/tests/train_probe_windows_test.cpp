// The train view's windows through the probe on the demo's goods train driven at 2 300: the
// trains window, the car window on its first page and as the whole train, the stations window
// and the overlay, each as the texts one headless frame logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;

class ProbeWindows : public DemoProbeSuite<ProbeWindows> {
 public:
  static constexpr const char* kDemo = "train-probe-windows-tests";
};

// Plain substring search, so panel texts with bars, brackets and parentheses can be given as they
// are, without the escaping a regular expression would need.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ProbeWindows, TheTrainsWindowTellsTheTrainItsHandlesKeysAndCounters) {
  Session s = session();
  s.id("place Demo_Goods 2 300 1 0");
  const std::string text = s.ask("panel trains");
  // rfind with start position 0 can match nowhere but at the beginning, which makes this a prefix
  // test.
  ASSERT_EQ(text.rfind("panel trains ", 0), 0u) << text;
  // The match keeps iterators into the searched string, so the panel's text must stay in a named
  // variable for as long as m is read.
  std::smatch m;
  // The consist reader lower-cases the train's name.
  ASSERT_TRUE(
      std::regex_search(text, m, std::regex("demo goods #1: 5 cars, (\\d+) m, 128 t", std::regex::icase)))
      << text;
  // The panel writes the length in whole metres, so 55, 56 and 57 all pass.
  EXPECT_NEAR(std::stod(m[1].str()), 56, 1) << text;
  for (const char* line : {"Throttle 0/", "  reverser neutral  brake II running  independent 0.0 atm",
                           "Horn Space, bell B, sander X, pantographs P, doors Y (left) and U (right)",
                           "Joints 0, junctions 0; coupler breaks 0, derailments 0",
                           "Home / End: throttle  Page Up / Page Down: reverser  ]: brake valve towards VI, "
                           "[: towards I (hold [ in I)"})
    EXPECT_TRUE(has(text, line)) << line << "\n" << text;
  // The loop above finds its texts anywhere in the panel. This pattern also ties the throttle to
  // the reverser beside it, and leaves the number of notches open.
  EXPECT_TRUE(std::regex_search(text, std::regex("Throttle 0/\\d+  reverser neutral"))) << text;
  // The baseline for the toggles: "horn, bell" must be absent before the input below, or finding
  // it afterwards would prove nothing. The key help's "Horn Space, bell B" does not match it.
  EXPECT_FALSE(has(text, "horn, bell")) << text;

  ASSERT_EQ(s.ask("input horn bell"), "ok");
  // The panel is asked for again because `text` still holds the answer from before the input.
  EXPECT_TRUE(has(s.ask("panel trains"), "| horn, bell")) << s.ask("toggles");
  EXPECT_EQ(s.ask("panel nothing"), "error usage: panel trains|info|overlay");
}

TEST_F(ProbeWindows, TheCarWindowShowsTheWholeTrainOrItsFirstPage) {
  Session s = session();
  s.id("place Demo_Goods 2 300 1 0");
  EXPECT_EQ(s.ask("panel info"), "panel info");  // nothing is shown yet
  ASSERT_EQ(s.ask("show whole"), "ok");
  const std::string whole = s.ask("panel info");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      whole, m,
      std::regex(
          "Overall: mass 128\\.0 t, length (\\d+) m, units 5 \\(passenger 0, freight 4, engines 1\\)")))
      << whole;
  EXPECT_NEAR(std::stod(m[1].str()), 56, 1);
  // The paging hint belongs to the page view, so its absence tells the whole-train view from the
  // one checked next.
  EXPECT_FALSE(has(whole, "F5: next page")) << whole;

  ASSERT_EQ(s.ask("show cars"), "ok");
  const std::string cars = s.ask("panel info");
  EXPECT_TRUE(has(cars, "F5: next page (1-5 of 5)  Shift+F5: the whole train")) << cars;
  EXPECT_TRUE(has(cars, "Overall: speed ")) << cars;
  // One matching row is enough, at any of the places 02 to 05 behind the first car.
  EXPECT_TRUE(std::regex_search(cars, std::regex("\\| 0[2-5] \\| DemoBoxcar \\| 20\\.0 \\|"))) << cars;
  EXPECT_TRUE(has(cars, "= | whole train, 5 cars | 128 |")) << cars;
  // "trains" is a name for panel but not for show; the two requests take different sets of names.
  EXPECT_EQ(s.ask("show trains"), "error usage: show cars|whole|limits|stations");
}

TEST_F(ProbeWindows, TheStationsWindowListsTheHaltAtItsDistance) {
  Session s = session();
  s.id("place Demo_Goods 2 300 1 0");
  std::smatch m;
  // The expected distance comes from the probe's own stations request, so the test does not depend
  // on where exactly the halt lies.
  const std::string stations = s.ask("stations 0");
  ASSERT_TRUE(std::regex_search(stations, m, std::regex("Demo Halt, Up at ([0-9.]+)"))) << stations;
  char distance[32];
  // Rounded to whole metres as the window writes it: 412.6 would become "in 413 m".
  std::snprintf(distance, sizeof distance, "in %.0f m", std::stod(m[1].str()));
  // Both are switched on before the single panel request, and the text must then hold the stations
  // and the limit line, so the second show must not replace the first.
  ASSERT_EQ(s.ask("show stations"), "ok");
  ASSERT_EQ(s.ask("show limits"), "ok");
  const std::string text = s.ask("panel info");
  EXPECT_TRUE(has(text, "Stations ahead")) << text;
  EXPECT_TRUE(has(text, std::string("Demo Halt, Up | ") + distance)) << text;
  EXPECT_TRUE(
      std::regex_search(text, std::regex("(km -|km \\d+  pk \\d+  \\([0-9.]+\\)) \\| Limit \\d+ km/h")))
      << text;
  // No engineer and no DLL set: the overlay draws nothing.
  EXPECT_EQ(s.ask("panel overlay"), "panel overlay");
}

}  // namespace
