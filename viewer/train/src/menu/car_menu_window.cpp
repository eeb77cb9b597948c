// The car menu's window in the middle of the screen: where it is, its items, and the keys that
// move through them.
#include <algorithm>

#include <imgui.h>

#include "car_menu_parts.h"
#include "core/train_model.h"
#include "menu/train_car_menu.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

// Cars are counted from 0 in the part and from 1 in the text. In a train of three, the rear of car
// 0 and the front of car 1 both read "between cars 1 and 2"; the rear of car 2 reads "car 3, rear
// end".
std::string place_line(const CarPart& part, std::size_t car_count) {
  const std::size_t n = static_cast<std::size_t>(part.car + 1);
  if (part.kind != CarPart::kCoupling)
    return trf(part.end == CarPart::kFront ? "car %zu, front bogie" : "car %zu, rear bogie", n);
  if (part.end == CarPart::kRear)
    return part.car + 1 < car_count ? trf("between cars %zu and %zu", n, n + 1) : trf("car %zu, rear end", n);
  return part.car > 0 ? trf("between cars %zu and %zu", n - 1, n) : trf("car %zu, front end", n);
}

}  // namespace

void TrainCarMenu::draw(TrainModel& model) {
  if (!target_) return;
  // The items are asked for anew each frame, since what can be done at the part changes with the
  // state of the train.
  const std::vector<CarMenuItem> items = model.car_menu_actions(*target_);
  if (items.empty()) {
    target_.reset();
    return;
  }
  const int last = static_cast<int>(items.size()) - 1;
  std::int32_t& highlighted = target_->highlighted;
  // The list may have become shorter since the last frame. The check for an empty list above keeps
  // `last` at 0 or more, which std::clamp needs for a valid range.
  highlighted = std::clamp(highlighted, 0, last);
  // The highlight wraps at both ends: with three items, Up from 0 goes to 2 and Down from 2 to 0.
  // Holding an arrow key repeats it, while Enter counts once per press.
  if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, true)) highlighted = highlighted == 0 ? last : highlighted - 1;
  if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, true)) highlighted = highlighted == last ? 0 : highlighted + 1;
  // Only the choice is stored here; pass() carries it out.
  if (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false))
    chosen_ = items[static_cast<std::size_t>(highlighted)].action;
  // Checked after Enter, so that Escape wins when both come in one frame: close() drops the choice
  // too. It also ends the life of what `highlighted` refers to, hence the return.
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
    close();
    return;
  }

  const ImGuiIO& io = ImGui::GetIO();
  // The pivot of one half centres the window itself, and setting it each frame keeps it centred
  // when the display changes size or the items change.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.9f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings;
  // ImGui takes the window's identity from the part after "###", so it stays one window whatever
  // the title's kind or language.
  const std::string title =
      std::string(tr(target_->kind == CarPart::kCoupling ? "Coupling" : "Bogie")) + "###car_menu";
  if (ImGui::Begin(title.c_str(), nullptr, kFlags)) {
    // The train may have gone since the menu opened; the line of its place is then left out.
    if (const ViewUnit* unit = model.unit_of(target_->train))
      ImGui::TextUnformatted(place_line(*target_, unit->train->cars().size()).c_str());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The index as ID keeps two items with the same label apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(tr(items[i].label.c_str()), static_cast<int>(i) == highlighted))
        chosen_ = items[i].action;
      // The mouse moves the same highlight as the keys, so Enter takes the item last hovered. The
      // row is already drawn, so the change shows in the next frame.
      if (ImGui::IsItemHovered()) highlighted = static_cast<int>(i);
      ImGui::PopID();
    }
    ImGui::TextUnformatted(trf("%s or Esc: close", key_label_num3()).c_str());
  }
  // ImGui wants End() after each Begin(), even one that returned false, so it stands outside the
  // condition.
  ImGui::End();
}

}  // namespace tarvelo::viewer
