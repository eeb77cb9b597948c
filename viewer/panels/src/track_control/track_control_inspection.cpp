// The signal window and the electrification section of the side panel.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {

namespace {

// Draws two ImGui views straight from live simulation objects, keeping no copy between frames.
// Buttons, the checkbox and the source lists write back at once, releasing signal overrides or
// changing how a section is fed. The signal window follows the index in signal_window, which is
// cleared when it goes stale or the user closes the window. The electrification view depends on
// the supply mode, and source_label names both the current feed and the choices in each list.
const char* signal_function_name(const formats::SignalType* type) {
  if (!type) return "?";
  // Switching on the integer value lets function types beyond the four named ones fall through to
  // INFO instead of needing a case each.
  switch (static_cast<int>(type->fn_type)) {
    case 0:
      return "?";
    case 1:
      return "NORMAL";
    case 2:
      return "SHUNTING";
    case 3:
      return "DISTANCE";
    case 4:
      return "REPEATER";
    default:
      return "INFO";
  }
}

}  // namespace

// NaN and infinity are tested before the cast, because converting them to int is undefined; they
// read as NORMAL. The clamp's upper bound must match the last entry of names.
const char* signal_mode_name(float mode) {
  static const char* names[] = {"NORMAL", "SHUNT", "FAILED", "EXCL"};
  // Truncated, then clamped: 7.9 is EXCL, -0.5 is NORMAL.
  const int index = std::isfinite(mode) ? std::clamp(static_cast<int>(mode), 0, 3) : 0;
  return names[index];
}

void TrackControlPanel::draw_signal_info(simulation::SignalSystem* signals) {
  // The stored index is checked on each call, so a signal list that is gone or has become shorter
  // closes the window instead of being read out of range.
  if (!signal_window || !signals || *signal_window >= signals->signals.size()) {
    signal_window.reset();
    return;
  }
  const std::uint32_t index = *signal_window;
  const simulation::SignalObject& object = signals->signals[index];
  // The naming callback may be unset or return nothing; the title then shows the index.
  const std::string name = signal_name ? signal_name(index) : std::string();
  // ImGui takes the window's identity from the text after ###, so size and position survive a
  // change of signal.
  const std::string title =
      trf("Signal %s###signal_info", name.empty() ? std::to_string(index).c_str() : name.c_str());
  ImGui::SetNextWindowSize(ImVec2(560, 420), ImGuiCond_FirstUseEver);
  bool keep = true;
  if (ImGui::Begin(title.c_str(), &keep)) {
    const auto& place = object.placement;
    ImGui::TextWrapped(
        "%s", trf("Object %u, UiD %u, shape %s", index, place.uid, place.file_name.string().c_str()).c_str());
    ImGui::TextUnformatted(
        trf("Tile %d %d, x %.1f, z %.1f", place.tile_x, place.tile_z, place.x, place.z).c_str());
    if (panel_button(tr("Teleport to the signal"))) {
      const auto [x, z] = map_point(place.tile_x, place.tile_z, place.x, place.z);
      // Without a pose the height is the route origin's and the camera keeps its direction.
      teleport_to(x, z, std::nullopt);
    }
    ImGui::SameLine();
    bool forced = false;
    // One overridden head is enough to enable the button, which then releases each head of the
    // signal.
    for (const std::uint32_t head : object.heads) forced = forced || signals->forced_state(head);
    ImGui::BeginDisabled(!forced);
    if (panel_button(tr("Clear the overrides")))
      for (const std::uint32_t head : object.heads) signals->release_signal(head);
    // Closes BeginDisabled whether or not the button was enabled; the two calls must stay
    // balanced.
    ImGui::EndDisabled();
    for (const std::uint32_t h : object.heads) {
      // Heads are referred to by index into the shared list, so an index past its end is skipped.
      if (h >= signals->heads.size()) continue;
      const simulation::SignalHead& head = signals->heads[h];
      ImGui::SeparatorText(trf("Head %u: %s (%s)", h, head.type ? head.type->display_name.c_str() : "?",
                               signal_function_name(head.type))
                               .c_str());
      // Stays "dark" for a negative draw state, a head without a type, or a state the type doesn't
      // list. The match truncates the float, so 2.0 finds the state with index 2.
      std::string lights = tr("dark");
      if (head.type && head.draw_state >= 0)
        for (const formats::SignalDrawState& state : head.type->draw_states)
          if (state.index == static_cast<std::int32_t>(head.draw_state)) lights = state.name;
      // A negative speed stands for no limit, while zero is a real limit and shows as 0 km/h.
      const std::string limit =
          head.speed >= 0 ? trf("%.0f km/h", core::kmh_of(double(head.speed))) : std::string(tr("no limit"));
      ImGui::TextWrapped(
          "%s", trf("Aspect %s, lights %s (%.0f), speed limit %s",
                    formats::signal_aspect_name(static_cast<formats::SignalAspect>(head.aspect_index())),
                    lights.c_str(), double(head.draw_state), limit.c_str())
                    .c_str());
      ImGui::TextWrapped(
          "%s", trf("Enabled %.0f, mode %s, block_state %d, route_set %d", double(head.enabled),
                    signal_mode_name(head.mode), signals->block_state(h, 0), signals->route_set(h, 0))
                    .c_str());
      if (head.located)
        ImGui::TextWrapped(
            "%s", trf("Track item %u: node %u at %.1f m, protects the way %s", head.track_item, head.node,
                      head.offset, head.forward ? tr("along the node") : tr("against the node"))
                      .c_str());
      else
        ImGui::TextWrapped("%s", trf("Track item %u: not on the network", head.track_item).c_str());
      for (const simulation::JunctionLink& link : head.junction_links)
        ImGui::BulletText("%s", trf("linked junction %u, branch %u", link.junction, link.branch).c_str());
      // Mode and aspect can be overridden separately; the part left alone is shown as decided by
      // the script.
      if (const simulation::SignalOverride* o = signals->forced_state(h)) {
        const std::string mode = o->has_mode ? signal_mode_name(o->mode) : tr("by the script");
        const std::string aspect =
            o->has_aspect ? formats::signal_aspect_name(static_cast<formats::SignalAspect>(o->aspect))
                          : tr("by the script");
        ImGui::TextColored(ImVec4(0.95f, 0.6f, 0.1f, 1), "%s",
                           trf("Override: mode %s, aspect %s", mode.c_str(), aspect.c_str()).c_str());
      }
    }
  }
  // ImGui needs End after Begin even when Begin returned false for a collapsed window, so it sits
  // outside the if.
  ImGui::End();
  if (!keep) signal_window.reset();
}

void TrackControlPanel::draw_electrification(TrainView& trains) {
  ImGui::SeparatorText(tr("Electrification"));
  simulation::Electrification* power = trains.electrification();
  if (!power) return;
  // Position 0 wraps at the window's edge. Each return after this point needs its own
  // PopTextWrapPos.
  ImGui::PushTextWrapPos(0.0f);
  const auto& types = power->data.electrotype.supply_types;
  switch (power->mode) {
    case simulation::Electrification::sections:
      break;
    case simulation::Electrification::one_supply: {
      // Stands in when the supply list is empty, so the reference below has something to bind to.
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
  // The other modes have no sections to choose from, so they end after their one line of text.
  if (power->mode != simulation::Electrification::sections) {
    ImGui::PopTextWrapPos();
    return;
  }
  for (const formats::ElectricSupplyType& type : types) {
    // Unpacks red, green and blue from the high to the low byte into 0..1: 0xFF8000 gives 1.0, 0.5
    // and 0.0.
    const ImVec4 colour(static_cast<float>((type.colour >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((type.colour >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(type.colour & 0xFF) / 255.0f, 1.0f);
    ImGui::ColorButton((std::to_string(type.id) + "##supply").c_str(), colour, ImGuiColorEditFlags_NoTooltip,
                       ImVec2(14, 14));
    ImGui::SameLine();
    // A frequency of zero marks direct current: 3000 V reads "3.00 kV DC", while 25000 V at 50 Hz
    // reads "25.0 kV AC 50 Hz".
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
    // With fewer than two sources there is nothing to choose between, so the section gets no list.
    if (section.sources.size() < 2) continue;
    ImGui::TextUnformatted(section.name.c_str());
    const std::int32_t current = power->section_source(static_cast<std::int32_t>(i));
    ImGui::SetNextItemWidth(-1);
    // The section's index makes the hidden ImGui id, so sections with the same name keep separate
    // lists. Unlike End, EndCombo may be called only when BeginCombo returned true.
    if (ImGui::BeginCombo((std::to_string(i) + "##source").c_str(),
                          source_label(i, current, trains).c_str())) {
      // Starts at -1, the entry that leaves the choice to the Active flags. The size is cast to
      // signed because -1 compared with an unsigned size would end the loop at once.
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
      // Without a known positive capacity there is no share to show, and the division below would
      // have no valid divisor.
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

// Negative choices are answered first, which makes the later cast to an unsigned index valid. A
// section or source out of range gives "?" rather than a read past the list.
std::string TrackControlPanel::source_label(std::size_t section, std::int32_t choice,
                                            TrainView& trains) const {
  if (choice < 0) return tr("by the sources' Active flags");
  const simulation::Electrification* power = trains.electrification();
  if (!power || section >= power->data.electrodb.sections.size()) return "?";
  const auto& sources = power->data.electrodb.sections[section].sources;
  if (static_cast<std::size_t>(choice) >= sources.size()) return "?";
  // A source stores its substation's id, not a position in a list, so it has to be looked up. If
  // nothing is found, the bare id is shown, such as "#12".
  const std::uint32_t id = sources[static_cast<std::size_t>(choice)].substation;
  if (const formats::ElectricSubstation* station = power->find_substation(id))
    return station->name + trf(" (%.1f kV)", station->voltage / 1000.0);
  return "#" + std::to_string(id);
}

}  // namespace tarvelo::viewer
