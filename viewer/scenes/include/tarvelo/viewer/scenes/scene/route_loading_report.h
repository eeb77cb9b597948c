#pragma once
// The route scene's loading state: the bar, the progress lines every 5 s, and the end of loading
// after five quiet frames in a row and one frame drawn unseen, or after 120 s whatever is still
// loading.

#include <cstdint>
#include <functional>
#include <string>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

// What is still loading this frame.
struct LoadingCounts {
  bool settled = true;  // the trains stand on the track
  std::uint64_t train_shapes = 0;
  bool start_in_cab = false;
  std::uint64_t tiles = 0;
  std::uint64_t models = 0;   // model tasks and finished models not yet handed over
  std::uint64_t uploads = 0;  // GPU creations, plus one while a reload batch runs
  std::uint64_t terrain = 0;
  std::uint64_t gpu_parts = 0;  // renderers whose pipelines are still being made; not in the lines
  std::uint64_t outstanding() const { return tiles + models + uploads + terrain + train_shapes + gpu_parts; }
};

struct LoadingCounters {
  std::int64_t start_ns = 0;  // steady clock
  std::uint32_t settle_count = 0;
  std::uint64_t largest = 0;
  double last_report = 0.0;         // seconds since the start
  bool unseen_frame_sent = false;   // set by the scene once that frame is submitted
  bool unseen_frame_drawn = false;  // the GPU has finished it
};

// One frame of the report; the lines it writes are appended to `out`. Nothing once ready. The
// frame drawn unseen is asked for at the first quiet frame, so that the GPU builds its shaders
// while the quiet frames are counted; at the fifth, `wait_for_gpu` is called when that frame was
// sent but not yet known to be finished, and must return once the GPU has finished it.
void advance_loading(SceneStatus& status, LoadingCounters& counters, const LoadingCounts& counts,
                     std::int64_t now_ns, std::string& out, const std::function<void()>& wait_for_gpu);

}  // namespace tarvelo::viewer
