/*
 * Formats one set of frame statistics and the renderer's memory counts as console text. The
 * performance and capture reports share the per-pass GPU list, which leaves out passes that have
 * published no time. Both print -1 for the main pass while it has no measurement, so a missing
 * value can't be read as a very fast pass. Nothing is kept between calls.
 */
#include "tarvelo/viewer/window_viewer_report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "tarvelo/renderer/gpu_texture.h"
#include "tarvelo/renderer/gpu_timer.h"
#include "tarvelo/renderer/model_renderer.h"

namespace tarvelo::viewer {

namespace {

// The loops below use gpu_pass_count to index the statistics arrays and to ask the renderer for
// pass names, so the two counts must change together or the build stops here.
static_assert(gpu_pass_count == int(renderer::pass_kind::count));
constexpr int main_pass = renderer::pass_kind::main_pass;

}  // namespace

std::string gpu_pass_times_text(const FrameStats& stats) {
  std::string out;
  for (int i = 0; i < gpu_pass_count; ++i) {
    // A pass that has published nothing is skipped rather than shown as 0.000; the comma depends
    // on the text so far, not on the index, so a skipped first pass leaves no leading separator.
    if (!stats.gpu_seen_published[size_t(i)]) continue;
    if (!out.empty()) out += ", ";
    char time[32];
    std::snprintf(time, sizeof time, " %.3f", stats.gpu_ms[size_t(i)]);
    out += renderer::pass_name(uint32_t(i));
    out += time;
  }
  return out;
}

std::string performance_report(const FrameStats& stats, const renderer::ModelRenderer& renderer,
                               bool gpu_timer) {
  std::ostringstream out;
  // Stage 2 is left out of the sum but still printed in the stage list, so the listed times can
  // add up to more than the work figure: with 1, 2 and 5 ms in stages 0 to 2 and 0 in the others,
  // the work is 3 ms.
  double work = 0.0;
  for (int i = 0; i < stage_count; ++i)
    if (i != 2) work += stats.stage_ms[size_t(i)];
  out << "perf: " << std::lround(stats.fps) << " fps, " << stats.avg_ms << " ms avg, " << stats.worst_ms
      << " ms worst; cpu work " << work << " ms:";
  for (int i = 0; i < stage_count; ++i) out << " " << stage_name(i) << " " << stats.stage_ms[size_t(i)];
  const renderer::ModelRenderer::MemoryStatistics memory = renderer.memory_statistics();
  out << "; gpu main pass "
      << (gpu_timer && stats.gpu_seen_published[main_pass] ? stats.gpu_ms[main_pass] : -1.0) << " ms; "
      << memory.instances << " instances, " << memory.draw_entries << " draw calls in "
      << memory.commands_issued << " commands (multi-draw " << (renderer.multi_draw_active() ? "on" : "off")
      << "); renderer " << (renderer.shading_path() == 1 ? "experimental" : "RTS") << "\n";
  if (gpu_timer)
    out << "perf gpu: frame " << stats.gpu_frame_ms << " ms; " << gpu_pass_times_text(stats) << "\n";
  return out.str();
}

std::string capture_report(const FrameStats& stats, const renderer::ModelRenderer& renderer,
                           const std::string& switch_lines, const std::string& scene_lines) {
  std::ostringstream out;
  out << "frame times: " << stats.avg_ms << " ms avg, " << stats.worst_ms << " ms worst\n";
  out << renderer.statistics_text(25);
  // Ends the renderer's statistics with a line break if they lack one, so the switch lines start
  // on their own line. Empty statistics add no blank line, because the text then still ends with
  // the break of the frame times.
  if (!out.str().empty() && out.str().back() != '\n') out << "\n";
  out << switch_lines;
  const renderer::ModelRenderer::MemoryStatistics memory = renderer.memory_statistics();
  out << "models: " << memory.instances << " instances, " << memory.draw_entries << " draw calls\n";
  out << scene_lines;
  out << "cpu stages (ms):";
  for (int i = 0; i < stage_count; ++i) out << " " << stage_name(i) << " " << stats.stage_ms[size_t(i)];
  out << "; gpu main pass " << (stats.gpu_seen_published[main_pass] ? stats.gpu_ms[main_pass] : -1.0)
      << " ms\n";
  out << "gpu frame " << stats.gpu_frame_ms << " ms: " << gpu_pass_times_text(stats) << "\n";
  // Shifting by 20 divides by 1,048,576 and drops the remainder, so 1,572,864 bytes print as 1 MB
  // and anything under one full unit prints as 0.
  out << "textures on the GPU: " << memory.textures << ", " << (memory.texture_bytes >> 20)
      << " MB, the trains' " << (memory.trains_texture_bytes >> 20) << " MB; model geometry "
      << (memory.geometry_bytes >> 20) << " MB, the trains' " << (memory.trains_geometry_bytes >> 20)
      << " MB; all uploaded textures " << (renderer::gpu_texture_bytes() >> 20)
      << " MB; terrain tiles' buffers 0 MB\n";
  return out.str();
}

}  // namespace tarvelo::viewer
