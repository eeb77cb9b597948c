// Messages, posts and hints of the outcomes, and the end of the activity.

#include <cmath>
#include <cstdio>

#include "activity_runtime_state.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

// Turns a message outcome into a journal entry plus one of three displays: a hint for 12 seconds,
// a short notice for 6, or a queued message box. Ending the activity records the result and adds a
// journal entry and a closing message in the same way. Timers and queues live in the shared state,
// where the frame step counts them down and the windows draw them.
void ActivityRuntime::show_message(const formats::TextBlock& outcome) {
  Impl& s = *impl_;
  const std::string title = outcome.child_text("title");
  const std::string text = outcome.child_text("text");
  if (outcome.name == "showhint") {
    s.hint_text = text;
    s.hint_time = 12;
    s.journal.push_back({s.clock, std::string(), text});
    return;
  }
  s.journal.push_back({s.clock, title, text});
  if (outcome.name == "postmessage") {
    s.notice_text = tr("A new message of the scenario (F11)");
    s.notice_time = 6;
    return;
  }
  // What the message box shows goes to the log as well, where capture runs read it.
  std::printf("on screen: %s: %s\n", title.c_str(), text.c_str());
  std::fflush(stdout);
  ActivityMessage m;
  m.time = s.clock;
  m.title = title;
  m.text = text;
  m.message_id = block_integer(outcome.find_child("msgid"), 0, -1);
  m.buttons = message_buttons(outcome.child_text("buttons"));
  const std::string modal = outcome.child_text("showmodal");
  // An absent or empty value and exactly "0" leave the box non-modal; other text makes it hold up
  // the frame step.
  m.modal = !modal.empty() && modal != "0";
  const double expires = child_number(outcome, "expires", 0);
  // NaN becomes 0, which the frame step treats as no time limit.
  m.expires = std::isnan(expires) ? 0.0f : formats::narrow_to_float(expires);
  s.messages.push_back(std::move(m));
}

void ActivityRuntime::end_activity(std::uint8_t outcome) {
  Impl& s = *impl_;
  // A value other than 0 stops the remaining outcomes and later trigger checks.
  s.outcome = outcome;
  ActivityMessage m;
  m.time = s.clock;
  m.title = s.activity->name;
  m.text = tr(outcome == 1 ? "The scenario is completed." : "The scenario has failed.");
  s.journal.push_back({m.time, m.title, m.text});
  s.messages.push_back(std::move(m));
  print(std::string("activity: ") + (outcome == 1 ? "completed" : "failed") + " at " + clock_text(s.clock));
}

}  // namespace tarvelo::viewer
