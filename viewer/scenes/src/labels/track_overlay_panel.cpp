// The "Track" section of the scene panel: the network's size, its joints and the legend.

#include <imgui.h>

#include <cinttypes>

#include "tarvelo/viewer/scenes/labels/track_overlay.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

// ImGui's default packing has red in the lowest byte, the same order in which bytes() unpacks
// these colours for the renderer.
ImVec4 colour_of(std::uint32_t packed) { return ImGui::ColorConvertU32ToFloat4(packed); }

}  // namespace

// Reads only stored results, so the figures do not change while the panel is open; the joint gaps
// date from construction.
void TrackOverlay::draw_panel() const {
  if (!ImGui::CollapsingHeader(tr("Track"), ImGuiTreeNodeFlags_DefaultOpen)) return;
  // Leaves out the unused slot 0, and the test keeps an empty network from wrapping round to a
  // huge count.
  const size_t nodes = network_->node_count() > 0 ? network_->node_count() - 1 : 0;
  ImGui::Text(tr("Network: %zu nodes, %zu data issues%s"), nodes, network_->issues().size(),
              visible_ ? "" : tr(" (hidden: T)"));
  // The gaps are held in metres and scaled per figure: a median of 0.0123 shows as 12.3 mm.
  ImGui::Text(tr("Joints: median %.1f mm, p95 %.1f cm, max %.2f m"), joints_.median * 1000.0,
              joints_.p95 * 100.0, joints_.max);
  for (const simulation::JointGap& joint : joints_.worst) {
    // Link 0 marks a gap between sections of one node, shown as "node 7 #2"; otherwise it lies
    // between two nodes, "node 7 -> 9".
    const bool sections = joint.link == 0;
    ImGui::Text(tr("  worst: %s node %u%s%u  %.2f m"), sections ? tr("section") : tr("pin"), joint.node,
                sections ? " #" : " -> ", sections ? unsigned(joint.index) : joint.other, joint.gap);
  }
  if (ImGui::TreeNode(tr("Legend"))) {
    struct Row {
      std::uint32_t colour;
      const char* name;
    };
    // Names stay untranslated in the static table and pass through tr on each draw, so the table
    // holds no translated text.
    static const Row rows[] = {
        {track_colours::centre_line, "track"},
        {track_colours::junction, "junction"},
        {track_colours::set_branch, "set branch of a junction"},
        {track_colours::end_of_track, "end of track"},
        {track_colours::signal, "signal (5 m post)"},
        {track_colours::speed_post, "speed post (3 m)"},
        {track_colours::platform, "platform start / end (2 m)"},
        {track_colours::siding, "siding start / end (2 m)"},
        {track_colours::level_crossing, "level crossing (2 m)"},
        {track_colours::crossover, "crossover (2 m)"},
    };
    for (const Row& row : rows) {
      ImGui::TextColored(colour_of(row.colour), "|");
      ImGui::SameLine();
      ImGui::TextUnformatted(tr(row.name));
    }
    ImGui::TreePop();
  }
}

}  // namespace tarvelo::viewer
