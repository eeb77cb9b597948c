// The map canvas: a top-down view of the track (north up) with the trains, junctions, places,
// the consist being placed, the camera and a scale bar; zoom, pan, picking and the placing
// input. Drawn every frame from the traces built once, culled by each trace's bounds.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::viewer {
namespace {

constexpr ImU32 kBackground = IM_COL32(204, 255, 204, 255);
constexpr ImU32 kTrack = IM_COL32(30, 30, 30, 255);
constexpr ImU32 kDeadWire = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kPathReserved = IM_COL32(0, 170, 0, 230);
constexpr ImU32 kPathAhead = IM_COL32(40, 90, 230, 200);
constexpr ImU32 kPathLater = IM_COL32(120, 150, 240, 160);
constexpr ImU32 kPointDisc = IM_COL32(255, 255, 255, 230);
constexpr ImU32 kPointLetter = IM_COL32(20, 20, 160, 255);
constexpr ImU32 kEditedMark = IM_COL32(200, 0, 120, 255);
constexpr ImU32 kEditedStart = IM_COL32(120, 0, 80, 255);
constexpr ImU32 kJunctionBranch = IM_COL32(0, 200, 0, 255);
constexpr ImU32 kSignalLine = IM_COL32(60, 60, 60, 220);
constexpr ImU32 kHeadDot = IM_COL32(40, 40, 40, 255);
constexpr ImU32 kSignalName = IM_COL32(120, 60, 0, 255);
constexpr ImU32 kDerailed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kJunctionOccupied = IM_COL32(220, 0, 0, 255);
constexpr ImU32 kJunctionReserved = IM_COL32(240, 150, 0, 255);
constexpr ImU32 kJunctionFree = IM_COL32(90, 90, 90, 255);
constexpr ImU32 kJunctionNumber = IM_COL32(60, 60, 60, 255);
constexpr ImU32 kPlatform = IM_COL32(30, 90, 230, 255);
constexpr ImU32 kSiding = IM_COL32(230, 190, 0, 255);
constexpr ImU32 kPlatformLabel = IM_COL32(0, 0, 170, 255);
constexpr ImU32 kSidingLabel = IM_COL32(130, 100, 0, 255);
// Indexed by the train's role; roles above 2 share the last colour.
constexpr ImU32 kTrainColours[3] = {IM_COL32(200, 30, 200, 255), IM_COL32(40, 60, 220, 255),
                                    IM_COL32(140, 120, 20, 255)};
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kWayLeft = IM_COL32(0, 190, 0, 210);
constexpr ImU32 kSignalClear = IM_COL32(0, 190, 0, 255);
constexpr ImU32 kSignalCaution = IM_COL32(240, 200, 0, 255);
constexpr ImU32 kSignalStop = IM_COL32(230, 0, 0, 255);
constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kOutlineProblem = IM_COL32(220, 0, 0, 255);
constexpr ImU32 kOutlineFine = IM_COL32(20, 20, 20, 255);
constexpr ImU32 kCarFirst = IM_COL32(255, 120, 0, 255);
constexpr ImU32 kCarEngine = IM_COL32(255, 200, 120, 235);
constexpr ImU32 kCarOther = IM_COL32(250, 250, 250, 235);
constexpr ImU32 kLabelProblem = IM_COL32(200, 0, 0, 255);
constexpr ImU32 kConeFill = IM_COL32(230, 90, 20, 70);
constexpr ImU32 kConeEdge = IM_COL32(230, 90, 20, 160);
constexpr ImU32 kFigure = IM_COL32(230, 90, 20, 255);

// The colour the map gives a signal: the most permissive aspect of its normal heads, else its
// first head's.
int signal_aspect_of(const simulation::SignalSystem& signals, const simulation::SignalObject& object) {
  // -1 means no normal head was found. It is also the result for a signal without usable heads,
  // which the map then draws in the stop colour.
  int aspect = -1;
  // The highest state wins, so normal heads at 2 and 6 give 6. Head numbers are checked against
  // the table before use.
  for (const std::uint32_t h : object.heads)
    if (h < signals.heads.size() && signals.heads[h].type &&
        signals.heads[h].type->fn_type == formats::SignalFnType::NORMAL)
      aspect = std::max(aspect, static_cast<int>(signals.heads[h].state));
  if (aspect < 0 && !object.heads.empty() && object.heads[0] < signals.heads.size())
    aspect = static_cast<int>(signals.heads[object.heads[0]].state);
  return aspect;
}

// A screen direction along a track heading (0 is north, up the screen).
ImVec2 heading_direction(float heading) { return ImVec2(std::sin(heading), -std::cos(heading)); }

}  // namespace

// Projects the point on the segment and returns the distance in the units given, with the share t
// of the way from a to b. Clamping t makes points beyond an end measure to that end. For a (0,0),
// b (10,0) and p (5,3) the result is 3 and 0.5. A segment of no length gives t = 0, which is the
// distance to a.
std::pair<float, float> segment_distance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return {std::hypot(ax + t * dx - px, ay + t * dy - py), t};
}

// Finds the round length whose bar is at least 60 pixels long, trying 1, 10, 100 and 1000 m and
// doubling from there. At 1 pixel per metre it gives 100 m; at 0.002 it gives 32000 m, a bar of 64
// pixels.
double scale_bar_metres(double scale) {
  double q = 1;
  // A scale of zero, below zero or NaN would never reach 60 pixels and the loop would not end.
  if (!(scale > 0) || !std::isfinite(scale)) return q;
  while (scale * q < 60) q = q >= 1000 ? q * 2 : q * 10;
  return q;
}

// Map metres to screen pixels about the canvas centre. North is up while screen y grows downwards,
// so z is subtracted. canvas_origin and canvas_size must already hold this frame's values; pick
// carries the inverse of this formula.
std::pair<float, float> TrackControlPanel::to_screen(double x, double z) const {
  const double cx = canvas_origin[0] + canvas_size[0] / 2.0, cy = canvas_origin[1] + canvas_size[1] / 2.0;
  return {static_cast<float>(cx + (x - centre_x) * scale), static_cast<float>(cy - (z - centre_z) * scale)};
}

// Appends screen points along one node and does not clear out, so callers empty it first. from may
// be greater than to, and the points then run backwards along the node.
void TrackControlPanel::sample_node_stretch(std::uint32_t node, double from, double to,
                                            std::vector<ImVec2>& out) const {
  const simulation::NetworkNode* found = network.node(node);
  if (!found || !std::isfinite(from) || !std::isfinite(to)) return;
  // Clamped into the node, so a stretch past it cannot ask for more samples than it has.
  const double length = std::isfinite(found->length) ? std::max(0.0, found->length) : 0.0;
  from = std::clamp(from, 0.0, length);
  to = std::clamp(to, 0.0, length);
  // One step for each full 10 m, at least one, with both ends included: 0 to 35 m gives 3 steps
  // and points at 0, 11.7, 23.3 and 35.
  const int n = std::max(1, static_cast<int>(std::floor(std::abs(to - from) / 10)));
  for (int i = 0; i <= n; ++i) {
    // A point the network cannot locate is left out, and the line then joins its neighbours
    // directly.
    if (const auto pose = network.location_at(node, from + (to - from) * i / n)) {
      const auto [x, z] = map_point(pose->tile_x, pose->tile_z, pose->x, pose->z);
      const auto [sx, sy] = to_screen(x, z);
      out.emplace_back(sx, sy);
    }
  }
}

// Tests every segment of every trace on the screen, so the radius is in pixels and means the same
// at any zoom. Only a point strictly nearer than the radius counts, and the location returned
// always faces forward.
std::optional<simulation::TrackLocation> TrackControlPanel::nearest_track_point(float sx, float sy,
                                                                                float radius) const {
  float best = radius;
  std::optional<simulation::TrackLocation> found;
  for (const NodeTrace& trace : node_traces) {
    // Written as i + 1 < size because size - 1 would wrap round for an empty trace.
    for (std::size_t i = 0; i + 1 < trace.x.size(); ++i) {
      const auto [ax, ay] = to_screen(trace.x[i], trace.z[i]);
      const auto [bx, by] = to_screen(trace.x[i + 1], trace.z[i + 1]);
      const auto [d, t] = segment_distance(sx, sy, ax, ay, bx, by);
      if (d < best) {
        best = d;
        // The distance along the node is interpolated with t: samples at 20 and 30 m with t = 0.4
        // give 24 m.
        found = simulation::TrackLocation{
            trace.node, trace.distance[i] + (trace.distance[i + 1] - trace.distance[i]) * t, true};
      }
    }
  }
  return found;
}

// Returns the index of the nearest placed car, or -1 when nothing is being placed or none is close
// enough.
std::int32_t TrackControlPanel::placed_car_at(float sx, float sy) const {
  if (!placing.active || placing.car_segments.empty()) return -1;
  // Half the 3.2 m drawing width plus 4 pixels, but never under 8, so that small cars can still be
  // caught: 8 pixels at scale 1, 12 at scale 5.
  float best = static_cast<float>(std::max(8.0, 1.6 * scale + 4));
  std::int32_t found = -1;
  for (std::size_t i = 0; i < placing.car_segments.size(); ++i) {
    const auto& seg = placing.car_segments[i];
    const auto [fx, fz] = map_point(seg[0].tile_x, seg[0].tile_z, seg[0].x, seg[0].z);
    const auto [rx, rz] = map_point(seg[1].tile_x, seg[1].tile_z, seg[1].x, seg[1].z);
    const auto [ax, ay] = to_screen(fx, fz);
    const auto [bx, by] = to_screen(rx, rz);
    const float d = segment_distance(sx, sy, ax, ay, bx, by).first;
    if (d < best) best = d, found = static_cast<std::int32_t>(i);
  }
  return found;
}

// Finds what lies under a screen point. One best distance runs through all the kinds, so a later
// kind must be strictly nearer to replace an earlier one. The small amounts added or taken off
// shift the balance between kinds, and plain track counts only when nothing else was hit.
TrackControlPanel::Pick TrackControlPanel::pick(float sx, float sy, TrainView& trains,
                                                simulation::SignalSystem* signals) const {
  Pick out;
  const double cx = canvas_origin[0] + canvas_size[0] / 2.0, cy = canvas_origin[1] + canvas_size[1] / 2.0;
  // The inverse of to_screen, filled in before any test, so the map position is there whatever was
  // hit.
  out.map_x = (sx - cx) / scale + centre_x;
  out.map_z = centre_z - (sy - cy) / scale;
  float best = 9;
  // The consist being placed wins outright, even over something nearer to the cursor.
  if (placing.active && placed_car_at(sx, sy) >= 0) {
    out.kind = PickKind::placed_consist;
    return out;
  }
  auto screen_of = [&](const simulation::WorldPose& pose) {
    const auto [x, z] = map_point(pose.tile_x, pose.tile_z, pose.x, pose.z);
    return to_screen(x, z);
  };
  if (editing_path) {
    if (const auto pose = network.location_at(edited_path.start.node, edited_path.start.offset)) {
      const auto [px, py] = screen_of(*pose);
      // Two pixels are taken off in favour of path marks: a start 6 pixels away counts as 4 and
      // beats a junction at 4.5.
      const float d = std::hypot(px - sx, py - sy) - 2;
      if (d < best) best = d, out.kind = PickKind::path_start;
    }
    for (std::size_t i = 0; i < edited_path.points.size(); ++i) {
      const auto pose = network.location_at(edited_path.points[i].node, edited_path.points[i].offset);
      if (!pose) continue;
      const auto [px, py] = screen_of(*pose);
      const float d = std::hypot(px - sx, py - sy) - 2;
      if (d < best) best = d, out.kind = PickKind::path_point, out.point = i;
    }
  }
  std::vector<std::array<simulation::WorldPose, 2>> poses;
  for (const TrainSummary& summary : trains.train_summaries()) {
    const simulation::Train* train = trains.train_by_id(summary.id);
    // A train lacking either end is skipped here and in the drawing, so what cannot be seen cannot
    // be picked.
    if (!train || !(train->front() && train->rear())) continue;
    train->car_poses(poses);
    for (const auto& car : poses) {
      const auto [ax, ay] = screen_of(car[0]);
      const auto [bx, by] = screen_of(car[1]);
      // Measured against the line of the whole car and not just its ends, with one pixel in the
      // train's favour.
      const float d = segment_distance(sx, sy, ax, ay, bx, by).first - 1;
      if (d < best) best = d, out.kind = PickKind::train, out.train = summary.id;
    }
  }
  for (std::uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackJunctionNode) continue;
    const auto pose = network.node_position(i);
    if (!pose) continue;
    const auto [px, py] = screen_of(*pose);
    const float d = std::hypot(px - sx, py - sy);
    if (d < best) best = d, out.kind = PickKind::junction, out.junction = i;
  }
  if (signals && show_signals) {
    for (std::uint32_t i = 0; i < signals->signals.size(); ++i) {
      const auto& place = signals->signals[i].placement;
      const auto [x, z] = map_point(place.tile_x, place.tile_z, place.x, place.z);
      const auto [px, py] = to_screen(x, z);
      // The added pixel puts signals behind the other kinds: one must be within 8 pixels, and
      // nearer by more than a pixel than a junction, to be picked.
      const float d = std::hypot(px - sx, py - sy) + 1;
      if (d < best) best = d, out.kind = PickKind::signal, out.signal = i;
    }
  }
  // Track is searched with a wider radius than the 9 pixels above, but only as a last resort;
  // otherwise it would hide the junctions and signals lying on it.
  if (out.kind == PickKind::none) {
    if (const auto location = nearest_track_point(sx, sy, 12)) {
      out.kind = PickKind::track;
      out.location = *location;
    }
  }
  return out;
}

// Draws text turned along a screen direction. ImGui lays text out level, so the label is added
// that way first and its vertices are then turned about (px, py) and moved sideways.
void TrackControlPanel::draw_rotated_label(float px, float py, float dx, float dy, std::uint32_t colour,
                                           const char* text, float font_size, float side_offset,
                                           const float* reference, bool centred) const {
  const float len = std::hypot(dx, dy);
  // A direction of no length cannot be normalised, so the text is left level.
  if (len < 1e-6f) {
    dx = 1, dy = 0;
  } else {
    dx /= len, dy /= len;
  }
  // A direction pointing left is turned round so the text is never upside down; a vertical one
  // always ends up reading downwards.
  if (dx < 0 || (dx == 0 && dy < 0)) dx = -dx, dy = -dy;
  // This normal points up the screen for level text. When the reference point lies on the opposite
  // side, side becomes -1 and the label moves towards the reference.
  const float nx = dy, ny = -dx;
  const float side = reference && ((reference[0] - px) * nx + (reference[1] - py) * ny) < 0 ? -1.0f : 1.0f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(font_size, FLT_MAX, 0, text);
  const float left = centred ? px - size.x / 2 : px;
  // The vertex count before AddText marks where the label begins; the loop must start there, or it
  // would turn everything already drawn in this list.
  const int first = list->VtxBuffer.Size;
  list->AddText(font, font_size, ImVec2(left, py - size.y / 2), colour, text);
  const float shift = side * (size.y / 2 + side_offset);
  for (int i = first; i < list->VtxBuffer.Size; ++i) {
    ImVec2& p = list->VtxBuffer[i].pos;
    const float rx = p.x - px, ry = p.y - py;
    // A plain rotation followed by the shift. For a downward direction (0, 1), a vertex 10 pixels
    // to the right of the anchor lands 10 pixels below it.
    p.x = px + rx * dx - ry * dy + shift * nx;
    p.y = py + rx * dy + ry * dx + shift * ny;
  }
}

void TrackControlPanel::draw_hover_tooltip(float sx, float sy, simulation::SignalSystem* signals) const {
  // Uses the same switch and scale limit as the drawing, so a signal that is not drawn gets no
  // tooltip. A signal found here returns early and hides any platform or siding below it.
  if (signals && !signals->signals.empty() && show_signals && scale > 0.15) {
    std::optional<std::uint32_t> found;
    float best = 8;
    for (std::uint32_t i = 0; i < signals->signals.size(); ++i) {
      const auto& place = signals->signals[i].placement;
      const auto [x, z] = map_point(place.tile_x, place.tile_z, place.x, place.z);
      const auto [px, py] = to_screen(x, z);
      const float d = std::hypot(px - sx, py - sy);
      if (d < best) best = d, found = i;
    }
    if (found) {
      // signal_name may be unset, and calling an empty std::function throws.
      const std::string name = signal_name ? signal_name(*found) : std::string();
      ImGui::BeginTooltip();
      if (name.empty())
        ImGui::TextUnformatted(trf("Signal %u (no name)", *found).c_str());
      else
        ImGui::TextUnformatted(trf("Signal %s", name.c_str()).c_str());
      for (const std::uint32_t h : signals->signals[*found].heads) {
        if (h >= signals->heads.size()) continue;
        const simulation::SignalHead& head = signals->heads[h];
        const char* type = head.type ? head.type->display_name.c_str() : "?";
        // A state that is not finite becomes 0 before the cast, because converting it to int is
        // undefined. The clamp then keeps the aspect within 0 to 9.
        const float state = std::isfinite(head.state) ? head.state : 0.0f;
        const auto aspect = static_cast<formats::SignalAspect>(std::clamp(static_cast<int>(state), 0, 9));
        // A negative speed is treated as none: the line then shows just the head's type and
        // aspect.
        if (head.speed >= 0)
          ImGui::TextDisabled("%s", trf("%s: %s, %.0f km/h", type, formats::signal_aspect_name(aspect),
                                        core::kmh_of(double(head.speed)))
                                        .c_str());
        else
          ImGui::TextDisabled("%s: %s", type, formats::signal_aspect_name(aspect));  // nothing to translate
      }
      ImGui::EndTooltip();
      return;
    }
  }
  if (!(show_platforms || show_sidings) || scale <= 0.05) return;
  const StoppingPlace* found = nullptr;
  float best = 6;
  for (const StoppingPlace& place : stopping_places) {
    // Each kind follows its own switch, so hiding the sidings leaves the platforms readable.
    if (place.platform ? !show_platforms : !show_sidings) continue;
    for (std::size_t i = 0; i < place.x.size(); ++i) {
      const auto [ax, ay] = to_screen(place.x[i], place.z[i]);
      // A place with a single point is tested as a segment of no length, which measures to the
      // point itself. With more points the last has no successor, and the loop ends there.
      const std::size_t j = i + 1 < place.x.size() ? i + 1 : i;
      if (j == i && place.x.size() > 1) break;
      const auto [bx, by] = to_screen(place.x[j], place.z[j]);
      const float d = segment_distance(sx, sy, ax, ay, bx, by).first;
      if (d < best) best = d, found = &place;
    }
  }
  if (!found) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(found->label.empty() ? tr("(no name)") : found->label.c_str());
  const char* kind = found->platform ? "platform" : "siding";
  if (found->length > 0)
    ImGui::TextDisabled("%s",
                        trf(found->platform ? "platform, %.0f m" : "siding, %.0f m", found->length).c_str());
  else
    ImGui::TextDisabled("%s", tr(kind));
  ImGui::EndTooltip();
}

// Handles a frame in two halves: the input first, so the view, selection and placing are up to
// date, then the map in layers, where later ones cover earlier ones. Track lies at the bottom,
// with paths, junctions, signals, places and trains above it and the scale bar last.
void TrackControlPanel::draw_canvas(TrainView& trains, simulation::SignalSystem* signals) {
  const ImVec2 origin_px = ImGui::GetCursorScreenPos();
  ImVec2 size = ImGui::GetContentRegionAvail();
  // The room left can shrink to nothing, and ImGui does not accept an invisible button of zero
  // size.
  size.x = std::max(size.x, 50.0f);
  size.y = std::max(size.y, 50.0f);
  // Stored before any input is handled, because to_screen and pick read these fields.
  canvas_origin = {origin_px.x, origin_px.y};
  canvas_size = {size.x, size.y};
  // Takes the mouse for the canvas, so that a drag pans the map instead of moving the window. Both
  // buttons must be named, since the left alone is the default.
  ImGui::InvisibleButton("canvas", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const ImGuiIO& io = ImGui::GetIO();
  const float cx = origin_px.x + size.x / 2, cy = origin_px.y + size.y / 2;

  if (hovered && io.MouseWheel != 0) {
    const double old_scale = scale;
    // Each wheel notch is a factor of 1.25, held between 0.002 and 20 pixels per metre.
    scale = std::clamp(scale * std::pow(1.25, io.MouseWheel), 0.002, 20.0);
    // Moves the centre so the map point under the cursor stays there. With the cursor 100 pixels
    // right of the centre and the scale going from 1 to 1.25, the centre moves 100 - 80 = 20 m
    // east. The clamped scale is used, so at a limit nothing moves.
    centre_x = (io.MousePos.x - cx) / old_scale + centre_x - (io.MousePos.x - cx) / scale;
    centre_z = centre_z - (io.MousePos.y - cy) / old_scale + (io.MousePos.y - cy) / scale;
  }
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) right_drag_travel = 0;
  // A threshold of zero starts the pan at once; the distance test on release tells a click from a
  // drag.
  if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Right, 0.0f)) {
    centre_x -= io.MouseDelta.x / scale;
    // The sign is opposite to x because z grows up the screen: the map follows the cursor both
    // ways.
    centre_z += io.MouseDelta.y / scale;
    right_drag_travel += std::abs(io.MouseDelta.x) + std::abs(io.MouseDelta.y);
  }
  // The travel sums movement in every direction, so a drag that comes back to where it began still
  // does not open the menu.
  if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) && right_drag_travel < 4) {
    // The target is kept from the moment of the click, since the cursor moves on to the menu
    // afterwards.
    menu_target = pick(io.MousePos.x, io.MousePos.y, trains, signals);
    ImGui::OpenPopup("track_control_menu");
  }
  if (!placing.active && hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const Pick hit = pick(io.MousePos.x, io.MousePos.y, trains, signals);
    // A click on anything else leaves both selections as they are.
    if (hit.kind == PickKind::train) selected_train = hit.train;
    if (hit.kind == PickKind::signal) selected_signal = hit.signal;
  }
  if (placing.active) {
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
      // A press on a placed car starts a drag; elsewhere the result is -1 and the consist is moved
      // to track within 14 pixels, if there is any.
      placing.dragged_car = placed_car_at(io.MousePos.x, io.MousePos.y);
      if (placing.dragged_car < 0)
        if (const auto location = nearest_track_point(io.MousePos.x, io.MousePos.y, 14))
          move_placing(trains, *location);
    }
    if (placing.dragged_car >= 0) {
      // Tests the button alone, so a release outside the canvas ends the drag as well.
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        placing.dragged_car = -1;
      } else if ((io.MouseDelta.x != 0 || io.MouseDelta.y != 0) && !placing.car_segments.empty()) {
        const auto& seg =
            placing.car_segments[std::min<std::size_t>(placing.dragged_car, placing.car_segments.size() - 1)];
        const auto [fx, fz] = map_point(seg[0].tile_x, seg[0].tile_z, seg[0].x, seg[0].z);
        const auto [rx, rz] = map_point(seg[1].tile_x, seg[1].tile_z, seg[1].x, seg[1].z);
        // The car's direction on the screen, rear to front, with y turned over. The mouse movement
        // is projected on it and divided by the scale for metres: at scale 2 with the car pointing
        // right, a move of 10 right and 5 down pushes the consist 5 m forward.
        const double vx = (fx - rx) * scale, vy = -(fz - rz) * scale;
        const double len = std::hypot(vx, vy);
        // A car too short on the screen has no usable direction, and the division would fail.
        if (len > 1e-6) nudge_placing(trains, (io.MouseDelta.x * vx + io.MouseDelta.y * vy) / len / scale);
      }
    }
    // Keys work under the cursor or with the window focused, so the mouse may leave the canvas
    // while placing.
    if (hovered || window_focused) {
      // No key repeat here, or holding Space would turn the consist over and over. The arrows
      // below do repeat, by 1 m or, with Shift, 10 m.
      if (ImGui::IsKeyPressed(ImGuiKey_Space, false)) turn_placing(trains);
      if (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false))
        place_consist(trains);
      if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) drop_placing();
      const double step = io.KeyShift ? 10 : 1;
      if (ImGui::IsKeyPressed(ImGuiKey_RightArrow, true)) nudge_placing(trains, step);
      if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true)) nudge_placing(trains, -step);
    }
  }
  // No tooltip during a press or while the menu is open, where it would cover what is being done.
  if (hovered && !active && !ImGui::IsPopupOpen("track_control_menu"))
    draw_hover_tooltip(io.MousePos.x, io.MousePos.y, signals);

  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 far(origin_px.x + size.x, origin_px.y + size.y);
  list->AddRectFilled(origin_px, far, kBackground);
  // Everything up to PopClipRect is cut off at the canvas edge; passing true also keeps it within
  // the window's own clipping.
  list->PushClipRect(origin_px, far, true);
  // The visible part of the map in metres, against which the bounds of each trace are tested.
  const double half_w = size.x / (2 * scale), half_h = size.y / (2 * scale);
  const double vx0 = centre_x - half_w, vx1 = centre_x + half_w, vz0 = centre_z - half_h,
               vz1 = centre_z + half_h;
  // Used for things drawn at one point; the margin in pixels keeps those whose mark or text still
  // reaches in from outside.
  auto inside = [&](float x, float y, float margin) {
    return x >= origin_px.x - margin && x <= far.x + margin && y >= origin_px.y - margin &&
           y <= far.y + margin;
  };
  // One buffer shared by the layers below to save allocations. stroke draws whatever it holds, so
  // each user must clear it first.
  std::vector<ImVec2> points;
  for (const NodeTrace& trace : node_traces) {
    if (trace.max_x < vx0 || trace.min_x > vx1 || trace.max_z < vz0 || trace.min_z > vz1) continue;
    points.clear();
    for (std::size_t i = 0; i < trace.x.size(); ++i) {
      const auto [sx, sy] = to_screen(trace.x[i], trace.z[i]);
      points.emplace_back(sx, sy);
    }
    if (points.size() >= 2)
      list->AddPolyline(points.data(), static_cast<int>(points.size()), kTrack, 0, 2.0f);
  }

  auto screen_of = [&](const simulation::WorldPose& pose) {
    const auto [x, z] = map_point(pose.tile_x, pose.tile_z, pose.x, pose.z);
    const auto [sx, sy] = to_screen(x, z);
    return ImVec2(sx, sy);
  };
  auto stroke = [&](ImU32 colour, float thickness) {
    if (points.size() >= 2)
      list->AddPolyline(points.data(), static_cast<int>(points.size()), colour, 0, thickness);
  };

  simulation::Electrification* power = trains.electrification();
  if (show_electrification && power && power->mode == simulation::Electrification::sections) {
    const std::size_t nodes = network.node_count();
    // The two vectors are sized together, and when the network has more nodes than they cover,
    // both start again empty.
    if (cached_nodes.size() < nodes) {
      electrification_cache.assign(nodes, {});
      cached_nodes.assign(nodes, false);
    }
    for (const NodeTrace& trace : node_traces) {
      if (trace.max_x < vx0 || trace.min_x > vx1 || trace.max_z < vz0 || trace.min_z > vz1) continue;
      if (trace.node >= nodes) continue;
      // The sections of a node are asked for when it first comes into view and kept from then on,
      // so later frames only draw.
      if (!cached_nodes[trace.node]) {
        electrification_cache[trace.node] = power->sections_near(trace.node);
        cached_nodes[trace.node] = true;
      }
      for (const simulation::WireStretch& stretch : electrification_cache[trace.node]) {
        // Kind 0 has nothing to draw; other stretches are grey unless they are of kind 2 with a
        // known supply type.
        if (stretch.kind == 0) continue;
        ImU32 colour = kDeadWire;
        // The type's colour is packed as red, green and blue from the high byte down: 0xFF8000
        // becomes 255, 128, 0.
        if (stretch.kind == 2)
          if (const formats::ElectricSupplyType* type = power->section_supply_type(stretch.section))
            colour =
                IM_COL32((type->colour >> 16) & 0xFF, (type->colour >> 8) & 0xFF, type->colour & 0xFF, 255);
        points.clear();
        sample_node_stretch(trace.node, stretch.from, stretch.to, points);
        stroke(colour, 3.0f);
      }
    }
  }

  if (trains.traffic_control()) {
    const simulation::TrafficControl& traffic = *trains.traffic_control();
    for (const TrainSummary& summary : trains.train_summaries()) {
      if (summary.id != selected_train && !show_every_path) continue;
      const simulation::TracedPath* traced = traffic.runs(summary.id);
      const simulation::TrafficProgress* progress = traffic.progress(summary.id);
      // The progress may point past the last run, and then there is nothing ahead to draw.
      if (!traced || !progress || progress->run >= traced->runs.size()) continue;
      // Starts at the run the train is on; runs already finished are not drawn.
      for (std::size_t r = progress->run; r < traced->runs.size(); ++r) {
        const simulation::TrackRun& run = traced->runs[r];
        const double length = run.length();
        // The run's stretch from `from` to `to` (run distances), leg by leg.
        auto part = [&](double from, double to, ImU32 colour, float thickness) {
          for (const simulation::TrackLeg& leg : run.legs) {
            // The share of the stretch that falls on this leg. For a leg starting at 100 and 50
            // long, a stretch from 120 to 200 is cut to 120 to 150.
            const double a = std::max(from, leg.start), b = std::min(to, leg.start + leg.length());
            // Written this way round so that NaN is skipped along with legs outside the stretch.
            if (!(b >= a)) continue;
            // Run distance to node offset; a leg travelled backwards counts down. If the leg above
            // begins at offset 50 going backwards, 120 to 150 becomes 30 to 0.
            auto offset = [&](double d) {
              return leg.forward ? leg.from + (d - leg.start) : leg.from - (d - leg.start);
            };
            points.clear();
            sample_node_stretch(leg.node, offset(a), offset(b), points);
            stroke(colour, thickness);
          }
        };
        if (r == progress->run) {
          // The target is held between the train and the end of the run, so the reserved part and
          // the part ahead meet without a gap: at position 200 with target 500 in a run of 800
          // they are 200 to 500 and 500 to 800.
          const double reserved = std::clamp(progress->target, progress->position, length);
          part(progress->position, reserved, kPathReserved, 6.0f);
          part(reserved, length, kPathAhead, 4.0f);
        } else {
          part(0, length, kPathLater, 3.0f);
        }
        // All stops of the run are marked, including those the train has already passed on it.
        for (const simulation::RunStop& stop : run.stops) {
          const auto at = run.location_at(stop.distance);
          if (!at) continue;
          const auto pose = network.location_at(at->node, at->offset);
          if (!pose) continue;
          const ImVec2 p = screen_of(*pose);
          const char* letter = stop.kind == simulation::kPointWait       ? "W"
                               : stop.kind == simulation::kPointReversal ? "R"
                               : stop.kind == simulation::kPointEnd      ? "E"
                                                                         : "o";
          list->AddCircleFilled(p, 7, kPointDisc);
          list->AddText(ImVec2(p.x - 4, p.y - 7), kPointLetter, letter);
        }
      }
    }
  }

  if (editing_path) {
    if (const auto pose = network.location_at(edited_path.start.node, edited_path.start.offset)) {
      const ImVec2 p = screen_of(*pose);
      // Half a turn is added when the path sets out against the node's own direction, so the line
      // shows the way of travel.
      const float heading = pose->heading + (edited_path.start.forward ? 0.0f : std::numbers::pi_v<float>);
      const ImVec2 d = heading_direction(heading);
      list->AddLine(p, ImVec2(p.x + 12 * d.x, p.y + 12 * d.y), kEditedMark, 3.0f);
      list->AddCircleFilled(p, 6, kEditedMark);
      list->AddText(ImVec2(p.x + 6, p.y + 2), kEditedStart, "S");
    }
    for (const simulation::PathPoint& point : edited_path.points)
      if (const auto pose = network.location_at(point.node, point.offset))
        list->AddCircle(screen_of(*pose), 8, kEditedMark, 0, 2.0f);
  }

  for (std::uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* node = network.node(i);
    if (!node || node->kind != formats::kTrackJunctionNode) continue;
    const auto pose = network.node_position(i);
    if (!pose) continue;
    const ImVec2 p = screen_of(*pose);
    if (!inside(p.x, p.y, 20)) continue;
    const simulation::JunctionState* state = network.junction(i);
    ImU32 colour = kJunctionFree;
    // Occupied goes before reserved: a junction with a train on it stays red even when others have
    // asked for it.
    if (state && state->occupied)
      colour = kJunctionOccupied;
    else if (state && !state->requests.empty())
      colour = kJunctionReserved;
    // Branch n is found at pin n + 1, so the sum is checked against the pin count before it is
    // used as an index.
    if (scale > 0.4 && state && state->branch + 1 < node->pins.size()) {
      const formats::TrackPin& pin = node->pins[state->branch + 1];
      const simulation::NetworkNode* leg = network.node(pin.node);
      if (leg && leg->kind == formats::kTrackVectorNode) {
        // At most 25 m of the leg that is set, always drawn outwards from the junction. A pin at
        // end 1 starts from offset 0, others from the far end: a leg of 100 m then runs from 100
        // to 75.
        const double stub = std::min(25.0, leg->length);
        points.clear();
        if (pin.end == 1)
          sample_node_stretch(pin.node, 0, stub, points);
        else
          sample_node_stretch(pin.node, leg->length, leg->length - stub, points);
        stroke(kJunctionBranch, 4.0f);
      }
    }
    list->AddCircleFilled(p, scale > 0.4 ? 4.0f : 2.5f, colour);
    if (show_junction_numbers && scale > 0.4)
      list->AddText(ImVec2(p.x + 5, p.y - 14), kJunctionNumber, std::to_string(i).c_str());
  }

  if (signals && show_signals && scale > 0.15 && !signals->signals.empty()) {
    for (std::uint32_t i = 0; i < signals->signals.size(); ++i) {
      const simulation::SignalObject& object = signals->signals[i];
      const auto [x, z] =
          map_point(object.placement.tile_x, object.placement.tile_z, object.placement.x, object.placement.z);
      const auto [px, py] = to_screen(x, z);
      if (!inside(px, py, 20)) continue;
      const int aspect = signal_aspect_of(*signals, object);
      // Aspects from 6 up are clear, 2 to 5 caution and anything lower stop, which takes in the -1
      // of a signal with no usable head.
      const ImU32 colour = aspect >= 6 ? kSignalClear : aspect >= 2 ? kSignalCaution : kSignalStop;
      const ImVec2 marker(px, py);
      std::optional<simulation::WorldPose> first_pose;
      for (const std::uint32_t h : object.heads) {
        if (h >= signals->heads.size() || !signals->heads[h].located) continue;
        const simulation::SignalHead& head = signals->heads[h];
        const auto pose = network.location_at(head.node, head.offset);
        if (!pose) continue;
        // The first head found on the track gives the name its place and direction.
        if (!first_pose) first_pose = pose;
        const ImVec2 at = screen_of(*pose);
        // A head that protects the way against the node faces the other way.
        const ImVec2 d = heading_direction(pose->heading + (head.forward ? 0.0f : std::numbers::pi_v<float>));
        // The tick grows with the zoom between 4 and 10 pixels: 8 at scale 2.
        const float tick = std::clamp(static_cast<float>(4 * scale), 4.0f, 10.0f);
        list->AddLine(marker, at, kSignalLine, 1.5f);
        list->AddLine(at, ImVec2(at.x + tick * d.x, at.y + tick * d.y), colour, 2.0f);
        list->AddCircleFilled(at, 2, kHeadDot);
      }
      // The square comes after the lines from the heads, so it covers their ends.
      list->AddRectFilled(ImVec2(px - 3.5f, py - 3.5f), ImVec2(px + 3.5f, py + 3.5f), colour);
      list->AddRect(ImVec2(px - 3.5f, py - 3.5f), ImVec2(px + 3.5f, py + 3.5f),
                    selected_signal == i ? kWhite : kBlack);
      // The text follows the zoom up to 16 pixels and is dropped below 7, so names appear from
      // scale 2.8. The name is the last thing drawn for a signal, so continue skips nothing else.
      const float font_size = std::min(16.0f, static_cast<float>(2.5 * scale));
      if (!show_signal_names || !signal_name || font_size < 7) continue;
      const std::string name = signal_name(i);
      if (name.empty()) continue;
      if (first_pose) {
        const ImVec2 at = screen_of(*first_pose);
        const ImVec2 d = heading_direction(first_pose->heading);
        // Passing the marker as the reference puts the name on the marker's side of the track.
        const float reference[2] = {marker.x, marker.y};
        draw_rotated_label(at.x, at.y, d.x, d.y, kSignalName, name.c_str(), font_size, 0.35f * font_size,
                           reference, false);
      } else {
        // Without a located head there is no track direction, so the name is written level beside
        // the marker.
        list->AddText(ImVec2(px + 5, py - 15), kSignalName, name.c_str());
      }
    }
  }

  for (const StoppingPlace& place : stopping_places) {
    if (place.platform ? !show_platforms : !show_sidings) continue;
    points.clear();
    for (std::size_t i = 0; i < place.x.size(); ++i) {
      const auto [sx, sy] = to_screen(place.x[i], place.z[i]);
      points.emplace_back(sx, sy);
    }
    const ImU32 colour = place.platform ? kPlatform : kSiding;
    // A line needs two points, so a place with just one gets a dot.
    if (points.size() == 1)
      list->AddCircleFilled(points[0], 1.2f, colour);
    else
      list->AddPolyline(points.data(), static_cast<int>(points.size()), colour, 0, 2.0f);
    const float font_size = std::min(18.0f, static_cast<float>(3.5 * scale));
    if (!place.label.empty() && font_size >= 7) {
      const std::size_t n = points.size();
      // The label takes its direction from the points around the middle one: of 5 points, 1 and 3
      // about point 2. With a single point both are the same, and the zero direction leaves the
      // label level.
      const std::size_t a = n <= 2 ? 0 : n / 2 - 1, b = std::min(n - 1, n / 2 + 1);
      draw_rotated_label(points[n / 2].x, points[n / 2].y, points[b].x - points[a].x,
                         points[b].y - points[a].y, place.platform ? kPlatformLabel : kSidingLabel,
                         place.label.c_str(), font_size, 3, nullptr, true);
    }
  }

  if (show_stations) {
    const float half = std::min(size.x, size.y) / 2;
    // Grows as the map is zoomed out; past 3500 no station name is drawn at all.
    const double k = half / scale / 64;
    if (k < 3500) {
      // The large font may be missing; the current one is then drawn at 1.3 times its size.
      ImFont* large = large_font();
      ImFont* font = large ? large : ImGui::GetFont();
      const float font_size = large ? large->FontSize : ImGui::GetFontSize() * 1.3f;
      for (const StationLabel& label : station_labels) {
        // Stations with a higher count keep their names further out. With half at 320 pixels and
        // scale 0.01, k is 500, so a count of 1 (limit 300) is hidden and 2 (limit 600) is shown.
        if (!(k < label.count * 300.0)) continue;
        auto [sx, sy] = to_screen(label.mean_x, label.mean_z);
        sx += 0.03f * half;
        sy -= 0.03f * half;
        if (!inside(sx, sy, 20)) continue;
        list->AddText(font, font_size, ImVec2(sx, sy - font_size), kBlack, label.name.c_str());
      }
    }
  }

  if (actions.route_left) {
    // The server's number: a distance that is not finite or not positive draws nothing, and the
    // walk never runs past the whole network's length (a looped track would go round for ever).
    double network_length = 0;
    for (const simulation::NetworkNode& node : network.nodes())
      if (node.kind == formats::kTrackVectorNode && std::isfinite(node.length)) network_length += node.length;
    for (const TrainSummary& summary : trains.train_summaries()) {
      const auto left = actions.route_left(summary.id);
      if (!left || !std::isfinite(left->first) || !(left->first > 0)) continue;
      const simulation::Train* train = trains.train_by_id(summary.id);
      if (!train || !(train->front() && train->rear())) continue;
      // The walker is a copy, so moving it leaves the train alone. When the second value is set
      // the way leads out of the rear, and the walker is turned round to leave the train behind.
      simulation::TrackTraveller walker = left->second ? *train->rear() : *train->front();
      if (left->second) walker.forward = !walker.forward;
      const double distance = std::min<double>(left->first, network_length);
      // Six pixels to a step, but no less than 2 m: 60 m at scale 0.1, 2 m at scale 10. Zoomed
      // out, a long way then needs few moves.
      const double step = std::max(6.0 / scale, 2.0);
      points.clear();
      points.push_back(screen_of(walker.pose()));
      for (double covered = 0; covered < distance;) {
        const double part = std::min(step, distance - covered);
        const simulation::MoveResult moved = walker.move(part, simulation::JunctionMode::plain, 0);
        // No movement means the track has ended; without this stop covered would not grow and the
        // loop would never finish.
        if (!(moved.moved > 0)) break;
        covered += moved.moved;
        points.push_back(screen_of(walker.pose()));
      }
      if (points.size() >= 2)
        list->AddPolyline(points.data(), static_cast<int>(points.size()), kWayLeft, 0, 5.0f);
    }
  }

  std::vector<std::array<simulation::WorldPose, 2>> poses;
  // The cars are 3.2 m wide on the map, kept between 4 and 14 pixels so they can be seen when
  // zoomed out.
  const float width = std::clamp(static_cast<float>(3.2 * scale), 4.0f, 14.0f);
  for (const TrainSummary& summary : trains.train_summaries()) {
    const simulation::Train* train = trains.train_by_id(summary.id);
    if (!train || !(train->front() && train->rear())) continue;
    train->car_poses(poses);
    if (poses.empty()) continue;
    // A marked train takes the derailed colour whatever its role; the cap keeps the role inside
    // the three colours.
    const ImU32 colour = summary.marked ? kDerailed : kTrainColours[std::min<std::uint8_t>(summary.role, 2)];
    for (const auto& car : poses) {
      const ImVec2 a = screen_of(car[0]), b = screen_of(car[1]);
      if (summary.id == selected_train) list->AddLine(a, b, kWhite, width + 4);
      list->AddLine(a, b, colour, width);
    }
    const ImVec2 first = screen_of(poses[0][0]);
    // The size of the speed without its sign, so a train running backwards does not show a
    // negative number.
    const std::string text =
        trf("%s %.0f km/h", summary.name.c_str(), core::kmh_of(double(std::abs(summary.speed))));
    list->AddText(ImVec2(first.x + 6, first.y - 16), kBlack, text.c_str());
  }

  if (placing.active && !placing.car_segments.empty()) {
    const float w = std::clamp(static_cast<float>(3.2 * scale), 5.0f, 14.0f);
    // Either trouble turns the outline and the label red; the cars keep their own colours.
    const bool problem = !placing.fits || !placing.runs_into.empty();
    const ImU32 outline = problem ? kOutlineProblem : kOutlineFine;
    for (std::size_t i = 0; i < placing.car_segments.size(); ++i) {
      ImVec2 a = screen_of(placing.car_segments[i][0]), b = screen_of(placing.car_segments[i][1]);
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      // Each end is drawn in by 1.5 pixels so that gaps show between the cars; cars of 8 pixels or
      // less are left whole.
      if (len > 8) {
        const float ux = (b.x - a.x) / len * 1.5f, uy = (b.y - a.y) / len * 1.5f;
        a = ImVec2(a.x + ux, a.y + uy);
        b = ImVec2(b.x - ux, b.y - uy);
      }
      // The list of engines may be shorter than that of the cars, so the index is checked first.
      const bool engine = i < placing.outline.engines.size() && placing.outline.engines[i];
      list->AddLine(a, b, outline, w + 3);
      // The first car keeps its own colour even when it is an engine, to show which end leads.
      list->AddLine(a, b, i == 0 ? kCarFirst : engine ? kCarEngine : kCarOther, w);
    }
    const ImVec2 front = screen_of(placing.car_segments[0][0]), rear = screen_of(placing.car_segments[0][1]);
    const float dl = std::hypot(front.x - rear.x, front.y - rear.y);
    // The arrow needs a direction from the first car; with both its ends on one spot the division
    // would fail, so it is left out.
    if (dl >= 0.001f) {
      const ImVec2 d((front.x - rear.x) / dl, (front.y - rear.y) / dl);
      const ImVec2 base(front.x + 3 * d.x, front.y + 3 * d.y);
      // The arrow grows with the drawn width, from 12 pixels up to 22.4 at w = 14.
      const float l = std::max(12.0f, 1.6f * w);
      const ImVec2 tip(base.x + l * d.x, base.y + l * d.y);
      const ImVec2 c1(base.x - 0.55f * l * d.y, base.y + 0.55f * l * d.x);
      const ImVec2 c2(base.x + 0.55f * l * d.y, base.y - 0.55f * l * d.x);
      list->AddTriangleFilled(tip, c1, c2, kCarFirst);
      list->AddTriangle(tip, c1, c2, outline, 1.5f);
    }
    // Only one note is shown, and not fitting goes before running into a train.
    const char* note = !placing.fits                ? tr(" - does not fit")
                       : !placing.runs_into.empty() ? tr(" - runs into a train")
                                                    : "";
    const std::string text = trf("%s: %zu cars, %.0f m%s", placing.outline.name.c_str(),
                                 placing.outline.car_lengths.size(), placing.outline.total_length, note);
    list->AddText(ImVec2(front.x + 10, front.y + 8), problem ? kLabelProblem : kBlack, text.c_str());
  }

  {
    // The camera is held relative to the scene's origin, so the two are added before the change to
    // map coordinates.
    const auto [mx, mz] = map_point(scene_origin.tile_x, scene_origin.tile_z,
                                    scene_origin.x + camera_position[0], scene_origin.z + camera_position[2]);
    const auto [px, py] = to_screen(mx, mz);
    if (inside(px, py, 20)) {
      const ImVec2 p(px, py);
      const float fx = camera_forward[0], fy = -camera_forward[2];
      const float fl = std::hypot(fx, fy);
      // A camera looking straight down has no heading on the map, so only the figure is drawn.
      if (fl > 0.001f) {
        // The angle is measured with y upwards, which is why the sines below are subtracted.
        // Facing north, fx is 0 and fy is -1, the angle is a quarter turn and the cone opens up
        // the screen. The 0.55 radians to each side make about 63 degrees in all.
        const float angle = std::atan2(-fy, fx);  // screen y grows downwards
        const ImVec2 a(p.x + 46 * std::cos(angle - 0.55f), p.y - 46 * std::sin(angle - 0.55f));
        const ImVec2 b(p.x + 46 * std::cos(angle + 0.55f), p.y - 46 * std::sin(angle + 0.55f));
        list->AddTriangleFilled(p, a, b, kConeFill);
        list->AddLine(p, a, kConeEdge, 1.5f);
        list->AddLine(p, b, kConeEdge, 1.5f);
      }
      // White shapes first and slightly smaller coloured ones on top, which leaves a white rim
      // that stands out against the track.
      list->AddRectFilled(ImVec2(p.x - 5.5f, p.y - 4.5f), ImVec2(p.x + 5.5f, p.y + 7), kWhite, 4);
      list->AddRectFilled(ImVec2(p.x - 4, p.y - 3), ImVec2(p.x + 4, p.y + 5.5f), kFigure, 3);
      list->AddCircleFilled(ImVec2(p.x, p.y - 9), 5, kWhite);
      list->AddCircleFilled(ImVec2(p.x, p.y - 9), 3.6f, kFigure);
    }
  }

  {
    // The bar is drawn at its true length for the scale: at 0.5 pixels per metre it stands for 1
    // km and is 500 pixels long.
    const double q = scale_bar_metres(scale);
    const ImVec2 a(origin_px.x + 12, far.y - 14);
    list->AddLine(a, ImVec2(a.x + static_cast<float>(scale * q), a.y), kBlack, 2);
    const std::string text = q >= 1000 ? trf("%.0f km", q / 1000) : trf("%.0f m", q);
    list->AddText(ImVec2(a.x, a.y - 16), kBlack, text.c_str());
  }
  list->PopClipRect();
  // Called every frame, since ImGui closes a popup that is not submitted, and after the clip is
  // lifted, so the canvas edge does not apply to it.
  draw_menu(trains, signals);
}

}  // namespace tarvelo::viewer
