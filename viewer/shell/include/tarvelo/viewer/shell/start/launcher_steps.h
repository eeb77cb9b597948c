#pragma once
// Steps of the start-up between the content report and the scene: a saved snapshot and an
// activity, each changing the start's time, season and weather unless the command line gave them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/viewer/shell/start/launch_options.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/shell/start/start_failure.h"
#include "tarvelo/viewer/shell/window/window_options.h"

namespace tarvelo::viewer {

// Decodes the snapshot bytes: a "snapshot: " line per error, then the counts, and the time of day
// when it carries one.
std::shared_ptr<const net::Snapshot> take_snapshot(const std::vector<std::uint8_t>& bytes,
                                                   const std::string& display_name,
                                                   const LaunchOptions& launch, WindowOptions& window);

// The saved snapshot file of "--mp-snapshot": 2 with "Cannot read <file>" when it cannot be opened.
std::optional<StartFailure> read_snapshot_file(const LaunchOptions& launch, WindowOptions& window,
                                               SceneSetup& setup);

// The activity of "--activity" into the setup; an exit code of 2 with its line when it cannot be.
std::optional<StartFailure> load_launch_activity(std::string_view mode, const LaunchOptions& launch,
                                                 WindowOptions& window, SceneSetup& setup);

}  // namespace tarvelo::viewer
