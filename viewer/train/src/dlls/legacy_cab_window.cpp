// The window "Cab (locomotive DLL)": the DLLs the host loaded, the "Cab keys" switch, the driven
// unit's main outputs, its switches with "-" and "+", its displays and the DLL messages. Texts
// from content and DLLs go through "%s", never as a format.
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "tarvelo/trainplugin/utf16_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// The filter and the labels both pass through here, so the search ignores case. The cast keeps
// negative chars away from std::tolower.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string file_name(const std::u16string& path) {
  const std::string text = trainplugin::utf16_to_utf8(path);
  // Either kind of slash ends a folder, so "a/b\c.dll" gives "c.dll"; a path without one is
  // returned whole.
  const std::size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The buttons step without taking a removable key out and without the toggle directions.
std::uint32_t button_position(const dllhost::ControlRecord& control,
                              const formats::InteriorDetails::Switch& item, bool up) {
  // Steps from the position asked for, so a second click during a movement goes one further.
  const std::uint32_t s = static_cast<std::uint32_t>(control.commanded);
  const std::uint32_t f = control.flags;
  const std::uint32_t k = (f & 0x2) ? 1 : 0;
  // One past the highest position: three states with a removable key give 4, and the buttons move
  // between 1 and 3.
  const std::uint32_t count = static_cast<std::uint32_t>(item.state_count) + k;
  if (f & 0x20000) return s;
  // With the key out, both buttons put it in.
  if (k == 1 && s == 0) return static_cast<std::uint32_t>(item.fixed_state) + 1;
  if (up) {
    if (s + 1 < count) return s + 1;
    return (f & 0x10000) ? k : s;
  }
  // At k the step down stops or wraps to the top, so it does not reach 0, the position with the
  // key out.
  if (s > k) return s - 1;
  return (f & 0x10000) ? count - 1 : s;
}

// The caller must have checked that the output exists and that the id lies within its controls;
// neither is tested again here.
void switch_row(LegacyDlls& set, const formats::InteriorDetails::Switch& item, const std::string& label) {
  const auto id = static_cast<std::uint32_t>(item.id);
  const dllhost::UnitOutput* output = set.output_of(-1);
  // A copy, so the row does not hang on outputs that a request replaces.
  const dllhost::ControlRecord control = output->controls[id];
  const std::uint32_t k = (item.flags & 0x2) ? 1 : 0;
  const auto st = static_cast<std::uint32_t>(control.settled);
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::Text("%u", id);
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(label.c_str());
  // The hints name the states only, not the position with the key out. With a removable key
  // settled position 2 therefore shows hint 1, and position 0 shows none.
  const std::uint32_t name_index = k == 0 ? st : (st == 0 ? 0 : st - 1);
  if ((k == 0 || st != 0) && name_index < item.state_hints.size()) {
    ImGui::SameLine();
    ImGui::TextDisabled("%s", item.state_hints[name_index].c_str());
  }
  ImGui::TableNextColumn();
  // The rows share the button labels "-" and "+", and ImGui tells widgets apart by id, so each row
  // needs its own scope.
  ImGui::PushID(static_cast<int>(id));
  // The buttons only note the wish; it is sent once the State cell is drawn and the id scope
  // closed.
  std::optional<std::uint32_t> asked;
  if (ImGui::SmallButton("-")) asked = button_position(control, item, false);
  ImGui::SameLine();
  if (k == 1 && st == 0)
    ImGui::TextUnformatted(tr("key out"));
  else
    ImGui::Text("%u/%u%s", st, static_cast<std::uint32_t>(item.state_count) + k,
                st != static_cast<std::uint32_t>(control.commanded) ? " ..." : "");
  ImGui::SameLine();
  if (ImGui::SmallButton("+")) asked = button_position(control, item, true);
  ImGui::PopID();
  // The driven unit can be negative, and the cast below would make a huge index of that.
  if (asked && set.driven_unit() >= 0) {
    set.consist->can_switch(static_cast<std::uint64_t>(set.driven_unit()), id,
                            static_cast<std::int32_t>(*asked));
    set.take_consist_log();
  }
  ImGui::TableNextColumn();
  std::string keys;
  for (const std::string& name : item.assign_keys) keys += (keys.empty() ? "" : " ") + name;
  ImGui::TextUnformatted(keys.c_str());
}

void switches_section(LegacyDlls& set, const formats::InteriorDetails& interior) {
  if (!ImGui::CollapsingHeader(tr("Switches"), ImGuiTreeNodeFlags_DefaultOpen)) return;
  ImGui::InputText(tr("Filter"), set.switch_filter, sizeof set.switch_filter);
  const std::string filter = lower(set.switch_filter);
  const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
  // When BeginTable returns false, EndTable must not be called, hence the plain return.
  if (!ImGui::BeginTable("##switches", 4, flags, ImVec2(0, 260))) return;
  ImGui::TableSetupColumn("ID", ImGuiTableColumnFlags_WidthFixed, 34);
  ImGui::TableSetupColumn(tr("Switch"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(tr("State"), ImGuiTableColumnFlags_WidthFixed, 150);
  ImGui::TableSetupColumn(tr("Keys"), ImGuiTableColumnFlags_WidthFixed, 90);
  ImGui::TableHeadersRow();
  for (const formats::InteriorDetails::Switch& item : interior.switches) {
    // A button's request replaces the outputs: each row reads them afresh.
    const dllhost::UnitOutput* output = set.output_of(-1);
    // This keeps switch_row's precondition: content may list ids that are negative or beyond the
    // controls the DLL reports.
    if (!output || item.id < 0 || static_cast<std::size_t>(item.id) >= output->controls.size()) continue;
    const std::string label = item.name + " " + item.hint;
    // The label joins name and hint, so the filter finds a switch by either; an empty filter shows
    // all rows.
    if (!filter.empty() && lower(label).find(filter) == std::string::npos) continue;
    switch_row(set, item, label);
  }
  ImGui::EndTable();
}

void displays_section(const dllhost::UnitOutput& output, const formats::InteriorDetails& interior) {
  if (!ImGui::CollapsingHeader(tr("Displays"))) return;
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
  if (!ImGui::BeginTable("##displays", 3, flags, ImVec2(0, 200))) return;
  ImGui::TableSetupColumn("ID", ImGuiTableColumnFlags_WidthFixed, 34);
  ImGui::TableSetupColumn(tr("Display"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(tr("Value"), ImGuiTableColumnFlags_WidthFixed, 120);
  ImGui::TableHeadersRow();
  for (const formats::InteriorDetails::Display& display : interior.displays) {
    // Ids come from content and the records from the DLL, so an id without a record is skipped.
    if (display.id < 0 || static_cast<std::size_t>(display.id) >= output.displays.size()) continue;
    const dllhost::DisplayRecord& record = output.displays[display.id];
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::Text("%u", static_cast<std::uint32_t>(display.id));
    ImGui::TableNextColumn();
    ImGui::Text("%s %s", display.name.c_str(), display.hint.c_str());
    ImGui::TableNextColumn();
    // Needles show numbers; the other displays are on or off.
    if (display.kind == 1)
      ImGui::Text("%.2f (%u)", static_cast<double>(record.value), record.display_44);
    else if (record.display_44 != 0)
      ImGui::Text(tr("on (%u)"), record.display_44);
    else
      ImGui::TextUnformatted(tr("off"));
  }
  ImGui::EndTable();
}

}  // namespace

void draw_legacy_cab_window(LegacyDlls& set, const std::function<void()>& extra) {
  if (!set.consist) return;
  trainplugin::LegacyConsist& consist = *set.consist;
  // The size applies only until ImGui has one remembered for this window, so a size set by the
  // user stays.
  ImGui::SetNextWindowSize(ImVec2(560, 620), ImGuiCond_FirstUseEver);
  // End is due even when Begin returns false, unlike with the tables. The part after "###" is the
  // window's id, so its place and size survive a change of the translated title.
  if (!ImGui::Begin(tr("Cab (locomotive DLL)###legacy_cab"))) {
    ImGui::End();
    return;
  }
  if (!consist.host_running())
    ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.3f, 1.0f), "%s %s", tr("The DLL host stopped:"),
                       consist.host_status_text().c_str());
  for (const dllhost::LoadedDll& dll : consist.loaded_dlls())
    ImGui::TextDisabled("%s: %s, TS_VERSION %u", file_name(dll.name).c_str(),
                        dll.status != 0 ? tr("refused") : tr("loaded"), dll.info.slots[1]);
  // A local copy, because with the engineer active the box shows on whatever the stored setting
  // is.
  bool keys = set.keys_enabled || set.engineer_active;
  ImGui::BeginDisabled(set.engineer_active);
  if (ImGui::Checkbox(tr("Cab keys (as in RTS; the camera keys are off; on foot always on)"), &keys) &&
      !set.engineer_active)
    set.keys_enabled = keys;
  ImGui::EndDisabled();
  // Calling an empty std::function throws, so it is tested first.
  if (extra) extra();
  if (const dllhost::UnitOutput* output = set.output_of(-1)) {
    // This reference is used only before the switches are drawn, because a button there can
    // replace the outputs.
    const dllhost::UnitOutputBlock& b = output->block;
    // The block names these by place only; they follow the force and brake outputs in its order.
    ImGui::Text(tr("Force %.1f kN  notch %u  reverser %d  pantographs %u  main switch %u"),
                static_cast<double>(b.force) / 1000.0, b.engine_132, static_cast<std::int32_t>(b.engine_128),
                static_cast<unsigned>(b.electric_208), static_cast<unsigned>(b.electric_209));
    ImGui::Text(tr("Equalising reservoir %.2f atm  brake pipe rate %.3f  independent %.2f"),
                static_cast<double>(b.equalising_pressure), static_cast<double>(b.pipe_rate),
                static_cast<double>(b.independent_target));
    if (const formats::InteriorDetails* interior = set.interior_of(-1)) {
      switches_section(set, *interior);
      // Read again for the same reason: the output fetched above may be gone once a switch button
      // has sent its request.
      if (const dllhost::UnitOutput* now = set.output_of(-1)) displays_section(*now, *interior);
    }
  }
  // Outside the output block, so the messages can still be read when the unit has no output.
  if (ImGui::CollapsingHeader(tr("DLL messages"), ImGuiTreeNodeFlags_DefaultOpen))
    for (const std::string& message : set.messages) ImGui::TextWrapped("%s", message.c_str());
  ImGui::End();
}

}  // namespace tarvelo::viewer
