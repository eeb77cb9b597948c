#pragma once
// The report lines of the window loop: every 10 s of a normal run, and at the end of a capture run.

#include <optional>
#include <string>
#include <vector>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/viewer/shell/frame/frame_stats.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::renderer {
class ModelRenderer;
struct GpuTimerResults;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

// ", "-separated measured GPU passes, each its name and " %.3f".
std::string gpu_pass_times_text(const FrameStats& stats);

// "gpu frame K: T ms: passes" for each of the last frames the timer measured (at most `last`), then
// "gpu frames: " with their median and worst, the most a frame took over its main pass, and the
// most the clouds with the cloud shadows took over it; each line ended.
std::string gpu_frames_report(const std::vector<renderer::GpuTimerResults>& frames, size_t last);

// "perf: ..." (and "perf gpu: ..." with a GPU timer).
// The "perf:" line; with a GPU timer also the "perf gpu:" line.
std::string performance_report(const FrameStats& stats, const renderer::ModelRenderer& renderer,
                               const renderer::EffectsStatistics& effects, bool gpu_timer);

// "effects: ..." of a capture run, line end included.
std::string effects_report(const renderer::EffectsStatistics& effects);

// From "frame times: " to "textures on the GPU: ", each line ended; the scene's cab switch lines
// follow the renderer's statistics, its other lines the model counts.
std::string capture_report(const FrameStats& stats, const renderer::ModelRenderer& renderer,
                           const std::string& switch_lines = {}, const std::string& scene_lines = {},
                           const renderer::EffectsStatistics& effects = {});

// The captured frame's view: "camera: head pitch P, roll R" (the cab's sway of the head) and
// "shadow focus: " with the focus's centre in its tile, its radius and how far ahead of the eye
// it lies along the view (or "none"), each line ended. Without an origin the tile is (0, 0).
std::string view_report(const ViewerCamera& camera, const std::optional<FocusSphere>& focus,
                        const std::optional<formats::RoutePosition>& origin);

}  // namespace tarvelo::viewer
