// What the outcomes of fired events do: suspensions and what resumes them, event switches and
// levels, messages with their buttons and queue, a train given to another service, and the end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activity_test_support.h"

namespace tarvelo::viewer {
namespace {

using testing::ActivityRun;
using ::testing::ElementsAre;
using testing::globals;

// Checks outcomes by writing small activities as text, running them against a fake world and
// comparing the lines, messages, hints and world calls that result. The helpers build the common
// pieces: an event that fires as the activity starts, and a hint whose text shows how far an
// outcome list got. A run has to be started before it is updated; it begins at second 36000, which
// is 10:00, so 36001 is one second in.
std::string starts(const std::string& outcomes, int id = 1) {
  return "ID ( " + std::to_string(id) + " ) Action ( ActivityStarts ( ) ) Outcome ( " + outcomes + " )";
}
// The text is put between quotes as it is, so it must not contain a quote itself.
std::string hint(const std::string& text) { return "ShowHint ( Text ( \"" + text + "\" ) )"; }

// Event 1 waits 5 seconds, reached at 36005 after steps of 4 and 1. Event 2 waits without a limit
// until event 3 fires at 36008 and activates it, so its hint appears only then.
TEST(ActivityOutcomes, SuspendWaitsItsSecondsOrForActivateEvent) {
  ActivityRun r(globals({starts("Suspend ( 5 ) " + hint("five")), starts("Suspend ( ) " + hint("woken"), 2),
                         "ID ( 3 ) Action ( ActivateByTimer ( 8 ) ) Outcome ( ActivateEvent ( -1 2 ) )"}));
  r.start();
  EXPECT_EQ(r.runtime.hint_text(), "");
  r.update(36004, 4.0f);
  EXPECT_EQ(r.runtime.hint_text(), "");
  r.update(36005, 1.0f);
  EXPECT_EQ(r.runtime.hint_text(), "five");
  // Resumed, not fired again: no second line for event 2.
  EXPECT_THAT(r.update(36008, 3.0f), ElementsAre("activity: event 0/3 at 10:00"));
  EXPECT_EQ(r.runtime.hint_text(), "woken");
}

TEST(ActivityOutcomes, EventSwitchesReachEventsThatDoNotTakePart) {
  ActivityRun r(
      globals({starts("SetActivationLevel ( -1 4 ) EnableEvent ( -1 5 )"),
               // Enables itself again: a non-permanent event that fires once per enabling.
               "ID ( 2 ) Action ( ActivateByTimer ( 1 ) ) Outcome ( EnableEvent ( ) )",
               // Naming itself never fires it.
               "ID ( 3 ) Permanent ( 1 ) Action ( ActivateByTimer ( 1 ) ) Outcome ( ActivateEvent ( -1 3 ) )",
               "ID ( 4 ) Action ( ActivateByTimer ( 0 ) )",
               "ID ( 5 ) Enabled ( 0 ) Action ( ActivateByTimer ( 0 ) )"}));
  r.start();
  // The list counts from 0, so entry 3 is event 4 and entry 4 is event 5. Level 0 keeps event 4
  // from firing below, although its timer has run out.
  EXPECT_EQ(r.runtime.events()[3].activation_level, 0);
  EXPECT_TRUE(r.runtime.events()[4].enabled);
  EXPECT_THAT(r.update(36001), ElementsAre("activity: event 0/2 at 10:00", "activity: event 0/3 at 10:00",
                                           "activity: event 0/5 at 10:00"));
  // Its timer restarted when it enabled itself.
  EXPECT_THAT(r.update(36001.5), ElementsAre());
  // Event 2 is due again one second after it fired at 36001. Event 3 is permanent but absent,
  // since nothing restarted its timer.
  EXPECT_THAT(r.update(36002), ElementsAre("activity: event 0/2 at 10:00"));
}

TEST(ActivityOutcomes, MessagesTheirButtonsModalityAndQueue) {
  // Button names match in either case. A missing ShowModal or a 0 gives a plain message, while 1
  // and the word "no", which is not a number, both give a modal one.
  const struct {
    std::string block;
    std::vector<std::string> buttons;
    bool modal;
  } cases[] = {
      {"ShowMessage ( )", {"ID_OK"}, false},
      {"ShowMessage ( Buttons ( MB_YESNO ) ShowModal ( 0 ) )", {"ID_YES", "ID_NO"}, false},
      {"ShowMessage ( Buttons ( mb_yesnocancel ) ShowModal ( no ) )", {"ID_YES", "ID_NO", "ID_CANCEL"}, true},
      {"ShowMessage ( Buttons ( MB_OKCANCEL ) ShowModal ( 1 ) MsgID ( 1e30 ) )",
       {"ID_OK", "ID_CANCEL"},
       true},
  };
  for (const auto& c : cases) {
    ActivityRun r(globals({starts(c.block)}));
    r.start();
    // An assertion and not an expectation, because the lines below read the first message.
    ASSERT_EQ(r.runtime.messages().size(), 1u) << c.block;
    EXPECT_EQ(r.runtime.messages()[0].buttons, c.buttons) << c.block;
    EXPECT_EQ(r.runtime.messages()[0].modal, c.modal) << c.block;
  }
  ActivityRun big(globals({starts("ShowMessage ( MsgID ( 1e30 ) )")}));
  big.start();
  // A number too large for the id is held at the highest signed 32-bit value.
  EXPECT_EQ(big.runtime.messages()[0].message_id, 2147483647);

  // A modal first message stops its list until it is closed; a plain one does not.
  ActivityRun r(
      globals({starts("ShowMessage ( Text ( \"one\" ) ShowModal ( 1 ) ) ShowMessage ( Text ( \"two\" ) ) "
                      "ShowMessage ( Text ( \"three\" ) )")}));
  r.start();
  ASSERT_EQ(r.runtime.messages().size(), 1u);
  // Closing the message only frees the list; the update after it shows "two" and "three". The
  // journal still counts the closed one, hence 3 entries against 2 open messages.
  r.runtime.close_message("ID_OK");
  r.update(36001);
  ASSERT_EQ(r.runtime.messages().size(), 2u);
  EXPECT_EQ(r.runtime.messages()[0].text, "two");
  EXPECT_EQ(r.runtime.journal().size(), 3u);
}

// The player's train 1 1 goes to service 6, where the -1 in NewID ends up as train number 1. Both
// events of service 1 still fire in that update; the move is reported after them, and the OnStart
// event of service 6 follows at once.
TEST(ActivityOutcomes, AssignServiceMovesTheTrainAndTheEventsThatTakePart) {
  ActivityRun r(
      globals({},
              "Services ( Service ( ID ( 1 ) Type ( Player ) ServiceTrains ( Train ( ID ( 1 ) ) ) "
              "ServiceEvents ( Event ( ID ( 1 ) Action ( ActivateByTimer ( 1 ) ) Outcome ( AssignService ( "
              "NewID ( 6 -1 ) ) WaitHere ( 3 ) ) ) Event ( ID ( 2 ) Permanent ( 1 ) Action ( "
              "ActivateByTimer ( 0 ) ) ) ) ) Service ( ID ( 6 ) ServiceEvents ( Event ( ID ( 1 ) Action "
              "( OnStart ( ) ) ) ) ) )\r\n"));
  // The 3 events are counted over both services, two in service 1 and one in service 6, whether or
  // not they take part yet.
  EXPECT_THAT(r.start(), ElementsAre("activity: started at 10:00, the player's train 1 1, 3 events"));
  EXPECT_THAT(r.update(36001),
              ElementsAre("activity: event 1/1 at 10:00", "activity: event 1/2 at 10:00",
                          "activity: train 1 1 is now service 6's train 1", "activity: event 6/1 at 10:00"));
  EXPECT_EQ(r.runtime.player_train(), activity_train(6, 1));
  EXPECT_THAT(r.world.calls, ElementsAre("reassign 1 6 1"));
  // Service 1's permanent event no longer takes part.
  EXPECT_THAT(r.update(36003), ElementsAre());
}

TEST(ActivityOutcomes, TheEndStopsTheListAndEverythingAfterIt) {
  ActivityRun r(globals({starts("SuccessfullyCompleteActivity ( ) " + hint("never") + " Unheard ( )"),
                         "ID ( 2 ) Action ( ActivateByTimer ( 0 ) )"}));
  // Events that fire at the start are reported before the start line itself, so the completion
  // comes ahead of "started". The unknown outcome Unheard leaves no line because the list stopped
  // before it.
  EXPECT_THAT(r.start(), ElementsAre("activity: event 0/1 at 10:00", "activity: completed at 10:00",
                                     "activity: started at 10:00, the player's train 0 0, 2 events"));
  EXPECT_EQ(r.runtime.outcome(), 1);
  EXPECT_EQ(r.runtime.hint_text(), "");
  // The end puts up a message of its own, which has the id -1 and is not modal.
  ASSERT_EQ(r.runtime.messages().size(), 1u);
  EXPECT_EQ(r.runtime.messages()[0].title, "Test run");
  EXPECT_EQ(r.runtime.messages()[0].message_id, -1);
  // Event 2 has a timer of 0 and would be due here, but nothing fires once the activity is over.
  EXPECT_THAT(r.update(36001), ElementsAre());
  EXPECT_FALSE(r.runtime.modal_message_open());
}

}  // namespace
}  // namespace tarvelo::viewer
