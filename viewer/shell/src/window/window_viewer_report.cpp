/*
 * Turns the viewer's measurements into text for the performance, effects, capture and camera
 * reports. The functions build and return strings from what they are given and keep no state
 * between calls. Two helpers format the GPU pass times and the workers' passes, so that the
 * reports word them alike. A pass time counts only where its seen flag is set.
 */
#include "tarvelo/viewer/shell/window/window_viewer_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/models/model_renderer.h"

#include <glm/geometric.hpp>

namespace tarvelo::viewer {

namespace {

// Arrays of gpu_pass_count entries are indexed with pass_kind values below, so the two counts must
// stay equal or an index could miss its pass.
static_assert(gpu_pass_count == int(renderer::pass_kind::count));
constexpr int main_pass = renderer::pass_kind::main_pass;

// " cascade0 <ms> ... focus <ms> lamps <ms> camera <ms>"
void workers_passes(std::ostream& out, const renderer::EffectsStatistics& e) {
  out << "workers' passes (ms):";
  // The second bound guards the array: if the cascade count exceeds the times stored, the surplus
  // cascades are left out.
  for (std::uint32_t j = 0; j < e.cascades && j < e.cascade_ms.size(); ++j)
    out << " cascade" << j << " " << e.cascade_ms[j];
  out << " focus " << e.focus_ms << " lamps " << e.lamps_ms << " camera " << e.camera_ms;
}

// Passes that were not seen are skipped instead of shown as 0, giving text such as "a 1.250, b
// 0.300", or an empty string when none was seen. Seen is a template parameter because indexing is
// all that is asked of it.
template <class Seen>
std::string pass_times_text(const std::array<double, gpu_pass_count>& ms, const Seen& seen) {
  std::string out;
  for (size_t i = 0; i < size_t(gpu_pass_count); ++i) {
    if (!seen[i]) continue;
    if (!out.empty()) out += ", ";
    char time[32];
    std::snprintf(time, sizeof time, " %.3f", ms[i]);
    out += renderer::pass_name(uint32_t(i));
    out += time;
  }
  return out;
}

// The values are taken by copy, so sorting leaves the caller's frame order alone. {4, 1, 3, 2}
// gives 2.5, {3, 1, 2} gives 2, and an empty list gives 0.
double median_of(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

std::string gpu_pass_times_text(const FrameStats& stats) {
  return pass_times_text(stats.gpu_ms, stats.gpu_seen_published);
}

std::string gpu_frames_report(const std::vector<renderer::GpuTimerResults>& frames, size_t last) {
  // With 10 frames and last = 3 this starts at index 7, and the lines are numbered 1 to 3. Asking
  // for more frames than exist starts at 0, which also keeps the unsigned subtraction from
  // wrapping.
  const size_t first = frames.size() > last ? frames.size() - last : 0;
  std::ostringstream out;
  std::vector<double> spans;
  double worst_over_main = 0.0, worst_sky_over_main = 0.0;
  for (size_t i = first; i < frames.size(); ++i) {
    const renderer::GpuTimerResults& f = frames[i];
    char head[64];
    std::snprintf(head, sizeof head, "gpu frame %zu: %.3f ms: ", i - first + 1, f.frame_span_ms);
    out << head << pass_times_text(f.milliseconds, f.seen) << "\n";
    spans.push_back(f.frame_span_ms);
    const double main = f.milliseconds[size_t(main_pass)];
    // The span is already stored, so a frame without a main pass time still counts in the median
    // and the worst, but not in the ratios, where it would divide by zero.
    if (main <= 0.0) continue;
    const double sky =
        f.milliseconds[renderer::pass_kind::clouds] + f.milliseconds[renderer::pass_kind::cloud_shadows];
    // A 6 ms frame with a 4 ms main pass gives 1.5. The two maxima are kept apart and may come
    // from different frames.
    worst_over_main = std::max(worst_over_main, f.frame_span_ms / main);
    worst_sky_over_main = std::max(worst_sky_over_main, sky / main);
  }
  // Returning here also protects the max_element below, whose result must not be dereferenced for
  // an empty list.
  if (spans.empty()) return "gpu frames: none measured\n";
  const double median = median_of(spans), worst = *std::max_element(spans.begin(), spans.end());
  char line[320];
  std::snprintf(line, sizeof line,
                "gpu frames: %zu, median %.3f ms, worst %.3f ms (%.3fx the median); at most %.3fx the main "
                "pass; clouds and cloud shadows at most %.3fx the main pass\n",
                spans.size(), median, worst, median > 0.0 ? worst / median : 0.0, worst_over_main,
                worst_sky_over_main);
  out << line;
  return out.str();
}

std::string performance_report(const FrameStats& stats, const renderer::ModelRenderer& renderer,
                               const renderer::EffectsStatistics& effects, bool gpu_timer) {
  std::ostringstream out;
  double work = 0.0;
  // Stage 2 is left out of the cpu work but still printed in the list after it, so the listed
  // times can add up to more than the total.
  for (int i = 0; i < stage_count; ++i)
    if (i != 2) work += stats.stage_ms[size_t(i)];
  out << "perf: " << std::lround(stats.fps) << " fps, " << stats.avg_ms << " ms avg, " << stats.worst_ms
      << " ms worst; cpu work " << work << " ms:";
  for (int i = 0; i < stage_count; ++i) out << " " << stage_name(i) << " " << stats.stage_ms[size_t(i)];
  const renderer::ModelRenderer::MemoryStatistics memory = renderer.memory_statistics();
  // -1 marks a main pass that was not measured, which a plain 0 could not be told from.
  out << "; gpu main pass "
      << (gpu_timer && stats.gpu_seen_published[main_pass] ? stats.gpu_ms[main_pass] : -1.0) << " ms; "
      << memory.instances << " instances, " << memory.draw_entries << " draw calls in "
      << memory.commands_issued << " commands (multi-draw " << (renderer.multi_draw_active() ? "on" : "off")
      << "); " << effects.cascades << " cascades (" << effects.cascades_drawn << " drawn), "
      << effects.lamp_shadows << " lamp shadows, " << effects.lamps << " lights; ";
  workers_passes(out, effects);
  out << "; renderer " << (renderer.shading_path() == 1 ? "experimental" : "RTS") << "\n";
  if (gpu_timer)
    out << "perf gpu: frame " << stats.gpu_frame_ms << " ms; " << gpu_pass_times_text(stats) << "\n";
  return out.str();
}

std::string effects_report(const renderer::EffectsStatistics& e) {
  std::ostringstream out;
  out << "effects: " << e.cascades << " cascades (" << e.cascades_drawn << " drawn, nearest texel "
      << e.cascade_texel * 1000 << " mm), cab map " << (e.focus_map ? "on" : "off");
  // The texel size is only meaningful when the map exists. Sizes are scaled by 1000 for
  // millimetres, so 0.02 prints as 20 mm.
  if (e.focus_map) out << " (texel " << e.focus_texel * 1000 << " mm)";
  out << ", daylight " << e.daylight << ", lamps x" << e.lamp_strength << ", " << e.lamp_shadows
      << " lamp shadows (of " << e.lamp_candidates << " lamps lighting " << e.lamp_focus_radius
      << " m around), " << e.lamps << " lights; ";
  workers_passes(out, e);
  out << "\n";
  return out.str();
}

std::string capture_report(const FrameStats& stats, const renderer::ModelRenderer& renderer,
                           const std::string& switch_lines, const std::string& scene_lines,
                           const renderer::EffectsStatistics& effects) {
  std::ostringstream out;
  out << "frame times: " << stats.avg_ms << " ms avg, " << stats.worst_ms << " ms worst\n";
  out << renderer.statistics_text(25);
  // The renderer's text may or may not end its last line. A newline is added only when missing, so
  // the switch lines start on a line of their own without a blank one before them.
  if (!out.str().empty() && out.str().back() != '\n') out << "\n";
  out << switch_lines;
  const renderer::ModelRenderer::MemoryStatistics memory = renderer.memory_statistics();
  out << "models: " << memory.instances << " instances, " << memory.draw_entries << " draw calls\n";
  out << scene_lines;
  out << effects_report(effects);
  out << "cpu stages (ms):";
  for (int i = 0; i < stage_count; ++i) out << " " << stage_name(i) << " " << stats.stage_ms[size_t(i)];
  out << "; gpu main pass " << (stats.gpu_seen_published[main_pass] ? stats.gpu_ms[main_pass] : -1.0)
      << " ms\n";
  out << "gpu frame " << stats.gpu_frame_ms << " ms: " << gpu_pass_times_text(stats) << "\n";
  // Shifting by 20 gives whole megabytes rounded down: 1572864 bytes print as 1 MB.
  out << "textures on the GPU: " << memory.textures << ", " << (memory.texture_bytes >> 20)
      << " MB, the trains' " << (memory.trains_texture_bytes >> 20) << " MB; model geometry "
      << (memory.geometry_bytes >> 20) << " MB, the trains' " << (memory.trains_geometry_bytes >> 20)
      << " MB; all uploaded textures " << (renderer::gpu_texture_bytes() >> 20)
      << " MB; terrain tiles' buffers 0 MB\n";
  return out.str();
}

std::string view_report(const ViewerCamera& camera, const std::optional<FocusSphere>& focus,
                        const std::optional<formats::RoutePosition>& origin) {
  char line[256];
  std::snprintf(line, sizeof line, "camera: head pitch %.5f, roll %.5f\n", camera.head_pitch,
                camera.head_roll);
  std::string out = line;
  if (!focus) return out + "shadow focus: none\n";
  const formats::RoutePosition o = origin.value_or(formats::RoutePosition{});
  // Double precision matters: tile 12000 alone lies 24576000 m out, beyond the range where a float
  // holds every whole metre.
  const double x = double(o.tile_x) * 2048.0 + o.x + focus->centre.x;
  const double z = double(o.tile_z) * 2048.0 + o.z + focus->centre.z;
  // Tiles are 2048 m wide and centred on their origin, hence the half tile added. Tile 1 with
  // offset 1000 and a focus at 100 gives 3148 m; floor(4172 / 2048) is tile 2, and the offset
  // printed is 3148 - 4096 = -948. A focus that crosses an edge is thus named by the tile it lies
  // in.
  const auto tile = [](double v) { return std::floor((v + 1024.0) / 2048.0); };
  const double tx = tile(x), tz = tile(z);
  // The buffer can be reused because out already holds a copy of the camera line. The last figure
  // is the distance along the view direction, negative when the focus lies behind the eye.
  std::snprintf(line, sizeof line,
                "shadow focus: %.1f %.1f %.1f in tile %.0f %.0f, radius %.1f, %.1f m ahead\n",
                x - tx * 2048.0, o.y + focus->centre.y, z - tz * 2048.0, tx, tz, focus->radius,
                glm::dot(focus->centre - camera.eye(), camera.forward()));
  return out + line;
}

}  // namespace tarvelo::viewer
