/*
 * Advances the loading state by one frame: it sets the message and progress, adds report lines to
 * out and decides when loading ends. settle_count counts the quiet frames in a row, those with the
 * train settled and nothing outstanding, and both the frame drawn unseen and the end depend on it.
 * Once the status is ready, further calls do nothing.
 */
#include "tarvelo/viewer/scenes/scene/route_loading_report.h"

#include <algorithm>
#include <sstream>

namespace tarvelo::viewer {

namespace {

void counts_text(std::ostringstream& out, const LoadingCounts& c) {
  out << "train settled " << (c.settled ? 1 : 0) << ", " << c.train_shapes << " of its shapes; tiles "
      << c.tiles << ", models " << c.models << ", uploads " << c.uploads << ", terrain " << c.terrain;
}

void finish(SceneStatus& status) {
  status.ready = true;
  status.draw_unseen = false;
  status.hold_clock = false;
  status.progress = 1.0f;
}

}  // namespace

void advance_loading(SceneStatus& status, LoadingCounters& counters, const LoadingCounts& counts,
                     std::int64_t now_ns, std::string& out, const std::function<void()>& wait_for_gpu) {
  if (status.ready) return;
  const std::uint64_t outstanding = counts.outstanding();
  if (counts.settled) {
    status.message = counts.start_in_cab && counts.train_shapes > 0 ? "Loading the cab" : "Loading the route";
    counters.largest = std::max(counters.largest, outstanding);
    // The share done is measured against the largest backlog so far: with 40 at most and 10 left,
    // f is 0.75 and the progress 0.1 + 0.675 = 0.775. A backlog that was never above 0 counts as
    // done and avoids a division by zero.
    const float f = counters.largest == 0 ? 1.0f : 1.0f - float(outstanding) / float(counters.largest);
    // The maximum keeps the bar from going back when new work turns up.
    status.progress = std::max(status.progress, 0.1f + 0.9f * f);
    counters.settle_count = outstanding == 0 ? counters.settle_count + 1 : 0;
  } else {
    status.message = "Loading the train";
    counters.settle_count = 0;
  }

  const double elapsed = double(now_ns - counters.start_ns) / 1e9;
  if (elapsed >= counters.last_report + 5.0) {
    counters.last_report = elapsed;
    std::ostringstream line;
    line << "loading: " << static_cast<long long>(elapsed) << " s, ";
    counts_text(line, counts);
    line << "\n";
    out += line.str();
  }
  // A frame busy again may bring what the frame drawn unseen did not hold: another is drawn once
  // quiet. A window that cannot draw it (minimised) ends the loading without it some quiet frames
  // later.
  if (counters.settle_count == 0) counters.unseen_frame_sent = counters.unseen_frame_drawn = false;
  status.draw_unseen = counters.settle_count >= 1 && !counters.unseen_frame_sent;
  if (counters.settle_count >= 5 && counters.unseen_frame_sent && !counters.unseen_frame_drawn) {
    if (wait_for_gpu) wait_for_gpu();
    counters.unseen_frame_drawn = true;
  }
  // Tested before the time limit, so a loading that becomes quiet in that very frame is reported
  // as done, not as given up.
  if (counters.settle_count >= 5 && (counters.unseen_frame_drawn || counters.settle_count >= 30)) {
    finish(status);
    std::ostringstream line;
    line << "loading: done in " << elapsed << " s\n";
    out += line.str();
  } else if (elapsed >= 120.0) {
    // After two minutes the scene is shown with whatever has been loaded.
    finish(status);
    std::ostringstream line;
    line << "loading: given up after " << elapsed << " s, " << outstanding << " still loading (";
    counts_text(line, counts);
    line << ")\n";
    out += line.str();
  }
}

}  // namespace tarvelo::viewer
