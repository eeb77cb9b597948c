// The signal window and the electrification section of the side panel.

#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

namespace tarvelo::viewer {

void TrackControlPanel::draw_signal_info(simulation::SignalSystem* signals) {
  // The window's contents come with the signal system's reading; without one it closes.
  if (!signal_window || !signals) {
    signal_window.reset();
    return;
  }
}

void TrackControlPanel::draw_electrification(TrainView& trains) {
  ImGui::SeparatorText(tr("Electrification"));
  const simulation::Electrification* power = trains.electrification.get();
  if (!power) return;
  const float wrap = ImGui::GetContentRegionAvail().x;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  switch (power->mode) {
    case 0:
      break;
    case 2:
      ImGui::TextUnformatted(
          tr("No .electrotype: every electric engine gets the middle of its first WorksOnLineVoltages, as "
             "RTS."));
      break;
    case 3:
      ImGui::TextUnformatted(tr("The route is not electrified: electric engines have no voltage."));
      break;
    default:
      ImGui::TextUnformatted(trf("No .electrodb: %s everywhere (%.0f V, %.0f Hz).", "?", 0.0, 0.0).c_str());
  }
  ImGui::PopTextWrapPos();
}

std::string TrackControlPanel::source_label(std::size_t section, std::int32_t choice,
                                            TrainView& trains) const {
  (void)section;
  (void)trains;
  if (choice < 0) return tr("by the sources' Active flags");
  return "#" + std::to_string(choice);
}

}  // namespace tarvelo::viewer
