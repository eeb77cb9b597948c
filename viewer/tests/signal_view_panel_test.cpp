// The "Signals" panel section drawn headless: what it shows while loading, after a failed load,
// and with a running system and a player's train on the line.

#include "headless_ui.h"
#include "signal_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvelo::viewer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::SignalLine;

// The texts the section draws in one frame.
std::string panel_text(SignalView& view) {
  // Each call gets a fresh headless UI, so no widget state carries over from one frame to the
  // next.
  testing::HeadlessUi ui;
  return ui.frame([&view] { view.draw_window(); });
}

TEST(SignalViewPanel, OnlyTheStateLineWithoutASystem) {
  simulation::TrackNetwork network{formats::TrackDatabase{}, formats::TrackSections{}};
  SignalView view(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/T"), {}, network);
  // Even with the task finished, the view goes on showing the loading text until update() collects
  // the result. Waiting here makes the next update() certain to find it, with no dependence on
  // timing.
  view.load_task.wait();
  const std::string loading = panel_text(view);
  EXPECT_THAT(loading, HasSubstr("loading signals..."));
  EXPECT_THAT(loading, Not(HasSubstr("Last step")));
  ::testing::internal::CaptureStdout();
  view.update(0.05f, nullptr, {}, {});
  ::testing::internal::GetCapturedStdout();
  const std::string failed = panel_text(view);
  // The load from an empty file system has failed by now: the status line stands alone, and the
  // draw returns before the step and light lines.
  EXPECT_THAT(failed, HasSubstr("signals: "));
  EXPECT_THAT(failed, Not(HasSubstr("loading")));
  EXPECT_THAT(failed, Not(HasSubstr("Lights drawn")));
}

TEST(SignalViewPanel, RunningSystemWithThePlayersTrain) {
  SignalLine line("RESTRICTING");
  SignalView& view = *line.view;
  // Forces a limit of exactly 0, which the panel must show as a limit; only a negative speed means
  // there is none. 0 times 3.6 gives the "0 km/h" expected below.
  simulation::SignalOverride forced;
  forced.aspect = 2;
  forced.has_aspect = true;
  forced.speed = 0.0f;  // a limit of 0
  forced.has_speed = true;
  view.system->force_state(0, forced);
  auto train = line.train_at(100);
  simulation::Train* trains[] = {train.get()};
  // The panel reads the player's train that update() stored, so this call must come before the
  // text is drawn.
  view.update(0.05f, train.get(), trains, {});
  const std::string text = panel_text(view);
  EXPECT_THAT(text, HasSubstr("Signals: 5 objects, 5 heads, 1 scripts"));
  EXPECT_THAT(text, HasSubstr("Last step: "));
  EXPECT_THAT(text, HasSubstr("Lights drawn: 0"));
  EXPECT_THAT(text, HasSubstr("Next signal: RESTRICTING in 100 m"));
  EXPECT_THAT(text, HasSubstr(" (limit 0 km/h)"));
  EXPECT_THAT(text, HasSubstr("Passed 0 signals, 0 at danger"));
  // With nothing passed yet the last signal's name is empty, and the panel leaves out the whole
  // "last:" part.
  EXPECT_THAT(text, Not(HasSubstr("last:")));

  // A running system whose player's train was never put on the track: update() keeps no player's
  // train, so both train lines disappear while the system stays.
  SignalLine idle;
  auto loose = std::make_unique<simulation::Train>(simulation::testing::specs(idle.wagon, 1),
                                                   simulation::TrainSettings{});
  idle.view->update(0.05f, loose.get(), {}, {});
  const std::string without = panel_text(*idle.view);
  EXPECT_THAT(without, Not(HasSubstr("Next signal")));
  EXPECT_THAT(without, Not(HasSubstr("Passed")));
}

}  // namespace
}  // namespace tarvelo::viewer
