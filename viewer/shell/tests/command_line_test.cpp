// The option table, the saved-view pass and the values taken from the settings.

#include <gtest/gtest.h>

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/start/viewer_command_line.h"

namespace {

using namespace tarvelo::viewer;
namespace fs = std::filesystem;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

// What one parser run gave: the parsed record and the text written to each stream during that same
// run, so a test can check values and messages together.
struct Parse {
  ParsedCommandLine parsed;
  std::string out, err;
};

// Captures both streams around a single parser call. Both captures are ended before returning
// because GoogleTest allows one capturer per stream at a time, and one left open would abort the
// next call. The target is fixed at "Dusk", so that name comes back wherever no saved view
// replaces it. A test that uses saved views has to pass its own folder, since the default one is
// not meant to exist.
Parse parse(std::vector<std::string_view> options, const SettingsMap& settings = {},
            const fs::path& views = "/nonexistent", std::string_view mode = "--route") {
  Parse p;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  p.parsed = parse_viewer_command_line_with(mode, "Dusk", options, settings, views);
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

// For option lists that must be accepted. An exit code is reported as a failure with the captured
// error text, but the window options are still returned, so the caller's own checks run as well.
WindowOptions window_of(std::vector<std::string_view> options) {
  Parse p = parse(std::move(options));
  EXPECT_FALSE(p.parsed.exit_code) << p.err;
  return p.parsed.window;
}

TEST(CommandLine, DefaultsAreThoseOfTheRecordWithTheVersionTitle) {
  // Built without the parser, so these checks pin the record's own initial values. The clock is in
  // seconds: 43200 is 12 * 3600, noon. Only the title check at the end goes through a parse, which
  // replaces the record's title.
  const WindowOptions d;
  EXPECT_EQ(d.title, "Tarvelo shape viewer");
  EXPECT_EQ(d.time_of_day, 43200);
  EXPECT_EQ(d.time_speed, 1.0f);
  EXPECT_EQ(d.season, 1);
  EXPECT_EQ(d.msaa, 4u);
  EXPECT_EQ(d.volume, 0.5f);
  EXPECT_TRUE(d.vsync && d.batching && d.sound && d.view_base.fly);
  EXPECT_FALSE(d.effects || d.backend || d.window_mode || d.initial_view || d.capture_camera);
  EXPECT_EQ(window_of({}).title, "Tarvelo 0.11.0");
}

TEST(CommandLine, NumbersAreConvertedAndClampedAsTheTableSays) {
  // Every row states both results, so a row about one option also checks that the other keeps its
  // default, 0 for the frame limit and 4 for msaa.
  struct Case {
    std::vector<std::string_view> options;
    int fps;
    unsigned msaa;
  };
  // A frame limit of 20 is raised to 30, while 900 and the overflowing number both end as 0.
  // Sample counts go to 1, 2, 4 or 8: 3 drops to 2, 16 to 8, and 0 rises to 1. Text that is no
  // number keeps the value held before it, which in the last row is the 2 given earlier and not
  // the default.
  for (const Case& c : std::vector<Case>{{{"--fps-limit", "20"}, 30, 4},
                                         {{"--fps-limit", "0"}, 0, 4},
                                         {{"--fps-limit", "900"}, 0, 4},
                                         {{"--fps-limit", "99999999999999"}, 0, 4},
                                         {{"--fps-limit", "abc"}, 0, 4},
                                         {{"--msaa", "3"}, 0, 2},
                                         {{"--msaa", "16"}, 0, 8},
                                         {{"--msaa", "0"}, 0, 1},
                                         {{"--msaa", "many"}, 0, 4},
                                         {{"--msaa", "nan"}, 0, 4},
                                         {{"--msaa", "2", "--msaa", "x"}, 0, 2}}) {
    const WindowOptions w = window_of(c.options);
    EXPECT_EQ(w.fps_limit, c.fps) << c.options[1];
    EXPECT_EQ(w.msaa, c.msaa) << c.options[1];
  }
  // The sign belongs to the hour alone and the minutes are still added: -1 * 3600 + 30 * 60 =
  // -1800.
  EXPECT_EQ(window_of({"--time", "-1:30"}).time_of_day, -1800);
  EXPECT_EQ(window_of({"--time", "7:30"}).time_of_day, 27000);
  EXPECT_EQ(window_of({"--volume", "2"}).volume, 1.0f);
  EXPECT_EQ(window_of({"--volume", "-3"}).volume, 0.0f);
  EXPECT_EQ(window_of({"--volume", "0.2", "--volume", "loud"}).volume, 0.2f) << "no number keeps the value";
  // Infinity counts as no number: the default 0.5 stays, where clamping would have given 1.
  EXPECT_EQ(window_of({"--volume", "inf"}).volume, 0.5f);
  EXPECT_EQ(window_of({"--speed", "4", "--speed", "fast"}).time_speed, 4.0f);
  EXPECT_EQ(window_of({"--speed", "1e300"}).time_speed, FLT_MAX) << "saturates";
  // Whole-number options read the leading digits, so "1e99" stops at the "e" and gives 1. A run of
  // digits too large for the type, as in the next check, saturates instead.
  EXPECT_EQ(window_of({"--lamp-shadows", "1e99"}).lamp_shadows, 1);
  EXPECT_EQ(window_of({"--lamp-shadows", "99999999999"}).lamp_shadows, INT32_MAX);
  EXPECT_EQ(window_of({"--light-range", "nan"}).light_range, 0.0f);
  // A negative count becomes 0 and does not wrap round to a huge unsigned value.
  EXPECT_EQ(window_of({"--capture-uncouple", "-4"}).capture_uncouple, 0u);
  const WindowOptions sized = window_of({"--capture-size", "1600x900"});
  EXPECT_EQ(std::pair(sized.capture_width, sized.capture_height), std::pair(1600u, 900u));
  EXPECT_EQ(std::pair(window_of({}).capture_width, window_of({}).capture_height), std::pair(1280u, 720u));
  // The upper bound 0.1 is itself allowed. Comparing with the double literal also requires that
  // the value is not narrowed to float on the way, because 0.1f differs from 0.1. The default 0.0
  // means the option was not given; the option itself refuses 0.
  EXPECT_EQ(window_of({"--capture-step", "0.1"}).capture_step, 0.1);
  EXPECT_EQ(window_of({}).capture_step, 0.0);
}

TEST(CommandLine, WordsAreComparedExactly) {
  // Case matters, so "Cab" gives spawn 0. An unlisted word is not an error here either: "no"
  // leaves reshade_depth on, while the exact word "off" does clear shadow_cache.
  Parse p = parse({"--spawn", "Cab", "--start", "cold", "--reshade-depth", "no", "--shadow-cache", "off"});
  EXPECT_EQ(p.parsed.launch.spawn, 0);
  EXPECT_EQ(p.parsed.launch.start, 0);
  EXPECT_EQ(p.parsed.window.reshade_depth, true);
  EXPECT_EQ(p.parsed.window.shadow_cache, false);
  EXPECT_EQ(parse({"--spawn", "above", "--start", "running"}).parsed.launch.spawn, 3);
  EXPECT_EQ(parse({"--start", "running"}).parsed.launch.start, -1);
  EXPECT_EQ(parse({"--season", "autumn", "--weather", "rain"}).parsed.window.season, 2);
}

// The first --capture-menu fills capture_menu and the later ones go to capture_menu_more in the
// order given, whereas --capture-board gathers all its values in one list. --capture-switch
// consumes two arguments and --capture-camera six.
TEST(CommandLine, RepeatedAndMultiArgumentOptionsFillTheirLists) {
  const WindowOptions w = window_of({"--capture-menu",
                                     "3",
                                     "--capture-menu",
                                     "5",
                                     "--capture-menu",
                                     "7",
                                     "--capture-switch",
                                     "12",
                                     "1",
                                     "--capture-board",
                                     "2",
                                     "--capture-board",
                                     "4",
                                     "--capture-camera",
                                     "1",
                                     "2",
                                     "3",
                                     "4",
                                     "5",
                                     "6.5"});
  EXPECT_EQ(w.capture_menu, 3);
  EXPECT_EQ(w.capture_menu_more, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(w.capture_switches, (std::vector<CaptureSwitch>{{12, 1}}));
  EXPECT_EQ(w.capture_board, (std::vector<uint64_t>{2, 4}));
  EXPECT_EQ(w.capture_camera, (std::array<float, 6>{1, 2, 3, 4, 5, 6.5f}));
}

TEST(CommandLine, BadOptionsEndWithOneLineAndTwoWhileUnknownNamesOnlyWarn) {
  struct Case {
    std::vector<std::string_view> options;
    std::string err;
  };
  // An option with too few arguments after it is reported as unknown, as in the first two rows.
  // Sizes must be plain digits on both sides of the "x": "0x900" is refused as a width of 0, and
  // exponents, signs and oversized numbers are refused too. A capture step must lie above 0 and
  // not beyond 0.1.
  for (const Case& c : std::vector<Case>{
           {{"--capture-switch", "1"}, "Unknown viewer option: --capture-switch\n"},
           {{"--paused", "--view"}, "Unknown viewer option: --view\n"},
           {{"--season", "Summer"}, "Unknown season: Summer\n"},
           {{"--weather", "fog"}, "Unknown weather: fog\n"},
           {{"--capture-size", "1600"}, "Bad --capture-size 1600 (WxH, e.g. 1600x900).\n"},
           {{"--capture-size", "0x900"}, "Bad --capture-size 0x900 (WxH, e.g. 1600x900).\n"},
           {{"--capture-size", "1600x9e2"}, "Bad --capture-size 1600x9e2 (WxH, e.g. 1600x900).\n"},
           {{"--capture-size", "-16x9"}, "Bad --capture-size -16x9 (WxH, e.g. 1600x900).\n"},
           {{"--capture-size", "99999x9"}, "Bad --capture-size 99999x9 (WxH, e.g. 1600x900).\n"},
           {{"--capture-step", "0"}, "Bad --capture-step 0 (seconds, above 0 and at most 0.1).\n"},
           {{"--capture-step", "0.5"}, "Bad --capture-step 0.5 (seconds, above 0 and at most 0.1).\n"},
           {{"--capture-step", "fast"}, "Bad --capture-step fast (seconds, above 0 and at most 0.1).\n"},
           {{"--no-such"}, "Unknown viewer option: --no-such\n"}}) {
    Parse p = parse(c.options);
    EXPECT_EQ(p.parsed.exit_code, 2);
    EXPECT_EQ(p.err, c.err);
  }
  // These two options only warn, and parsing goes on: both warnings appear in the order of the
  // options, the later "gl" still sets the backend, and the window mode stays unset.
  Parse p = parse({"--backend", "Vulkan", "--window-mode", "Full", "--backend", "gl"});
  EXPECT_FALSE(p.parsed.exit_code);
  EXPECT_EQ(p.err,
            "Unknown --backend Vulkan (auto, vulkan, dx12, opengl).\n"
            "Unknown --window-mode Full (windowed, borderless, fullscreen).\n");
  EXPECT_EQ(p.parsed.window.backend, 3u);
  EXPECT_FALSE(p.parsed.window.window_mode);
}

TEST(CommandLine, SavedViewsSetTheClockAndTheLastOneNamesTheMode) {
  TempDir dir;
  const fs::path views = dir / "debug_views";
  // The season is deliberately larger than a byte: 259 is 256 + 3, so 3 is what the check further
  // down expects.
  write_file(
      views / "dusk.view",
      "root = /r\nmode = route\ncontent = ROUTES/Dusk\ntime_of_day = 70000\nseason = 259\nweather = 2\n");
  write_file(views / "shape.view", "mode = shape\ncontent = GLOBAL/SHAPES/a.s\nexperimental = 1\n");

  // Both views are read and announced in order, but the second decides the outcome. It has no
  // time_of_day, so the clock ends at 0 and not at the 70000 of the first. Starting with --view
  // lets the view replace both mode and target; the mode gains its dashes, while initial_view
  // keeps the bare word.
  Parse p = parse({"--view", "dusk", "--view", "shape"}, {}, views, "--view");
  ASSERT_FALSE(p.parsed.exit_code) << p.err;
  EXPECT_EQ(p.out, "debug view: " + (views / "dusk.view").string() +
                       "\ndebug view: " + (views / "shape.view").string() + "\n");
  EXPECT_EQ(p.parsed.mode, "--shape");
  EXPECT_EQ(p.parsed.target, "GLOBAL/SHAPES/a.s");
  EXPECT_EQ(p.parsed.window.experimental, 1u);
  EXPECT_EQ(p.parsed.window.time_of_day, 0) << "the last view's clock";
  EXPECT_EQ(p.parsed.window.initial_view->mode, "shape");

  // Here --speed stands before the view and still wins, although a view on its own sets the speed
  // to 0, as the last check of this group shows. The --time after the view gives 6 * 3600 = 21600.
  Parse q = parse({"--speed", "3", "--view", "dusk", "--time", "6:00"}, {}, views);
  EXPECT_EQ(q.parsed.mode, "--route") << "a start mode other than --view stays";
  EXPECT_EQ(q.parsed.target, "Dusk");
  EXPECT_EQ(q.parsed.window.time_speed, 3.0f) << "--speed anywhere wins over the view";
  EXPECT_EQ(q.parsed.window.time_of_day, 21600);
  EXPECT_EQ(q.parsed.window.season, 3) << "the low byte of 259";
  EXPECT_EQ(parse({"--view", "dusk"}, {}, views).parsed.window.time_speed, 0.0f);

  Parse bad = parse({"--view", "missing"}, {}, views, "--view");
  EXPECT_EQ(bad.parsed.exit_code, 2);
  EXPECT_EQ(bad.err, "Debug view: cannot open " + (views / "missing.view").string() + "\n");
  // A view file that opens but lacks its content line is refused with a message of its own,
  // distinct from that for a missing file.
  write_file(views / "half.view", "mode = route\n");
  EXPECT_EQ(parse({"--view", "half"}, {}, views).err,
            "Debug view: " + (views / "half.view").string() + ": mode or content missing\n");
}

TEST(CommandLine, SettingsGiveVolumeFrameLimitAndWindowModeWhereOptionsDoNot) {
  const SettingsMap settings = {{"volume", "0.25"}, {"fps_limit", "20"}, {"window_mode", "borderless"}};
  // The settings work in two stages: the parser itself takes the volume from them, and
  // apply_start_settings, run on the parsed result, fills in the frame limit and window mode. The
  // limit of 20 is raised to 30 just as on the command line.
  Parse p = parse({}, settings);
  apply_start_settings(p.parsed, settings);
  EXPECT_EQ(p.parsed.window.volume, 0.25f);
  EXPECT_EQ(p.parsed.window.fps_limit, 30);
  EXPECT_EQ(p.parsed.window.window_mode, WindowMode::borderless);

  // 0 is also the default frame limit, so the value alone cannot tell that the option was given;
  // the parsed record has to carry that separately for the setting to be held back.
  Parse given = parse({"--fps-limit", "0", "--window-mode", "fullscreen", "--volume", "0.9"}, settings);
  apply_start_settings(given.parsed, settings);
  EXPECT_EQ(given.parsed.window.fps_limit, 0) << "--fps-limit 0 is not overridden by the setting";
  EXPECT_EQ(given.parsed.window.window_mode, WindowMode::fullscreen);
  EXPECT_EQ(given.parsed.window.volume, 0.9f);

  // "1e999" is beyond even a double and falls back to 0.5 like the words, whereas a finite 7 is
  // clamped to 1.
  for (const char* volume : {"loud", "nan", "1e999"})
    EXPECT_EQ(parse({}, {{"volume", volume}}).parsed.window.volume, 0.5f);
  EXPECT_EQ(parse({}, {{"volume", "7"}}).parsed.window.volume, 1.0f);
  Parse odd = parse({}, {{"fps_limit", "many"}, {"window_mode", "Full"}});
  apply_start_settings(odd.parsed, {{"fps_limit", "many"}, {"window_mode", "Full"}});
  EXPECT_EQ(odd.parsed.window.fps_limit, 0);
  EXPECT_FALSE(odd.parsed.window.window_mode);
}

}  // namespace
