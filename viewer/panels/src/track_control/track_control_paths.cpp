// The new-train form and path editing: a copy of the selected train's path, changed point by
// point from the context menu and handed to the train after every change.

#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

namespace tarvelo::viewer {

void TrackControlPanel::draw_new_train_options() {
  const char* types[] = {tr("by its cars"), tr("passenger"), tr("freight"), tr("other")};
  menu_combo(tr("Train type##spawn"), types, 4, &train_type);
  if (!script) ImGui::SameLine();
  menu_grey(train_type == 0 ? tr("(for the speed posts: freight without passenger cars, else passenger)")
                            : tr("(for the speed posts, as the dispatcher's train form)"));
  const char* states[] = {tr("running"), tr("on, standing"), tr("cold")};
  menu_combo(tr("State##spawn"), states, 3, &start_state);
  if (!script) ImGui::SameLine();
  const char* notes[] = {
      "(ready to go, as before)", "(standing ready: its DLLs start on, the air charged)",
      "(everything off: no air in the pipe, reservoirs and main reservoirs, pantographs down)"};
  menu_grey(tr(notes[std::clamp(start_state, 0, 2)]));
}

void TrackControlPanel::edit_path(TrainView& trains, std::uint64_t train) {
  selected_train = train;
  editing_path = true;
  const formats::TrackPath* held = trains.traffic_control() ? trains.traffic_control()->path(train) : nullptr;
  if (held) {
    const simulation::RoutePath resolved = simulation::resolve_path(network, *held);
    if (resolved.valid) {
      edited_path = resolved;
      return;
    }
  }
  edited_path = simulation::RoutePath{};
  edited_path.name = "path";
  if (const simulation::Train* found = trains.train_by_id(train)) {
    if (const auto rear = found->rear(); rear && found->front())
      edited_path.start = {rear->node, rear->offset, rear->forward};
  }
  status = tr("editing: right-click the track to place waiting, reverse and end points");
}

void TrackControlPanel::add_path_point(TrainView& trains, std::uint8_t kind) {
  simulation::PathPoint point;
  point.kind = kind;
  point.node = menu_target.location.node;
  point.offset = menu_target.location.offset;
  point.wait = kind == simulation::kPointWait ? wait_seconds : 0.0f;
  auto& points = edited_path.points;
  const bool ends = !points.empty() && points.back().kind == simulation::kPointEnd;
  if (kind == simulation::kPointEnd && ends)
    points.back() = point;
  else if (kind != simulation::kPointEnd && ends)
    points.insert(points.end() - 1, point);
  else
    points.push_back(point);
  apply_path(trains);
}

void TrackControlPanel::apply_path(TrainView& trains) {
  if (selected_train == 0) return;
  const std::string error = trains.set_train_path(selected_train, edited_path);
  if (!error.empty()) {
    status = std::string(tr("path: ")) + error;
    return;
  }
  const simulation::TracedPath* runs =
      trains.traffic_control() ? trains.traffic_control()->runs(selected_train) : nullptr;
  status = std::string(tr("path set: ")) + std::to_string(runs ? runs->runs.size() : 0) + tr(" leg(s)");
}

}  // namespace tarvelo::viewer
