// The trains window: the player's network trains, the locomotive DLLs' cab keys, the path, the
// consist and the situations; then the train's settings and its state now (beside this file).
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/panels/flow_layout.h"
#include "tarvelo/viewer/shell/panels/wrapped_checkbox.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/text/file_name_safe.h"
#include "tarvelo/viewer/train/text/list_text.h"
#include "tarvelo/viewer/train/windows/window_text.h"
#include "windows/train_windows.h"

namespace tarvelo::viewer {
namespace {

// Wrapped at the panel's edge: the panel is narrower than the longest lines.
void text(const std::string& line) { ImGui::TextWrapped("%s", line.c_str()); }
void disabled(const char* line) { wrapped_text(line, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled)); }

// A choice of a list, kept within it.
std::int32_t clamped(std::int32_t index, std::size_t size) {
  // The empty list needs its own answer, since std::clamp with an upper bound of -1 below 0 is
  // undefined. Otherwise index 7 in a list of 3 becomes 2.
  return size == 0 ? 0 : std::clamp(index, 0, static_cast<std::int32_t>(size) - 1);
}

}  // namespace

// Puts the sections together from top to bottom. The choices of path, consist and situation are
// left out during a network game, and the message line shows whatever those sections or other code
// last posted.
void TrainModel::draw_trains_window() {
  draw_network_trains();
  draw_cab_section();
  if (dlls.running()) {
    // On foot the keys always go to the cab: the box shows ticked and cannot be changed then.
    const bool forced = dlls.set()->engineer_active;
    // The box works on a local value: ticked while forced, without touching the stored choice,
    // which shows again once the engineer is no longer on foot.
    bool keys = dlls.set()->keys_enabled || forced;
    ImGui::BeginDisabled(forced);
    if (wrapped_checkbox(tr("Cab keys of the locomotive DLL (on foot always on)"), &keys) && !forced)
      dlls.set_keys_enabled(keys);
    ImGui::EndDisabled();
  } else if (!dlls.problem().empty()) {
    ImGui::TextWrapped("%s %s", tr("Locomotive DLLs do not run:"), dlls.problem().c_str());
  }
  if (!network_game.on()) windows.draw_route_choices(*this);
  if (!windows.message().empty()) text(windows.message());
  // The empty list is tested before player_unit() is used. A remote train is not the player's own,
  // so its settings are not offered.
  const bool own_train = !units.empty() && player_unit().train && !player_unit().remote;
  if (own_train && player_unit().train->network()) draw_train_settings();
  draw_train_now();
}

void TrainModel::draw_network_trains() {
  if (network_game.own_trains().empty()) return;
  text(tr("Your trains (network): on foot, Enter at a cab door takes one"));
  for (std::size_t i = 0; i < units.size(); ++i) {
    Unit& unit = units[i];
    if (!unit.train || !network_game.owns(unit.train->id())) continue;
    const std::uint64_t id = unit.train->id();
    // ImGui takes an int, so the upper half of the id is folded into the lower: 0x100000002
    // becomes 3. The "Drive" buttons share one label and would clash without an id per row.
    ImGui::PushID(static_cast<int>(id ^ (id >> 32)));
    ImGui::BulletText("%s", unit.name.c_str());
    ImGui::SameLine();
    if (i == 0 && unit.role == kRoleDriven) {
      ImGui::TextDisabled("(%s)", tr("driven"));
    } else if (ImGui::SmallButton(tr("Drive"))) {
      // An empty text means the train was taken; otherwise it is the reason, shown as the message.
      if (std::string error = take_train(id, kAnyCar, false); !error.empty())
        windows.show_message(tr(error.c_str()));
    }
    ImGui::PopID();
  }
}

void TrainWindows::draw_route_choices(TrainModel& model) {
  // Paths.
  const std::vector<formats::TrackPath>& paths = model.paths.route();
  if (paths.empty()) {
    disabled(tr("The route has no paths (PATHS/*.pat)."));
  } else {
    // The index comes from fit_start, while the list below marks the row equal to start_index. The
    // list of paths is known not to be empty here.
    const std::string preview = trains_window_item_label(paths[model.paths.fit_start()]);
    if (ImGui::BeginCombo(tr("Path"), preview.c_str())) {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string label = trains_window_item_label(paths[i]);
        if (ImGui::Selectable(label.c_str(), static_cast<std::int32_t>(i) == model.paths.start_index()))
          model.paths.choose_start(i);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    // The button just raises a flag; the move is made by whoever calls take_path_start_ask, not in
    // the middle of drawing.
    if (!model.units.empty() && model.player_unit().train && ImGui::Button(tr("Put on the path start")))
      ask_path_start();
  }

  // Consists.
  if (ImGui::TreeNode(tr("Consist"))) {
    const std::vector<std::string>& files = model.consist_list();
    ImGui::InputText(tr("Filter"), consist_filter_.data(), consist_filter_.size());
    // The filter shortens the list, but each item keeps its index in `files`. The selection stores
    // that index, so it still means the same consist after the filter is edited.
    const std::vector<ConsistItem> items = consist_items(files, consist_filter_.data());
    if (ImGui::BeginListBox("##consists", ImVec2(-1.0f, 160.0f))) {
      for (const ConsistItem& item : items) {
        ImGui::PushID(static_cast<int>(item.index));
        if (ImGui::Selectable(item.text.c_str(), static_cast<std::int32_t>(item.index) == selected_consist_))
          selected_consist_ = static_cast<std::int32_t>(item.index);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", files[item.index].c_str());
        ImGui::PopID();
      }
      ImGui::EndListBox();
    }
    // The order here is that of the box and differs from the stored values, where 0 is cold, 1 is
    // on and any other is running. The two conversion calls below translate there and back, so a
    // new entry must be added to them as well.
    const char* states[] = {tr("running"), tr("cold"), tr("on, standing")};
    int state = start_state_item(consist_start_state_);
    ImGui::SetNextItemWidth(160.0f);
    if (ImGui::Combo(tr("Start state##consist"), &state, states, 3))
      consist_start_state_ = start_state_of_item(state);
    flowing_text(tr("(at the next load)"), ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The selection may be -1 or lie past the end of a list that became shorter. The button is
    // then not drawn at all, and the index below is within range.
    if (selected_consist_ >= 0 && static_cast<std::size_t>(selected_consist_) < files.size() &&
        ImGui::Button(tr("Load on the path"))) {
      // Loading is requested, not done here, and the start state is handed over along with it.
      model.requests.ask_consist(files[static_cast<std::size_t>(selected_consist_)]);
      model.player_start.choose_mode(consist_start_state_);
    }
    ImGui::TreePop();
  }

  // Situations.
  if (ImGui::TreeNode(tr("Situations"))) {
    ImGui::SetNextItemWidth(220.0f);
    // The buffer has a fixed size and ImGui keeps a terminating zero in it, so of its 64 bytes at
    // most 63 are the name.
    ImGui::InputTextWithHint("##situation_name", tr("name"), situation_name_.data(), situation_name_.size());
    ImGui::SameLine();
    if (ImGui::Button(tr("Save the trains"))) show_message(save_typed_situation(model));
    const std::vector<std::string> names = model.list_situations();
    if (names.empty()) {
      disabled(tr("No saved situations on this route yet."));
    } else {
      // Must come before names is indexed below: after the last of five situations is deleted,
      // index 4 becomes 3. The empty list has already taken the other branch.
      selected_situation_ = clamped(selected_situation_, names.size());
      if (ImGui::BeginListBox("##situations", ImVec2(-1.0f, 110.0f))) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          if (ImGui::Selectable(names[i].c_str(), static_cast<std::int32_t>(i) == selected_situation_))
            selected_situation_ = static_cast<std::int32_t>(i);
          ImGui::PopID();
        }
        ImGui::EndListBox();
      }
      const std::string& name = names[static_cast<std::size_t>(selected_situation_)];
      const std::filesystem::path file =
          model.situations_folder() / std::filesystem::path(name).replace_extension(".situation");
      // Putting the trains back is again a request for later, whereas Delete acts at once and its
      // result becomes the message.
      if (ImGui::Button(tr("Put the trains back"))) model.requests.ask_situation(file.string());
      ImGui::SameLine();
      if (ImGui::Button(tr("Delete"))) show_message(delete_situation_file(file, name));
    }
    ImGui::TreePop();
  }
}

// Returns the text for the message line in both cases: the error as save_situation gave it, or the
// name as it was really saved, which may differ from the one typed.
std::string TrainWindows::save_typed_situation(TrainModel& model) {
  // The typed name becomes a file name of the situations folder, never a path out of it.
  const std::string name = file_name_safe(situation_name_.data());
  const std::string error = model.save_situation(name);
  return error.empty() ? window_format("situation %s saved", {name}) : error;
}

std::string delete_situation_file(const std::filesystem::path& file, const std::string& name) {
  std::error_code error;
  // This overload reports through the error code instead of throwing. It also returns false
  // without an error when the file was not there, so success needs both tests, and the reason for
  // that case is supplied below.
  const bool removed = std::filesystem::remove(file, error);
  if (removed && !error) return window_format("situation %s deleted", {name});
  // A file that stayed is no success to report.
  const std::string reason =
      error ? error.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
  return window_format("situation %s: cannot delete: ", {name}) + reason;
}

}  // namespace tarvelo::viewer
