// The limits window (the kilometre post, the limit in force, the limits and the signal ahead) and
// the stations window (the platforms and sidings ahead).
#include <imgui.h>

#include <algorithm>

#include "core/train_model.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/windows/window_text.h"
#include "windows/train_windows.h"

namespace tarvelo::viewer {
namespace {

constexpr double kLimitReach = 3000.0;
// The list looks farther than the next-limit search above, but stops at kLimitsShown entries.
constexpr double kLimitsAhead = 10000.0;
constexpr std::size_t kLimitsShown = 6;
constexpr std::size_t kStationsShown = 12;

void text(const std::string& line) { ImGui::TextUnformatted(line.c_str()); }

// A display without a size gives 0 instead of a division by zero. Ten pixels of 2000 are 0.005, so
// a default place of one minus that is 0.995.
float display_fraction(float pixels, float size) { return size > 0 ? pixels / size : 0.0f; }

}  // namespace

void TrainWindows::draw_limits_window(TrainModel& model, ViewUnit& unit) {
  const ImGuiIO& io = ImGui::GetIO();
  // The place is that of the window's anchor, here its right edge, so the default leaves ten
  // pixels free on the right however wide the text makes the window.
  if (!begin_saved_window("##limits", hud_limits_, 1.0f - display_fraction(10, io.DisplaySize.x),
                          display_fraction(60, io.DisplaySize.y))) {
    end_saved_window();
    return;
  }
  const simulation::Train& train = *unit.train;
  const auto category = static_cast<simulation::TrainCategory>(model.limit_category(unit));
  std::optional<double> ordinate;
  simulation::SpeedLimit limit;
  std::vector<std::pair<float, double>> ahead;
  // A model without speed limits leaves all three at their initial values: no kilometre, no list
  // and a limit in force of 0.
  if (model.speed_limits) {
    ordinate = model.speed_limits->ordinate(train);
    limit = model.speed_limits->evaluate(train, category, kLimitReach);
    ahead = model.speed_limits->limits_ahead(train, category, kLimitsAhead, kLimitsShown);
  }
  text(kilometre_post_line(ordinate));
  const double in_force = model.speed_limits ? model.speed_limits->in_force(limit, 0.0f) : 0.0;
  text(window_format("Limit %.0f km/h", {core::kmh_of(double(in_force))}));
  ImGui::Separator();
  // The empty list is tested first so that no table is begun for it; EndTable may be called only
  // when BeginTable returned true.
  if (!ahead.empty() && ImGui::BeginTable("##limits_ahead", 2)) {
    for (const auto& [speed, distance] : ahead) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      text(window_format("%4.0f km/h", {core::kmh_of(double(speed))}));
      ImGui::TableNextColumn();
      text(distance_text(distance, "%.2f km", "%.0f m"));
    }
    ImGui::EndTable();
  }
  // Both the signal system and the next signal may be absent; the separator is drawn inside the
  // tests so that it does not stand alone.
  if (model.route.signals()) {
    const simulation::NextSignal next = model.route.signals()->train_state(train);
    if (next.valid) {
      ImGui::Separator();
      // The comma and the unit belong to this piece, so the whole of it drops out when the signal
      // gives no speed: "in 350 m, 40 km/h" becomes "in 350 m".
      const std::string speed =
          next.speed > 0 ? ", " + window_format("%.0f", {core::kmh_of(double(next.speed))}) + " km/h"
                         : std::string();
      text(window_format("Signal %s in %.0f m%s",
                         {formats::signal_aspect_name(static_cast<formats::SignalAspect>(next.aspect)),
                          next.distance, speed}));
    }
  }
  end_saved_window();
}

void TrainWindows::draw_stations_window(TrainModel& model, ViewUnit& unit) {
  const ImGuiIO& io = ImGui::GetIO();
  // Shares the right margin of the limits window but starts at 0.45 of the display's height, below
  // that window's default place.
  if (!begin_saved_window("##stations", hud_stations_, 1.0f - display_fraction(10, io.DisplaySize.x),
                          0.45f)) {
    end_saved_window();
    return;
  }
  text(tr("Stations ahead"));
  ImGui::Separator();
  const std::vector<PlaceAhead> places = model.stations_ahead(unit);
  if (places.empty()) {
    text(tr("none within 40 km"));
  } else if (ImGui::BeginTable("##stations_ahead", 2)) {
    // Shows the first twelve places in the order stations_ahead returned them; the rest are left
    // out without a note.
    for (std::size_t i = 0; i < std::min(places.size(), kStationsShown); ++i) {
      // A name starting with '%' is drawn in yellow through TextColored, which takes a format. It
      // goes in as the argument of "%s", since used as the format itself its '%' would be read as
      // a conversion.
      const PlaceAhead& place = places[i];
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // A station's name is content: shown as it is.
      if (place.name.starts_with('%'))
        ImGui::TextColored(ImVec4(0.95f, 0.78f, 0.10f, 1.0f), "%s", place.name.c_str());
      else
        text(place.name);
      ImGui::TableNextColumn();
      text(distance_text(place.distance, "in %.2f km", "in %.0f m"));
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  // ImGui edits this local copy, and the setting is written back just on the frame the box is
  // clicked.
  bool marks = model.settings.service_marks();
  if (ImGui::Checkbox(tr("marks (%n ...)"), &marks)) model.settings.set_service_marks(marks);
  end_saved_window();
}

}  // namespace tarvelo::viewer
