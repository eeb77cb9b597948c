#pragma once
// The route's track network as the route scene keeps it, and the T overlay over it: centre lines
// with node and item markers, the set branch of nearby junctions, junction and platform labels,
// the "Track" panel section and the switch blades of junction shapes.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/renderer/overlays/line_renderers.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"

namespace tarvelo::viewer {

struct SceneInput;

// The colours (packed RGBA) and marker heights of the overlay and its legend.
namespace track_colours {
inline constexpr std::uint32_t centre_line = pack_colour(255, 210, 0);
inline constexpr std::uint32_t junction = pack_colour(230, 0, 230);
inline constexpr std::uint32_t set_branch = pack_colour(0, 255, 90);
inline constexpr std::uint32_t end_of_track = pack_colour(255, 40, 40);
inline constexpr std::uint32_t signal = pack_colour(255, 60, 60);
inline constexpr std::uint32_t speed_post = pack_colour(60, 120, 255);
inline constexpr std::uint32_t platform = pack_colour(0, 230, 230);
inline constexpr std::uint32_t siding = pack_colour(230, 230, 230);
inline constexpr std::uint32_t level_crossing = pack_colour(255, 140, 0);
inline constexpr std::uint32_t crossover = pack_colour(120, 255, 120);
}  // namespace track_colours

inline constexpr float track_marker_base = 0.35f;
inline constexpr float branch_marker_reach = 1500.0f;

class TrackOverlay {
 public:
  // Takes the network; "track_lines" is read from that settings file (the program's own when
  // empty) and only "1" shows the lines.
  TrackOverlay(std::unique_ptr<simulation::TrackNetwork> network, const formats::RoutePosition& origin,
               std::filesystem::path settings_file = {});
  ~TrackOverlay();
  TrackOverlay(const TrackOverlay&) = delete;
  TrackOverlay& operator=(const TrackOverlay&) = delete;

  simulation::TrackNetwork& network() { return *network_; }
  const simulation::TrackNetwork& network() const { return *network_; }

  void attach(WGPUDevice device, WGPUTextureFormat format);
  void detach();
  void set_origin(const formats::RoutePosition& origin);
  // T flips the lines and saves "track_lines"; then the blades move.
  void update(const SceneInput& input, float dt);
  void toggle();
  // The blade frame of a loaded junction track shape; none for any other object.
  std::optional<float> junction_frame(const renderer::LoadedObject& object);
  void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection, const glm::vec3& reference);
  // The junctions whose set branch the last draw marked, as "J<node> branch <b>" joined by ", ";
  // empty when it marked none or drew nothing.
  std::string drawn_markers() const;
  void junction_labels(std::vector<WorldLabel>& labels, const glm::vec3& camera, float max_distance) const;
  void platform_labels(std::vector<WorldLabel>& labels, std::vector<WorldLine>& lines,
                       const glm::vec3& camera, float max_distance);
  void draw_panel() const;

  bool visible() const { return visible_; }
  bool has_lines() const { return lines_ != nullptr; }
  const simulation::JointGapReport& joints() const { return joints_; }

  // The line lists without the GPU, for the draw and the tests. The static list is refilled in
  // place, so a rebuild at every origin move reuses its storage.
  void build_static_lines(std::vector<renderer::OverlayVertex>& out) const;
  std::vector<renderer::OverlayVertex> static_lines() const;
  // The set-branch markers around the reference; each marked junction's node and branch go to
  // `marked` when it is given.
  std::vector<renderer::OverlayVertex> branch_lines(
      const glm::vec3& reference,
      std::vector<std::pair<std::uint32_t, std::uint32_t>>* marked = nullptr) const;
  glm::vec3 local(const simulation::WorldPose& pose) const;

 private:
  void rebuild_lines();

  std::unique_ptr<simulation::TrackNetwork> network_;
  formats::RoutePosition origin_;
  std::filesystem::path settings_file_;
  std::unique_ptr<renderer::OverlayLines> lines_;
  std::vector<renderer::OverlayVertex> static_vertices_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> drawn_markers_;
  bool visible_ = false;
  std::map<std::int32_t, float> blades_;
  simulation::JointGapReport joints_;
  std::map<std::uint32_t, std::pair<std::uint32_t, double>> item_locations_;
};

// The text of a junction's label.
std::string junction_label_text(std::uint32_t node, const simulation::JunctionState& state,
                                std::uint32_t branches);
// The points of a platform or siding pair on one node, from one offset to the other.
std::vector<double> platform_pair_offsets(double from, double to);

}  // namespace tarvelo::viewer
