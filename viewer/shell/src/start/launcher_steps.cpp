/*
 * Carries a saved game and an activity from the launch options into the window options and the
 * scene setup. The two steps return nothing when all went well or there was nothing to load, and
 * otherwise a StartFailure whose function builds the text for the player, while a plain line goes
 * to stderr. Both may set window.time_of_day, so the one run later decides. Values marked as given
 * in the launch options are left alone.
 */
#include "tarvelo/viewer/shell/start/launcher_steps.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/viewer/shell/text/clock_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

// Errors inside the snapshot are printed but do not stop the start: the caller receives whatever
// was read.
std::shared_ptr<const net::Snapshot> take_snapshot(const std::vector<std::uint8_t>& bytes,
                                                   const std::string& display_name,
                                                   const LaunchOptions& launch, WindowOptions& window) {
  auto snapshot = std::make_shared<net::Snapshot>(net::read_snapshot(bytes));
  for (const std::string& error : snapshot->errors) std::printf("snapshot: %s\n", error.c_str());
  std::printf("snapshot: %s: %zu junctions, %zu signal heads, %zu trains\n", display_name.c_str(),
              snapshot->junctions.size(), snapshot->signal_heads.size(), snapshot->trains.size());
  if (snapshot->time && !launch.time_given) {
    window.time_of_day = formats::saturate_to_i32(double(*snapshot->time));
    std::printf("snapshot: time of day %s\n", clock_text(window.time_of_day).c_str());
  }
  // Pushes the lines out now, since stdout is buffered when it leads to a pipe or a file.
  std::fflush(stdout);
  return snapshot;
}

std::optional<StartFailure> read_snapshot_file(const LaunchOptions& launch, WindowOptions& window,
                                               SceneSetup& setup) {
  if (launch.snapshot_file.empty()) return std::nullopt;
  std::ifstream file(launch.snapshot_file, std::ios::binary);
  if (!file) {
    const std::string name = launch.snapshot_file.string();
    std::fprintf(stderr, "Cannot read %s\n", name.c_str());
    // The function owns a copy of the name, so it does not depend on launch still existing when
    // the text is asked for.
    return StartFailure{2, [name] { return trf("The saved game %s cannot be read.", name.c_str()); }};
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  setup.snapshot = take_snapshot(bytes, launch.snapshot_file.string(), launch, window);
  return std::nullopt;
}

// setup.vfs and setup.target must be filled in beforehand, as the activity is looked up below the
// target. window and setup are changed only after every check has passed, so a failure leaves both
// as they were.
std::optional<StartFailure> load_launch_activity(std::string_view mode, const LaunchOptions& launch,
                                                 WindowOptions& window, SceneSetup& setup) {
  if (launch.activity.empty()) return std::nullopt;
  if (mode != "--route") {
    std::fputs("--activity needs a route\n", stderr);
    return StartFailure{2, [] { return std::string(tr("An activity needs a route.")); }};
  }
  std::optional<formats::LoadedActivity> loaded =
      formats::load_activity(*setup.vfs, setup.target, launch.activity);
  if (!loaded) {
    std::fprintf(stderr, "No scenario %s in %s/RTS_ACT\n", launch.activity.c_str(),
                 setup.target.text.c_str());
    const std::string folder = setup.target.text + "/RTS_ACT";
    // Name and folder are captured by value, because the local folder is gone by the time the
    // message is built.
    return StartFailure{2, [name = launch.activity, folder] {
                          return trf("There is no activity %s in %s.", name.c_str(), folder.c_str());
                        }};
  }
  const formats::Activity& activity = loaded->activity;
  // Here the activity was found but its content could not be used, so the message carries the
  // reader's own reason, unlike the case above.
  if (!activity.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", loaded->path.text.c_str(), activity.error.c_str());
    return StartFailure{2, [file = loaded->path.text, error = activity.error] {
                          return trf("The activity %s cannot be read: %s", file.c_str(), error.c_str());
                        }};
  }
  std::printf("activity: %s: \"%s\", %zu services, %zu events, starts %s\n", loaded->path.text.c_str(),
              activity.name.c_str(), activity.services.size(), activity.event_count(),
              clock_text(activity.start_time).c_str());
  std::fflush(stdout);
  // Time, season and weather are decided separately: giving only the weather at launch still takes
  // the other two from the activity.
  if (!launch.time_given) window.time_of_day = activity.start_time;
  if (!launch.season_given) window.season = std::uint8_t(activity.season);
  if (!launch.weather_given) window.weather = std::uint8_t(activity.weather);
  setup.activity_file = formats::activity_path(setup.target, launch.activity).value_or(core::VirtualPath{});
  // Must come last: activity refers to loaded->activity, which is moved from here and may not be
  // read for its values afterwards.
  setup.activity = std::make_shared<const formats::Activity>(std::move(loaded->activity));
  return std::nullopt;
}

}  // namespace tarvelo::viewer
