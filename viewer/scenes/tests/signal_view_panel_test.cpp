// The "Signals" panel section drawn headless: what it shows while loading, after a failed load,
// with a running system and a player's train on the line, and its lamp count.

#include "headless_ui.h"
#include "signal_fixtures.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvelo::viewer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::SignalLine;

// The cases read the English texts; Russian, the start value, is put back after each.
struct InEnglish {
  InEnglish() { set_language(1); }
  // Runs on every way out of a test, so the language cannot leak into a case that relies on the
  // Russian start value.
  ~InEnglish() { set_language(0); }
};

// The texts the section draws in one frame.
std::string panel_text(SignalView& view) {
  // A new interface for each call, so the text is that of a single frame with nothing left from an
  // earlier one.
  testing::HeadlessUi ui;
  return ui.frame([&view] { view.draw_window(); });
}

TEST(SignalViewPanel, OnlyTheStateLineWithoutASystem) {
  InEnglish english;
  simulation::TrackNetwork network{formats::TrackDatabase{}, formats::TrackSections{}};
  SignalView view(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/T"), {}, network);
  // The load is over, but no update has taken its result, so the panel must still say it is
  // loading. Waiting here makes that state certain instead of a matter of timing.
  view.load_task.wait();
  const std::string loading = panel_text(view);
  EXPECT_THAT(loading, HasSubstr("loading signals..."));
  EXPECT_THAT(loading, Not(HasSubstr("Last step")));
  ::testing::internal::CaptureStdout();
  // This update takes the failed result; the panel changes from the loading text to the error only
  // after it.
  view.update(0.05f, nullptr, {}, {});
  ::testing::internal::GetCapturedStdout();
  const std::string failed = panel_text(view);
  EXPECT_THAT(failed, HasSubstr("signals: " + view.loaded->error));
  EXPECT_THAT(failed, Not(HasSubstr("loading")));
  EXPECT_THAT(failed, Not(HasSubstr("Lights drawn")));
}

TEST(SignalViewPanel, RunningSystemWithThePlayersTrain) {
  InEnglish english;
  SignalLine line("RESTRICTING");
  SignalView& view = *line.view;
  simulation::SignalOverride forced;
  forced.aspect = 2;
  // The flags tell a value that was set from one that was not. Without has_speed, a limit of 0
  // could not be told from no limit at all.
  forced.has_aspect = true;
  forced.speed = 0.0f;  // a limit of 0
  forced.has_speed = true;
  view.system->force_state(0, forced);
  // The first head is at 200 m, so from 100 m the panel has to show 100 m to go.
  auto train = line.train_at(100);
  simulation::Train* trains[] = {train.get()};
  view.update(0.05f, train.get(), trains, {});
  const std::string text = panel_text(view);
  EXPECT_THAT(text, HasSubstr("Signals: 5 objects, 5 heads, 1 scripts"));
  EXPECT_THAT(text, HasSubstr("Last step: "));
  EXPECT_THAT(text, HasSubstr("Lights drawn: 0"));
  EXPECT_THAT(text, HasSubstr("Next signal: RESTRICTING in 100 m"));
  EXPECT_THAT(text, HasSubstr(" (limit 0 km/h)"));
  EXPECT_THAT(text, HasSubstr("Passed 0 signals, 0 at danger"));
  // The part about the last signal passed appears only after a pass, and the train has not moved.
  EXPECT_THAT(text, Not(HasSubstr("last:")));

  SignalLine idle;
  // Never put on the track, so there is nothing to search ahead from, and it is not in the list of
  // trains either. Both train lines must be missing, not shown with zeros.
  auto loose = std::make_unique<simulation::Train>(simulation::testing::specs(idle.wagon, 1),
                                                   simulation::TrainSettings{});
  idle.view->update(0.05f, loose.get(), {}, {});
  const std::string without = panel_text(*idle.view);
  EXPECT_THAT(without, Not(HasSubstr("Next signal")));
  EXPECT_THAT(without, Not(HasSubstr("Passed")));
}

TEST(SignalViewPanel, LightsOffDrawsNoLamps) {
  InEnglish english;
  SignalLine line;
  testing::add_lamp(line);
  SignalView& view = *line.view;
  const std::vector<renderer::LoadedObject> objects = {testing::signal_object(100, 200),
                                                       testing::signal_object(101, 400)};
  const auto no_shape = [](const core::VirtualPath&) -> const formats::ShapeModel* { return nullptr; };
  // The lamp count in the panel is that of the latest submit, so the section is drawn after it,
  // and submit is repeated once the switch has changed.
  view.submit(objects, no_shape, {200, 5, 50}, 1800, {});
  EXPECT_THAT(panel_text(view), HasSubstr("Lights drawn: 2"));
  view.lights_on = false;  // what the "Lights" checkbox writes
  view.submit(objects, no_shape, {200, 5, 50}, 1800, {});
  EXPECT_THAT(panel_text(view), HasSubstr("Lights drawn: 0"));
}

// No InEnglish here: the test needs the language the program starts with.
TEST(SignalViewPanel, InRussianALastPassAtDangerIsTranslated) {
  SignalLine line("STOP_AND_PROCEED");
  SignalView& view = *line.view;
  auto train = line.train_at(150);
  simulation::Train* trains[] = {train.get()};
  ::testing::internal::CaptureStdout();
  // The update comes before the move, so the view first sees the train short of the head, at 150
  // m. Steps of 5 m bring it to 245 m by the last update, past the head at 200 m.
  for (int k = 0; k < 20; ++k) {  // over the head at 200 m
    view.update(0.05f, train.get(), trains, {});
    train->advance(5);
  }
  // The log stays English whatever the panel shows.
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              HasSubstr("train passed a signal at STOP_AND_PROCEED"));
  const std::string text = panel_text(view);
  // The counts are filled into the Russian sentence, while the aspect's name and the remark in
  // brackets keep their English form.
  EXPECT_THAT(text, HasSubstr("Светофоры: объектов 5, голов 5, скриптов 1"));
  EXPECT_THAT(text, HasSubstr("Проследовано светофоров 1, из них на запрещающий 1; последнее: "
                              "STOP_AND_PROCEED (passed at danger)"));
  // Capital P: the English sentence would start with it, while the remark in brackets has a small
  // one and may stay.
  EXPECT_THAT(text, Not(HasSubstr("Passed")));
}

}  // namespace
}  // namespace tarvelo::viewer
