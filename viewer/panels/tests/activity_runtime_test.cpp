// The activity runtime's life over a fake world: the start, firing and re-firing, messages that
// close and what their closing fires, services that have not started, events that keep firing
// each other, and the clock text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "activity_test_support.h"
#include "tarvelo/viewer/shell/text/clock_text.h"

namespace tarvelo::viewer {
namespace {

using testing::ActivityRun;
using ::testing::ElementsAre;
using testing::globals;
using testing::player_service;

// This text is shared by several events. Its TrainID ( 1 1 ) names the same train as
// activity_train(1, 1), so a test moves that train to or from the place through world.at.
const std::string at_halt = "ReachLocation ( Location ( 0 0 1 2 3 ) TrainID ( 1 1 ) )";

TEST(ActivityRuntime, StartsOnceAndNothingRunsBeforeIt) {
  ActivityRun r(globals({"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ShowHint ( Text ( \"go\" ) ) )"},
                        player_service));
  // Even an event whose only condition is the activity's start stays quiet in an update before
  // start(): no line is logged and the world is not asked anything.
  EXPECT_THAT(r.update(36000), ElementsAre());
  EXPECT_TRUE(r.world.calls.empty());
  EXPECT_FALSE(r.runtime.started());
  // The start event fires inside start() itself, and its line comes before the line that reports
  // the start. The time 36000 is 10 * 3600 seconds, hence 10:00.
  EXPECT_THAT(r.start(), ElementsAre("activity: event 0/1 at 10:00",
                                     "activity: started at 10:00, the player's train 1 1, 1 events"));
  EXPECT_EQ(r.runtime.hint_text(), "go");
  // A second start() is ignored, so the event does not fire again and nothing is logged.
  EXPECT_THAT(r.start(), ElementsAre());
}

TEST(ActivityRuntime, APermanentEventFiresAgainOnlyAfterItsConditionsWereFalse) {
  ActivityRun r(
      globals({"ID ( 1 ) Permanent ( 1 ) Action ( " + at_halt + " )", "ID ( 2 ) Action ( " + at_halt + " )"},
              player_service));
  r.start();
  const ActivityTrainId train = activity_train(1, 1);
  // Both events fire when the train arrives (2). Staying gives 0 and leaving gives 0, but leaving
  // arms the permanent event again, so the next arrival fires that one alone (1). Event 2 has no
  // Permanent and is spent after its first firing.
  const struct {
    bool at;
    std::size_t fired;
  } steps[] = {{true, 2}, {true, 0}, {false, 0}, {true, 1}, {true, 0}};
  double t = 36000;
  for (const auto& s : steps) {
    r.world.at[train] = s.at;
    EXPECT_EQ(r.fired(r.update(t += 1)), s.fired) << t;
  }
}

TEST(ActivityRuntime, AMessageThatExpiresClosesWithOkAndFiresItsEventsInTheSameUpdate) {
  ActivityRun r(
      globals({"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ShowMessage ( MsgID ( 7 ) Expires ( 2 ) ) "
               "ShowMessage ( ) )",
               "ID ( 2 ) Action ( OnCloseMessageBox ( MsgID ( 7 ) ButtonID ( id_ok ) ) )",
               // Without a msgid (-2) it never answers a message without one (-1).
               "ID ( 3 ) Action ( OnCloseMessageBox ( ) )"}));
  r.start();
  ASSERT_EQ(r.runtime.messages().size(), 2u);
  EXPECT_THAT(r.update(36001, 1.0f), ElementsAre());
  // Two updates of 1.0 second use up Expires ( 2 ). The closing and event 2, which waits for it,
  // both belong to this second update; a firing one update later would fail here.
  EXPECT_THAT(r.update(36002, 1.0f), ElementsAre("activity: event 0/2 at 10:00"));
  ASSERT_EQ(r.runtime.messages().size(), 1u);
  r.runtime.close_message("ID_OK");
  EXPECT_THAT(r.update(36003), ElementsAre());
}

TEST(ActivityRuntime, AModalMessageHoldsConditionsAndOutcomesButNotTheClocks) {
  ActivityRun r(
      globals({"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ShowHint ( Text ( \"h\" ) ) ShowMessage ( "
               "ShowModal ( yes ) ) ShowHint ( Text ( \"after\" ) ) )",
               "ID ( 2 ) Action ( ActivateByTimer ( 0 ) )"}));
  r.start();
  EXPECT_TRUE(r.runtime.modal_message_open());
  // This train waits in the fake world, whose list empties when the runtime takes it. A size still
  // at 1 below therefore proves that the runtime did not ask during the modal message.
  r.world.traffic.push_back(activity_train(5, 1));
  EXPECT_THAT(r.update(36001, 2.0f), ElementsAre());
  // A hint lasts 12 seconds, so one update of 2.0 leaves 10.0: its clock runs on behind the modal
  // message.
  EXPECT_FLOAT_EQ(r.runtime.hint_time(), 10.0f);
  EXPECT_EQ(r.world.traffic.size(), 1u);  // not taken
  EXPECT_EQ(r.runtime.hint_text(), "h");
  // Closing the message releases what was held: the next update reports the traffic train first
  // and then fires the timer event, and the third outcome of event 1 replaces the hint.
  r.runtime.close_message("ID_OK");
  EXPECT_THAT(r.update(36002),
              ElementsAre("activity: traffic train 5 1 started at 10:00", "activity: event 0/2 at 10:00"));
  EXPECT_EQ(r.runtime.hint_text(), "after");
}

TEST(ActivityRuntime, EventsOfAServiceTakePartOnlyOnceItStarts) {
  ActivityRun r(
      globals({},
              "Services ( Service ( ID ( 1 ) Type ( Player ) ServiceTrains ( Train ( ID ( 1 ) ) ) ) "
              "Service ( ID ( 4 ) Type ( Traffic ) ServiceTrains ( Train ( ID ( 2 ) ) ) ServiceEvents ( "
              "Event ( ID ( 1 ) Action ( ReachLocation ( Location ( 0 0 1 2 3 ) ) ) ) ) ) )\r\n"));
  r.start();
  r.world.at[activity_train(4, 2)] = true;  // its default train: the service's first
  // The train already stands at the place, yet the event does not fire, because service 4 has not
  // been reported as started. Once it is, the same update fires the event as 4/1, the service and
  // then the event.
  EXPECT_EQ(r.fired(r.update(36001)), 0u);
  r.world.traffic.push_back(activity_train(4, 2));
  EXPECT_THAT(r.update(36002),
              ElementsAre("activity: traffic train 4 2 started at 10:00", "activity: event 4/1 at 10:00"));
}

TEST(ActivityRuntime, EventsThatFireEachOtherAreBoundedPerCallAndInTheirPendingList) {
  // Each fires the other twice: without bounds one call would never end and the list would grow.
  ActivityRun r(
      globals({"ID ( 1 ) Permanent ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ActivateEvent ( -1 2 ) "
               "ActivateEvent ( -1 2 ) )",
               "ID ( 2 ) Permanent ( 1 ) Outcome ( ActivateEvent ( -1 1 ) ActivateEvent ( -1 1 ) )"}));
  std::size_t too_many = 0;
  const auto count = [&too_many](const std::vector<std::string>& got) {
    for (const std::string& l : got) too_many += l.ends_with(": too many pending outcomes");
  };
  // The pending list grows because each outcome that runs takes one entry away and its event adds
  // two: 1 becomes 2, then 3, and so on. The limit per call ends start() with work left over, and
  // the limit on the list keeps that remainder finite.
  const std::vector<std::string> got = r.start();
  count(got);
  EXPECT_LE(r.fired(got), 2 * ActivityRuntime::max_outcomes_per_call + 1);
  EXPECT_FALSE(r.runtime.pending().empty());
  EXPECT_LE(r.runtime.pending().size(), ActivityRuntime::max_pending);
  for (int i = 0; i < 4; ++i) count(r.update(36000 + i));
  // The count covers start() and the four updates together, so the warning has to appear once in
  // all and not once per call.
  EXPECT_EQ(too_many, 1u);
  EXPECT_LE(r.runtime.pending().size(), ActivityRuntime::max_pending);
}

TEST(ActivityRuntime, ClockText) {
  // Seconds are cut off, not rounded: 45296 is 12:34:56 and reads 12:34. Times past midnight wrap,
  // so 90000, which is 25 hours, reads 01:00. Values that are not finite give dashes.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{45296, "12:34"},
               {86399, "23:59"},
               {90000, "01:00"},
               {0, "00:00"},
               {1e30, nullptr},
               {std::nan(""), "--:--"},
               {std::numeric_limits<double>::infinity(), "--:--"}};
  for (const auto& c : cases) {
    const std::string text = clock_text(c.seconds);
    // A null text means that the exact digits do not matter. For 1e30 the test asks only that the
    // result keeps the five characters of a clock.
    if (c.text)
      EXPECT_EQ(text, c.text) << c.seconds;
    else
      EXPECT_EQ(text.size(), 5u) << text;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
