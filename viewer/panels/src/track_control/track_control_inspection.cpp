// The signal window and the electrification section of the side panel.

#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

#include <algorithm>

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
  simulation::Electrification* power = trains.electrification.get();
  if (!power) return;
  ImGui::PushTextWrapPos(0.0f);
  const auto& types = power->data.electrotype.supply_types;
  switch (power->mode) {
    case simulation::Electrification::sections:
      break;
    case simulation::Electrification::one_supply: {
      const formats::ElectricSupplyType none;
      const formats::ElectricSupplyType& first = types.empty() ? none : types.front();
      ImGui::TextUnformatted(trf("No .electrodb: %s everywhere (%.0f V, %.0f Hz).", first.name.c_str(),
                                 double(first.voltage), double(first.frequency))
                                 .c_str());
      break;
    }
    case simulation::Electrification::engine_supply_only:
      ImGui::TextUnformatted(
          tr("No .electrotype: every electric engine gets the middle of its first WorksOnLineVoltages, as "
             "RTS."));
      break;
    default:
      ImGui::TextUnformatted(tr("The route is not electrified: electric engines have no voltage."));
  }
  if (power->mode != simulation::Electrification::sections) {
    ImGui::PopTextWrapPos();
    return;
  }
  for (const formats::ElectricSupplyType& type : types) {
    const ImVec4 colour(((type.colour >> 16) & 0xFF) / 255.0f, ((type.colour >> 8) & 0xFF) / 255.0f,
                        (type.colour & 0xFF) / 255.0f, 1.0f);
    ImGui::ColorButton((std::to_string(type.id) + "##supply").c_str(), colour, ImGuiColorEditFlags_NoTooltip,
                       ImVec2(14, 14));
    ImGui::SameLine();
    const std::string line =
        type.frequency > 0 ? trf("%s: %.1f kV AC %.0f Hz, drop %.0f V/km", type.name.c_str(),
                                 type.voltage / 1000.0, double(type.frequency), double(type.voltage_drop))
                           : trf("%s: %.2f kV DC, drop %.0f V/km", type.name.c_str(), type.voltage / 1000.0,
                                 double(type.voltage_drop));
    ImGui::TextUnformatted(line.c_str());
  }
  ImGui::TextDisabled("%s", tr("Grey: wire without voltage (a dead or neutral stretch)."));
  panel_check(tr("A section with several sources feeds what the engine works on"), &power->engine_supply);
  ImGui::SameLine();
  ImGui::TextDisabled("%s", tr("(RTS in an activity)"));
  const auto& sections = power->data.electrodb.sections;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const formats::ElectricSection& section = sections[i];
    if (section.sources.size() < 2) continue;
    ImGui::TextUnformatted(section.name.c_str());
    const std::int32_t current = power->section_source(static_cast<std::int32_t>(i));
    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo((std::to_string(i) + "##source").c_str(),
                          source_label(i, current, trains).c_str())) {
      for (std::int32_t choice = -1; choice < static_cast<std::int32_t>(section.sources.size()); ++choice) {
        if (ImGui::Selectable(source_label(i, choice, trains).c_str(), choice == current))
          power->set_section_feed(static_cast<std::int32_t>(i), choice);
      }
      ImGui::EndCombo();
    }
  }
  const auto& loads = power->substation_list();
  if (!loads.empty()) {
    ImGui::SeparatorText(tr("Substation load"));
    for (const auto& [key, load] : loads) {
      const formats::ElectricSubstation* station = power->find_substation(load.substation);
      const std::string name = station ? station->name : "#" + std::to_string(load.substation);
      if (station && station->power > 0) {
        ImGui::TextUnformatted(trf("%s, phase %u: %.2f MW of %.1f MW", name.c_str(), load.phase,
                                   load.power / 1e6, double(station->power))
                                   .c_str());
        // A load over the capacity shows a full bar, not one that runs past its end.
        const float share = static_cast<float>(std::clamp(load.power / (station->power * 1e6), 0.0, 1.0));
        ImGui::ProgressBar(share, ImVec2(-1, 0));
      } else {
        ImGui::TextUnformatted(
            trf("%s, phase %u: %.2f MW", name.c_str(), load.phase, load.power / 1e6).c_str());
      }
    }
  }
  ImGui::PopTextWrapPos();
}

std::string TrackControlPanel::source_label(std::size_t section, std::int32_t choice,
                                            TrainView& trains) const {
  if (choice < 0) return tr("by the sources' Active flags");
  const simulation::Electrification* power = trains.electrification.get();
  if (!power || section >= power->data.electrodb.sections.size()) return "?";
  const auto& sources = power->data.electrodb.sections[section].sources;
  if (static_cast<std::size_t>(choice) >= sources.size()) return "?";
  const std::uint32_t id = sources[static_cast<std::size_t>(choice)].substation;
  if (const formats::ElectricSubstation* station = power->find_substation(id))
    return station->name + trf(" (%.1f kV)", station->voltage / 1000.0);
  return "#" + std::to_string(id);
}

}  // namespace tarvelo::viewer
