// The activity probe as a process over the demo's stopping service: its start, the welcome
// message that holds the activity, the hint after it, the halt with its hint and report notice,
// the traffic train, the timer, the report that ends it, the windows' places, and the usage and
// load errors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A static local is built at the first call and then shared by all tests of this process, so the
// demo files are set up once.
const demo::ScratchDemoRoot& root() {
  static const demo::ScratchDemoRoot r("activity-probe-tests");
  return r;
}

fs::path service_file() { return root().root() / "ROUTES" / "Demo" / "RTS_ACT" / "Demo_Service.act"; }

// One session with the probe, started on an activity file. The state lives in the session, so a
// test builds it up by the order of its requests, and the helpers below bring it to the points
// where several tests begin. A second Probe in a test starts again from an activity that has not
// begun.
class Probe : public test_support::LineSession {
 public:
  explicit Probe(const fs::path& file = service_file())
      : LineSession(test_support::built(TARVELO_ACTIVITY_PROBE_EXE), {file.string()}, {}, "ping", "pong") {}

  // The "activity: " lines a request brought, its answer checked to be "ok".
  std::vector<std::string> story(const std::string& request) {
    std::vector<std::string> got = lines(request);
    EXPECT_FALSE(got.empty()) << request;
    // EXPECT does not end the function, so the empty case is handled here; back() on an empty
    // vector is undefined.
    EXPECT_EQ(got.empty() ? std::string() : got.back(), "ok") << request;
    std::vector<std::string> out;
    // The "world ..." lines are dropped here; a test that needs them calls lines() itself.
    for (const std::string& line : got)
      if (line.starts_with("activity: ")) out.push_back(line);
    return out;
  }
  // Started, the welcome message closed with OK and one update run.
  void welcomed() {
    // The order counts: the message has to be closed before the update, as an open welcome holds
    // the activity and the update would bring nothing.
    story("start 36000");
    story("close ID_OK");
    story("update 0.1 36000");
  }
  // Welcomed, then the train standing at the halt: the report menu is offered.
  void offered() {
    welcomed();
    // Place and speed are both set before the update, so that this single update finds the train
    // at the halt with velocity 0 and fires the event.
    EXPECT_EQ(ask("at 1/1 1"), "ok");
    EXPECT_EQ(ask("value velocity 0"), "ok");
    EXPECT_THAT(story("update 0.1 36000"),
                ::testing::ElementsAre("activity: event 1/1 at 10:00", "activity: menu 1"));
  }
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  // Extraction skips runs of white space, so there are no empty words, and an empty line gives an
  // empty list.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// X Y W H of a window in a "windows ..." answer.
std::vector<long> window(const std::string& answer, const std::string& name) {
  // Cut off before the texts, where a word such as "message" could be taken for the name of a
  // window. Without " texts " the whole line is kept.
  const std::vector<std::string> w = words(answer.substr(0, answer.find(" texts ")));
  // Starts behind "windows" and the count. The bound makes sure that four numbers can follow the
  // name: in "windows 1 hint X Y W H" there are 7 words, and i = 2 passes because 6 < 7.
  for (std::size_t i = 2; i + 4 < w.size(); ++i)
    if (w[i] == name)
      return {std::stol(w[i + 1]), std::stol(w[i + 2]), std::stol(w[i + 3]), std::stol(w[i + 4])};
  // An empty result means that the window is not shown, so callers check for four values before
  // they index.
  return {};
}

TEST(ActivityProbe, StartsOnceAndTheWelcomeMessageHoldsTheActivity) {
  ASSERT_TRUE(root().ok());
  Probe p;
  // An update before the start is accepted but does not start anything, as the state after it
  // shows.
  EXPECT_EQ(p.ask("update 0.1 36000"), "ok");
  EXPECT_THAT(p.ask("state"), StartsWith("state outcome 0 started 0 modal 0 queue 0 "));
  // The clock is given in seconds of the day: 36000 / 3600 = 10, hence 10:00.
  EXPECT_THAT(p.story("start 36000"),
              ElementsAre("activity: event 0/1 at 10:00",
                          "activity: started at 10:00, the player's train 1 1, 8 events"));
  EXPECT_EQ(p.ask("message"),
            "message 'Demo stopping service' 'Welcome. Stop at Demo Halt, then report.' id 1 buttons "
            "ID_OK,ID_CANCEL modal 1 expires 0");
  // A second start is answered with ok as well and does not repeat the start lines.
  EXPECT_EQ(p.ask("start 36000"), "ok");
  // Held: nothing prints, no world slot is asked, even with a train at the halt and traffic due.
  EXPECT_EQ(p.ask("at 1/1 1"), "ok");
  EXPECT_EQ(p.ask("traffic 2/1"), "ok");
  // The clock runs up to 36019, beyond the 36005 at which the timer event fires in a later test,
  // so this also covers the timer being held.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(p.ask("update 0.5 " + std::to_string(36000 + i)), "ok");
  EXPECT_THAT(p.ask("state"), HasSubstr(" modal 1 queue 1 "));
}

TEST(ActivityProbe, OkOnTheWelcomeGivesTheHintButCancelGivesNothing) {
  Probe p;
  p.story("start 36000");
  p.story("close ID_OK");
  // Closing the message alone prints nothing about the hint's event; the answer takes effect in
  // the next update.
  EXPECT_THAT(p.story("update 0.1 36000"),
              ElementsAre("activity: event 0/2 at 10:00", "activity: condition demotrigger not run yet",
                          "activity: outcome demooutcome not run yet"));
  // Away from the halt nothing can be reported.
  EXPECT_THAT(p.ask("state"), HasSubstr(" hint 12 'Drive to Demo Halt' "));
  EXPECT_THAT(p.ask("state"), HasSubstr(" menu -1 "));
  // Further updates stay silent, so the "not run yet" lines come once and not with every update.
  for (int i = 0; i < 5; ++i) EXPECT_THAT(p.story("update 0.1 36000"), ElementsAre());
  // Entries are numbered from 0 in the order they were shown. A message carries its title, a hint
  // an empty one.
  EXPECT_EQ(p.ask("entry 0"),
            "entry 0 10:00 'Demo stopping service' 'Welcome. Stop at Demo Halt, then report.'");
  EXPECT_EQ(p.ask("entry 1"), "entry 1 10:00 '' 'Drive to Demo Halt'");
  EXPECT_EQ(p.ask("entry 2"), "error no entry 2");

  // A fresh session is needed because the first has already answered its welcome with OK.
  Probe q;
  q.story("start 36000");
  q.story("close ID_CANCEL");
  // The welcome's own list goes on; no event fires.
  EXPECT_THAT(q.story("update 0.1 36000"), ElementsAre("activity: condition demotrigger not run yet",
                                                       "activity: outcome demooutcome not run yet"));
  EXPECT_THAT(q.ask("state"), HasSubstr(" menu -1 "));
}

TEST(ActivityProbe, TheHaltNeedsTheTrainStandingThereOffersTheReportAndTheTrafficTrainStartsItsService) {
  Probe p;
  p.welcomed();
  EXPECT_EQ(p.ask("at 1/1 1"), "ok");
  // The train is in the right place but still moving, which must not be enough.
  EXPECT_EQ(p.ask("value velocity 3"), "ok");
  // Read with lines(), since the questions put to the world are checked here too.
  std::vector<std::string> got = p.lines("update 0.1 36001");
  // Shows that the speed was really asked for, so the missing event below comes from the value 3
  // and not from a condition that was never tried.
  EXPECT_NE(std::find(got.begin(), got.end(), "world value 1/1 0 0 WAGON Velocity 0 0"), got.end());
  EXPECT_EQ(
      std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.starts_with("activity: "); }),
      0);
  // Only the speed changes; the place set above still holds, so the event that follows is due to
  // the stop.
  EXPECT_EQ(p.ask("value velocity 0"), "ok");
  got = p.lines("update 0.1 36001");
  // The fields are tile x and z, then x, y and z, the radius 150 and the reach. They are compared
  // as printed text, rounding included.
  EXPECT_NE(std::find(got.begin(), got.end(), "world at 1/1 0 0 0 1.5 -13.4392 150 wagon_all"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "activity: event 1/1 at 10:00"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "activity: menu 1"), got.end());
  // The new hint has replaced "Drive to Demo Halt", and the notice and menu 1 appear in the same
  // update.
  EXPECT_THAT(p.ask("state"),
              HasSubstr(" hint 12 'Report with F8' notice 6 'A report is possible: F8 (Report to the "
                        "dispatcher)' menu 1 open 0 "));
  EXPECT_EQ(p.ask("entry 2"), "entry 2 10:00 'Demo Halt' 'The train stands at the halt.'");
  EXPECT_EQ(p.ask("entry 3"), "entry 3 10:00 '' 'Report with F8'");

  // The request only queues the train; the next update takes it, reports its start and fires the
  // event that depends on it.
  EXPECT_EQ(p.ask("traffic 2/1"), "ok");
  EXPECT_THAT(p.story("update 0.1 36002"),
              ElementsAre("activity: traffic train 2 1 started at 10:00", "activity: event 2/1 at 10:00"));
}

TEST(ActivityProbe, TheTimerFiresAtFiveSecondsAndTheReportCompletesTheActivityForGood) {
  Probe p;
  p.offered();
  // Four seconds after the start at 36000 nothing is due; the fifth second, 36005, fires the
  // event. Both lie within 10:00, as the lines show minutes only.
  EXPECT_THAT(p.story("update 0.1 36004"), ElementsAre());
  EXPECT_THAT(p.story("update 0.1 36005"), ElementsAre("activity: event 0/3 at 10:00"));
  EXPECT_THAT(p.ask("state"), HasSubstr(" notice 6 'A new message of the scenario (F11)' "));

  // The choice is just stored by this request. Its event and the completion come with the next
  // update.
  EXPECT_EQ(p.ask("choose 1 2"), "ok");
  EXPECT_THAT(p.story("update 0.1 36006"),
              ElementsAre("activity: event 0/4 at 10:00", "activity: completed at 10:00"));
  // The closing message is queued but not modal, unlike the welcome.
  EXPECT_THAT(p.ask("state"), StartsWith("state outcome 1 started 1 modal 0 queue 1 "));
  EXPECT_EQ(
      p.ask("message"),
      "message 'Demo stopping service' 'The scenario is completed.' id -1 buttons ID_OK modal 0 expires 0");
  // After the completion another choice and a traffic train must change nothing: the update stays
  // silent and the outcome remains 1.
  EXPECT_EQ(p.ask("choose 1 3"), "ok");
  EXPECT_EQ(p.ask("traffic 2/1"), "ok");
  EXPECT_THAT(p.story("update 0.1 36007"), ElementsAre());
  EXPECT_THAT(p.ask("state"), StartsWith("state outcome 1 "));
}

TEST(ActivityProbe, TheWindowsStandWhereTheyBelong) {
  Probe p;
  p.story("start 36000");
  std::string answer = p.ask("draw 1280 720");
  std::vector<long> m = window(answer, "message");
  ASSERT_EQ(m.size(), 4u) << answer;
  // Half of the 1280 pixels of width. On the 400 pixel screen below, the window is 360 wide
  // instead, 40 less than the screen.
  EXPECT_EQ(m[2], 640) << answer;
  // Centres are worked out from the left edge plus half the width; the tolerance of 1 leaves room
  // for rounding to whole pixels.
  EXPECT_NEAR(static_cast<double>(m[0]) + static_cast<double>(m[2]) / 2.0, 640, 1) << answer;
  // The centre lies at 0.4 of the height: 0.4 * 720 = 288.
  EXPECT_NEAR(static_cast<double>(m[1]) + static_cast<double>(m[3]) / 2.0, 288, 1) << answer;
  EXPECT_THAT(answer, HasSubstr("Welcome. Stop at Demo Halt, then report."));
  answer = p.ask("draw 400 300");
  m = window(answer, "message");
  ASSERT_EQ(m.size(), 4u) << answer;
  EXPECT_EQ(m[2], 360) << answer;

  // Enter answers with the first button; the hint comes after the update, and the report's
  // notice once the train stands at the halt.
  answer = p.ask("draw 1280 720 enter");
  EXPECT_EQ(p.ask("message"), "message none");
  p.story("update 0.1 36000");
  EXPECT_THAT(p.ask("draw 1280 720"), StartsWith("windows 1 hint "));
  EXPECT_EQ(p.ask("at 1/1 1"), "ok");
  EXPECT_EQ(p.ask("value velocity 0"), "ok");
  p.story("update 0.1 36000");
  answer = p.ask("draw 1280 720");
  EXPECT_THAT(answer, StartsWith("windows 2 hint ")) << answer;
  const std::vector<long> hint = window(answer, "hint"), notice = window(answer, "notice");
  ASSERT_EQ(hint.size(), 4u);
  ASSERT_EQ(notice.size(), 4u);
  EXPECT_NEAR(static_cast<double>(hint[0]) + static_cast<double>(hint[2]) / 2.0, 640, 1) << answer;
  EXPECT_NEAR(static_cast<double>(hint[1]), 86, 1) << answer;
  // The right edge, x plus width, stands 10 pixels inside the 1280.
  EXPECT_NEAR(static_cast<double>(notice[0] + notice[2]), 1270, 1) << answer;
  EXPECT_NEAR(static_cast<double>(notice[1]), 144, 1) << answer;

  EXPECT_EQ(p.ask("keys menu"), "ok");
  answer = p.ask("draw 1280 720");
  const std::vector<long> menu = window(answer, "menu");
  ASSERT_EQ(menu.size(), 4u) << answer;
  EXPECT_NEAR(static_cast<double>(menu[0]) + static_cast<double>(menu[2]) / 2.0, 640, 1) << answer;
  // A little below the middle: 0.55 * 720 = 396.
  EXPECT_NEAR(static_cast<double>(menu[1]) + static_cast<double>(menu[3]) / 2.0, 396, 1) << answer;
  EXPECT_THAT(answer, HasSubstr("Arrived at Demo Halt"));
  EXPECT_THAT(answer, HasSubstr("Cannot go on"));
  EXPECT_THAT(answer, HasSubstr("F8 closes this menu."));
  // An entry with this text must not be offered in the menu.
  EXPECT_THAT(answer, Not(HasSubstr("Hidden")));

  // The same key closes the menu again before the journal is opened.
  EXPECT_EQ(p.ask("keys menu"), "ok");
  EXPECT_EQ(p.ask("keys journal"), "ok");
  answer = p.ask("draw 1280 720");
  // 630 + 640 = 1270, so the journal ends at the same right edge as the notice.
  EXPECT_EQ(window(answer, "journal"), (std::vector<long>{630, 60, 640, 360})) << answer;
  for (const char* text : {"Starts at 10:00, lasts 00:30", "Welcome. Stop at Demo Halt, then report.",
                           "Drive to Demo Halt", "The train stands at the halt.", "Report with F8"})
    EXPECT_THAT(answer, HasSubstr(text));
}

TEST(ActivityProbe, UsageAndFilesThatDoNotLoad) {
  const std::string exe = test_support::quote(test_support::built(TARVELO_ACTIVITY_PROBE_EXE));
  // Without a file the probe ends with code 2. Input comes from /dev/null so that it cannot wait
  // for requests.
  EXPECT_EQ(test_support::output(exe + " </dev/null 2>/dev/null").code, 2);
  // Error output is merged into the normal output, so the text is found on whichever stream it was
  // written.
  const test_support::Outcome missing = test_support::output(exe + " /nonexistent/x.act </dev/null 2>&1");
  EXPECT_EQ(missing.code, 1);
  EXPECT_THAT(missing.out, StartsWith("error "));
  const fs::path bad = root().folder() / "bad.act";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the probe reads it.
  std::ofstream(bad) << "SIMISA@@@@@@@@@@JINX0a0t______\r\n\r\nSerial ( 1 )\r\n";
  const test_support::Outcome broken =
      test_support::output(exe + " " + test_support::quote(bad) + " </dev/null 2>&1");
  EXPECT_EQ(broken.code, 1);
  // The file can be opened and has its signature line, so the complaint is about the absent header
  // block and not about reading.
  EXPECT_EQ(broken.out, "error no Tr_Activity_Header\n");
}

}  // namespace
}  // namespace tarvelo::tools
