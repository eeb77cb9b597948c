#pragma once
// Saving the running view as a ".view" file, and putting a loaded view into the camera.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/views/debug_view.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {

// "<last part of content>_%Y%m%d_%H%M%S.view" of the local time.
std::string view_file_name(std::string_view content, const std::tm& local_time);

// The view record of the camera and the clock, in the eye's world tile when there is an origin.
DebugView view_of(const DebugView& base, const std::optional<formats::RoutePosition>& origin,
                  const ViewerCamera& camera, const ClockState& clock, int shading_path);

// Writes the new file and "last.view" into the folder; the panel's message, or the writer's error.
std::string save_view_now(const DebugView& base, const std::optional<formats::RoutePosition>& origin,
                          const ViewerCamera& camera, const ClockState& clock, int shading_path,
                          const std::filesystem::path& folder);

void apply_view(const DebugView& view, const std::optional<formats::RoutePosition>& origin,
                ViewerCamera& camera);

}  // namespace tarvelo::viewer
