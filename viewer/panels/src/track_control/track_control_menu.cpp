// The map's context menu: what can be done to the thing that was right-clicked. In a network
// game the entries that change the shared world ask the server, and local-only ones are left out.

#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tarvelo::viewer {
namespace {

std::string shown(const std::string& label) {
  const auto hashes = label.find("##");
  return hashes == std::string::npos ? label : label.substr(0, hashes);
}

// A name that would leave the user paths folder, or is no file name at all.
bool unsafe_file_name(const std::string& name) {
  if (name == "." || name == "..") return true;
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F;
  });
}

}  // namespace

void TrackControlPanel::menu_grey(const std::string& text) {
  if (!script) {
    ImGui::TextDisabled("%s", text.c_str());
  } else if (script->listing) {
    script->lines.push_back(std::string(2 * script->path.size(), ' ') + "grey " + text);
  }
}

bool TrackControlPanel::menu_item(const std::string& label, const char* shortcut, std::optional<bool> ticked,
                                  bool enabled) {
  if (!script) return ImGui::MenuItem(label.c_str(), shortcut, ticked.value_or(false), enabled);
  if (script->listing) {
    script->lines.push_back(std::string(2 * script->path.size(), ' ') + "item " + shown(label) +
                            (ticked.value_or(false) ? " [ticked]" : "") + (enabled ? "" : " [off]"));
    return false;
  }
  std::vector<std::string> here = script->path;
  here.push_back(shown(label));
  if (script->pressed || here != script->choose) return false;
  if (!enabled) {
    script->disabled = true;
    return false;
  }
  script->pressed = true;
  return true;
}

bool TrackControlPanel::menu_begin(const std::string& label, bool enabled) {
  if (!script) return ImGui::BeginMenu(label.c_str(), enabled);
  if (script->listing) {
    script->lines.push_back(std::string(2 * script->path.size(), ' ') + "sub " + shown(label) +
                            (enabled ? "" : " [off]"));
  } else {
    std::vector<std::string> here = script->path;
    here.push_back(shown(label));
    const bool leads =
        here.size() < script->choose.size() && std::equal(here.begin(), here.end(), script->choose.begin());
    if (!leads) return false;
    if (!enabled) {
      script->disabled = true;
      return false;
    }
  }
  if (!enabled) return false;
  script->path.push_back(shown(label));
  return true;
}

void TrackControlPanel::menu_end() {
  if (!script)
    ImGui::EndMenu();
  else
    script->path.pop_back();
}

void TrackControlPanel::menu_input(const std::string& label, bool) {
  if (script && script->listing)
    script->lines.push_back(std::string(2 * script->path.size(), ' ') + "input " + shown(label));
}

void TrackControlPanel::menu_combo(const std::string& label, const char* const* items, int count,
                                   int* value) {
  if (!script) {
    ImGui::SetNextItemWidth(150);
    ImGui::Combo(label.c_str(), value, items, count);
    return;
  }
  // The script sees a combo as a submenu of its choices, the current one ticked.
  if (!menu_begin(label, true)) return;
  for (int i = 0; i < count; ++i)
    if (menu_item(items[i], nullptr, *value == i, true)) *value = i;
  menu_end();
}

bool TrackControlPanel::menu_button(const std::string& label) {
  if (!script) return ImGui::Button(label.c_str());
  return menu_item(label, nullptr, std::nullopt, true);
}

bool TrackControlPanel::menu_check(const std::string& label, bool* value) {
  if (!script) return ImGui::Checkbox(label.c_str(), value);
  if (script->listing) {
    script->lines.push_back(std::string(2 * script->path.size(), ' ') + "check " + shown(label) +
                            (*value ? " [ticked]" : ""));
    return false;
  }
  std::vector<std::string> here = script->path;
  here.push_back(shown(label));
  if (script->pressed || here != script->choose) return false;
  script->pressed = true;
  *value = !*value;
  return true;
}

bool TrackControlPanel::panel_button(const char* label) {
  const bool clicked = ImGui::Button(label);
  if (script && !script->pressed && script->click == shown(label)) {
    if (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) {
      script->disabled = true;
      return false;
    }
    script->pressed = true;
    return true;
  }
  return clicked;
}

bool TrackControlPanel::panel_check(const char* label, bool* value) {
  const bool changed = ImGui::Checkbox(label, value);
  if (script && !script->pressed && script->click == shown(label)) {
    script->pressed = true;
    *value = !*value;
    return true;
  }
  return changed;
}

void TrackControlPanel::draw_menu(TrainView& trains, simulation::SignalSystem* signals) {
  if (script) {
    draw_menu_entries(trains, signals);
    return;
  }
  if (!ImGui::BeginPopup("track_control_menu")) return;
  draw_menu_entries(trains, signals);
  ImGui::EndPopup();
}

void TrackControlPanel::draw_menu_entries(TrainView& trains, simulation::SignalSystem* signals) {
  const bool net = network_game();
  const Pick& target = menu_target;
  switch (target.kind) {
    case PickKind::none:
      menu_grey(tr("Nothing here"));
      if (menu_item(tr("Teleport here"), nullptr, std::nullopt, true))
        teleport_to(target.map_x, target.map_z, std::nullopt);
      break;
    case PickKind::train: {
      const std::vector<TrainSummary> summaries = trains.train_summaries();
      const auto found = std::find_if(summaries.begin(), summaries.end(),
                                      [&](const TrainSummary& s) { return s.id == target.train; });
      if (found == summaries.end()) break;
      const TrainSummary summary = *found;
      selected_train = summary.id;
      menu_grey(trf("%s (%s, %zu cars)", summary.name.c_str(), train_role_text(summary.role),
                    static_cast<std::size_t>(summary.cars)));
      if (menu_item(tr("Jump to train"), nullptr, std::nullopt, true)) trains.jump_to_train(summary.id);
      if (net) {
        const bool routed = actions.route_left && actions.route_left(summary.id).has_value();
        if (actions.cancel_route && menu_item(tr("Cancel the route"), nullptr, std::nullopt, routed)) {
          actions.cancel_route(summary.id);
          status = tr("route cancelled");
        }
        if (actions.route_train && !routed)
          menu_grey(tr("a route: pick the train, then right-click the track"));
        if (actions.remove_train && menu_item(tr("Remove train"), nullptr, std::nullopt, true)) {
          actions.remove_train(summary.id);
          status = tr("asked the server to remove it");
        }
        menu_grey(tr("a driver and a route: in the console's window"));
        break;
      }
      const char* roles[] = {"Drive it (keyboard)", "Test driver follows its path", "Standing"};
      for (std::uint8_t role = 0; role < 3; ++role)
        if (menu_item(tr(roles[role]), nullptr, summary.role == role, true))
          status = trains.set_train_role(summary.id, role);
      if (!script) ImGui::Separator();
      const bool has_path = trains.traffic_control() && trains.traffic_control()->path(summary.id);
      if (editing_path) {
        if (menu_item(tr("Stop editing the path"), nullptr, std::nullopt, true)) editing_path = false;
      } else if (menu_item(has_path ? tr("Edit path") : tr("Create path"), nullptr, std::nullopt, true)) {
        edit_path(trains, summary.id);
      }
      if (menu_item(tr("Cancel path"), nullptr, std::nullopt, has_path)) {
        trains.cancel_path(summary.id);
        editing_path = false;
      }
      if (menu_begin(tr("Load path"), true)) {
        for (const formats::TrackPath& path : trains.route_paths()) {
          const std::string label =
              path.display_name.empty() ? path.name : path.name + ": " + path.display_name;
          if (menu_item(label, nullptr, std::nullopt, true)) {
            const std::string error = trains.send_train_on_path(summary.id, path);
            status = error.empty() ? trf("path %s set", path.name.c_str()) : error;
            editing_path = false;
          }
        }
        menu_end();
      }
      if (menu_begin(tr("Save path as"), has_path)) {
        menu_input(tr("name"),
                   !script && ImGui::InputText(tr("name"), name_buffer.data(), name_buffer.size()));
        if (menu_button(tr("Save"))) {
          const std::string name = name_buffer.data();
          if (unsafe_file_name(name)) {
            status = tr("the path's name is a file name, without slashes");
          } else {
            const std::string error = trains.save_path(summary.id, name);
            status = error.empty() ? trf("saved to %s", trains.user_paths_folder().string().c_str()) : error;
          }
          if (!script) ImGui::CloseCurrentPopup();
        }
        menu_end();
      }
      if (summary.cars > 1 && menu_begin(tr("Uncouple cars"), true)) {
        for (std::size_t k = 2; k <= summary.cars; ++k) {
          if (menu_item(trf("before car %zu", k), nullptr, std::nullopt, true)) {
            const std::string error = trains.uncouple(summary.id, k - 1);
            status = error.empty() ? tr("uncoupled") : error;
          }
        }
        menu_end();
      }
      if (signals && menu_begin(tr("Signals for this train"), true)) {
        draw_train_signal_choice(*signals, summary.id);
        menu_end();
      }
      if (menu_item(tr("Remove train"), nullptr, std::nullopt, true))
        status = trains.remove_train(summary.id);
      break;
    }
    case PickKind::junction: {
      const simulation::NetworkNode* node = network.node(target.junction);
      const simulation::JunctionState* state = network.junction(target.junction);
      if (!node || !state) break;
      const std::uint32_t branches = node->branch_count();
      menu_grey(trf("Junction %u: branch %u of %zu%s", target.junction, state->branch,
                    static_cast<std::size_t>(branches), state->occupied ? tr(", occupied") : ""));
      if (!state->requests.empty()) {
        const std::vector<TrainSummary> summaries = trains.train_summaries();
        for (const simulation::JunctionRequest& request : state->requests) {
          const auto named = std::find_if(summaries.begin(), summaries.end(),
                                          [&](const TrainSummary& s) { return s.id == request.holder; });
          const std::string who = named != summaries.end()
                                      ? named->name
                                      : trf("train %llu", static_cast<unsigned long long>(request.holder));
          menu_grey(trf("  reserved for %s, branch %u%s", who.c_str(), request.branch,
                        trains.train_by_id(request.holder) ? "" : tr(" (gone)")));
        }
      }
      if (menu_item(tr("Teleport here"), nullptr, std::nullopt, true))
        if (const auto pose = network.node_position(target.junction)) {
          const auto [x, z] = map_point(pose->tile_x, pose->tile_z, pose->x, pose->z);
          teleport_to(x, z, pose);
        }
      if (menu_item(tr("Throw"), nullptr, std::nullopt, true)) {
        const std::uint32_t next = (state->branch + 1) % std::max<std::uint32_t>(branches, 1);
        if (net) {
          actions.throw_junction(target.junction, next);
          status = trf("junction %u: asked the server", target.junction);
        } else if (network.set_junction(target.junction, next, 0)) {
          status = trf("junction %u thrown", target.junction);
        } else {
          status = tr("refused: the junction is occupied or held by a path");
        }
      }
      const simulation::TracedPath* traced = editing_path && selected_train != 0 && trains.traffic_control()
                                                 ? trains.traffic_control()->runs(selected_train)
                                                 : nullptr;
      if (traced) {
        int pass_count = 0;
        for (const simulation::TrackRun& run : traced->runs)
          for (const simulation::RunPass& pass : run.passes) {
            // Only a facing junction offers the train a choice of branch.
            if (pass.node != target.junction || !pass.facing) continue;
            ++pass_count;
            if (menu_item(trf("Switch junction on the path (pass %d)", pass_count), nullptr, std::nullopt,
                          true) &&
                pass.point < edited_path.points.size()) {
              simulation::PathPoint& point = edited_path.points[pass.point];
              point.branches[target.junction] = (pass.branch + 1) % std::max<std::uint32_t>(branches, 1);
              point.junctions_to_pass.clear();
              apply_path(trains);
            }
          }
      }
      break;
    }
    case PickKind::signal:
      selected_signal = target.signal;
      menu_grey(trf("Signal object %u", target.signal));
      if (menu_item(tr("Signal info"), nullptr, std::nullopt, true)) signal_window = target.signal;
      if (signals && menu_item(tr("Run all heads every step"), nullptr, std::nullopt, true))
        signals->run_all = true;
      if (signals && target.signal < signals->signals.size()) draw_signal_overrides(*signals, target.signal);
      break;
    case PickKind::track: {
      const simulation::TrackLocation& at = target.location;
      menu_grey(trf("Track node %u, %.0f m", at.node, at.offset));
      if (placing.active && menu_item(tr("Move the consist being placed here"), nullptr, std::nullopt, true))
        move_placing(trains, at);
      if (actions.route_train && selected_train != 0 &&
          menu_item(tr("Route for the selected train to here"), nullptr, std::nullopt, true)) {
        actions.route_train(selected_train, at);
        status = tr("route sent to the server");
      }
      if (menu_item(tr("Teleport here"), nullptr, std::nullopt, true))
        if (const auto pose = network.location_at(at.node, at.offset)) {
          const auto [x, z] = map_point(pose->tile_x, pose->tile_z, pose->x, pose->z);
          teleport_to(x, z, pose);
        }
      if (!editing_path && selected_train != 0 &&
          menu_item(tr("Path for the selected train to here"), nullptr, std::nullopt, true)) {
        edit_path(trains, selected_train);
        edited_path.points.clear();
        add_path_point(trains, simulation::kPointEnd);
      }
      if (editing_path) {
        if (menu_item(tr("Place start point here"), nullptr, std::nullopt, true)) {
          edited_path.start.node = at.node;
          edited_path.start.offset = at.offset;
          apply_path(trains);
        }
        if (menu_item(tr("Place a point to pass"), nullptr, std::nullopt, true))
          add_path_point(trains, simulation::kPointOrdinary);
        if (menu_begin(tr("Place waiting point"), true)) {
          menu_input(tr("seconds"),
                     !script && ImGui::InputFloat(tr("seconds"), &wait_seconds, 10, 60, "%.0f"));
          if (menu_button(tr("Place"))) {
            add_path_point(trains, simulation::kPointWait);
            if (!script) ImGui::CloseCurrentPopup();
          }
          menu_end();
        }
        if (menu_item(tr("Place reverse point"), nullptr, std::nullopt, true))
          add_path_point(trains, simulation::kPointReversal);
        if (menu_item(tr("Place end point"), nullptr, std::nullopt, true))
          add_path_point(trains, simulation::kPointEnd);
      }
      if (!(net && !actions.place_consist) && menu_begin(tr("Put a consist here"), true)) {
        menu_input(tr("filter"),
                   !script && ImGui::InputText(tr("filter"), filter_buffer.data(), filter_buffer.size()));
        std::string filter = filter_buffer.data();
        for (char& c : filter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::vector<std::string>& list = trains.consist_list();
        auto file_of = [](const std::string& path) {
          const auto slash = path.rfind('/');
          return slash == std::string::npos ? path : path.substr(slash + 1);
        };
        if (script || ImGui::BeginListBox("##consists", ImVec2(320, 200))) {
          int shown = 0;
          for (std::size_t i = 0; i < list.size() && shown < 300; ++i) {
            const std::string file = file_of(list[i]);
            std::string lower = file;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!filter.empty() && lower.find(filter) == std::string::npos) continue;
            ++shown;
            auto same = [&](std::size_t j) { return j < list.size() && file_of(list[j]) == file; };
            std::string label = file;
            if ((i > 0 && same(i - 1)) || same(i + 1))
              label += "  (" + list[i].substr(0, list[i].rfind('/')) + ")";
            label += "##" + std::to_string(i);
            const bool row =
                script ? menu_item(label, nullptr, std::nullopt, true)
                       : ImGui::Selectable(label.c_str(), chosen_consist == static_cast<std::int32_t>(i));
            if (row) {
              chosen_consist = static_cast<std::int32_t>(i);
              start_placing(trains, list[i], at);
              if (!script) ImGui::CloseCurrentPopup();
            }
          }
          if (!script) ImGui::EndListBox();
        }
        menu_check(tr("as traffic (AI)"), &as_traffic);
        draw_new_train_options();
        if (menu_button(tr("Browse..."))) {
          std::error_code ec;
          const std::filesystem::path remembered = read_path_setting("consist_folder");
          const std::filesystem::path folder =
              !remembered.empty() && std::filesystem::is_directory(remembered, ec)
                  ? remembered
                  : trains.consist_dialog_folder();
          if (open_consist_dialog) {
            if (const std::optional<std::string> chosen = open_consist_dialog(folder.string())) {
              take_browsed_consist(trains, *chosen, at);
              if (!script) ImGui::CloseCurrentPopup();
            }
          } else {
            consist_browse = FileDialogRequest{folder, tr("Consists (*.con)"), "*.con", false};
            consist_browse_at = at;
            if (!script) ImGui::CloseCurrentPopup();
          }
        }
        if (!script) ImGui::SameLine();
        menu_grey(tr("a .con from anywhere (the folder is remembered)"));
        menu_end();
      }
      break;
    }
    case PickKind::path_start:
      if (menu_item(tr("Change start direction"), nullptr, std::nullopt, true)) {
        edited_path.start.forward = !edited_path.start.forward;
        apply_path(trains);
      }
      break;
    case PickKind::path_point:
      if (target.point < edited_path.points.size()) {
        simulation::PathPoint& point = edited_path.points[target.point];
        if (point.kind == simulation::kPointWait) {
          const bool changed = !script && ImGui::InputFloat(tr("wait, s"), &point.wait, 10, 60, "%.0f");
          menu_input(tr("wait, s"), changed);
          if (changed) apply_path(trains);
        }
        if (menu_item(tr("Remove point"), nullptr, std::nullopt, true)) {
          edited_path.points.erase(edited_path.points.begin() + static_cast<std::ptrdiff_t>(target.point));
          apply_path(trains);
        }
      }
      break;
    case PickKind::placed_consist:
      menu_grey(trf("%s, %zu cars", placing.outline.name.c_str(), placing.outline.car_lengths.size()));
      if (menu_item(tr("Put it here"), "Enter", std::nullopt, placing.fits)) place_consist(trains);
      if (menu_item(tr("Turn around"), "Space", std::nullopt, true)) turn_placing(trains);
      menu_check(tr("As traffic (AI)"), &as_traffic);
      if (menu_item(tr("Drop it"), "Esc", std::nullopt, true)) drop_placing();
      break;
  }
}

void TrackControlPanel::draw_train_signal_choice(simulation::SignalSystem& signals, std::uint64_t train) {
  simulation::TrainSignalChoice choice = signals.train_choice(train);
  bool changed = false;
  menu_grey(tr("Mode its signals get"));
  // Each tick is read after the earlier entries took effect, so a click shows at once.
  if (menu_item(tr("as the signals are"), nullptr, !choice.has_mode, true))
    choice.has_mode = false, changed = true;
  if (menu_item(tr("shunting (SHUNT)"), nullptr, choice.has_mode && choice.mode == 1, true))
    choice.mode = 1, choice.has_mode = true, changed = true;
  if (menu_item(tr("train (NORMAL)"), nullptr, choice.has_mode && choice.mode == 0, true))
    choice.mode = 0, choice.has_mode = true, changed = true;
  if (!script) ImGui::Separator();
  changed = menu_check(tr("obeys shunting signals"), &choice.obeys_shunting) || changed;
  changed = menu_check(tr("obeys distance signals"), &choice.obeys_distance) || changed;
  changed = menu_check(tr("obeys info signals"), &choice.obeys_info) || changed;
  if (changed) signals.set_train_choice(train, choice);
}

void TrackControlPanel::draw_signal_overrides(simulation::SignalSystem& signals, std::uint32_t object) {
  const bool net = network_game();
  if (net && !actions.set_signal) return;
  if (!script) ImGui::Separator();
  for (const std::uint32_t h : signals.signals[object].heads) {
    if (h >= signals.heads.size()) continue;
    const simulation::SignalHead& head = signals.heads[h];
    const std::string type = head.type ? head.type->display_name : "?";
    if (net) {
      if (!menu_begin(trf("Aspect of %s##server%u", type.c_str(), h), true)) continue;
      if (menu_item(tr("by the script"), nullptr, std::nullopt, true))
        actions.set_signal(head.track_item, std::nullopt);
      if (head.type)
        for (std::size_t i = 0; i < head.type->aspects.size(); ++i) {
          const auto& entry = head.type->aspects[i];
          // Aspect and draw state names are the signal configuration's own, not translated.
          const std::string label = std::string(formats::signal_aspect_name(entry.aspect)) + " (" +
                                    entry.draw_state_name + ")##serveraspect" + std::to_string(i);
          if (menu_item(label, nullptr, std::nullopt, true))
            actions.set_signal(head.track_item, entry.aspect);
        }
      menu_end();
      continue;
    }
    const simulation::SignalOverride* present = signals.forced_state(h);
    if (!menu_begin(trf("Override %s%s##%u", type.c_str(), present ? tr(" (on)") : "", h), true)) continue;
    simulation::SignalOverride edit = present ? *present : simulation::SignalOverride{};
    bool changed = false;
    menu_grey(tr("Mode"));
    if (menu_item(tr("by the script and the train"), nullptr, !edit.has_mode, true))
      edit.has_mode = false, changed = true;
    const char* modes[] = {"NORMAL", "SHUNT", "FAILED (dark)", "EXCL (left out)"};
    for (std::uint8_t m = 0; m < 4; ++m)
      if (menu_item(tr(modes[m]), nullptr, edit.has_mode && edit.mode == m, true))
        edit.mode = m, edit.has_mode = true, changed = true;
    if (!script) ImGui::Separator();
    menu_grey(tr("Aspect"));
    if (menu_item(tr("by the script"), nullptr, !edit.has_aspect, true)) {
      edit.has_aspect = false;
      edit.has_draw_state = edit.has_speed = false;
      changed = true;
    }
    if (head.type)
      for (std::size_t i = 0; i < head.type->aspects.size(); ++i) {
        const auto& entry = head.type->aspects[i];
        const bool ticked = edit.has_aspect && edit.aspect == static_cast<std::uint8_t>(entry.aspect);
        const std::string label = std::string(formats::signal_aspect_name(entry.aspect)) + " (" +
                                  entry.draw_state_name + ")##aspect" + std::to_string(i);
        if (menu_item(label, nullptr, ticked, true)) {
          edit.aspect = static_cast<std::uint8_t>(entry.aspect);
          edit.has_aspect = true;
          edit.draw_state = -2;  // the signal system takes the forced aspect's draw state
          edit.has_draw_state = true;
          changed = true;
        }
      }
    if (!script) ImGui::Separator();
    if (menu_item(tr("Clear the override"), nullptr, std::nullopt, present != nullptr)) {
      signals.release_signal(h);
      status = tr("override cleared");
    } else if (changed) {
      if (!edit.has_mode && !edit.has_aspect) {
        signals.release_signal(h);
        status = tr("override cleared");
      } else {
        signals.force_state(h, edit);
        status = tr("override set");
      }
    }
    menu_end();
  }
}

void TrackControlPanel::take_browsed_consist(TrainView& trains, const std::string& path,
                                             const simulation::TrackLocation& at) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  while (parent.has_relative_path() && parent.filename().empty()) parent = parent.parent_path();
  save_path_setting("consist_folder", parent);
  start_placing(trains, path, at);
}

void TrackControlPanel::draw_consist_chooser(TrainView& trains) {
  if (!consist_browse) return;
  const FileDialogAnswer answer = open_file_dialog(consist_chooser, *consist_browse);
  if (!answer.done) return;
  consist_browse.reset();
  if (answer.path) take_browsed_consist(trains, answer.path->string(), consist_browse_at);
}

}  // namespace tarvelo::viewer
