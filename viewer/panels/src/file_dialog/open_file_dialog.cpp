// The chooser's modal window: one frame each call, the answer on the frame of OK, Open or Cancel.

#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"

#include "tarvelo/viewer/panels/tape/wide_to_utf8.h"
#include "tarvelo/viewer/panels/utf8_path_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace tarvelo::viewer {
namespace {

const char* title(const FileDialogRequest& request) {
  // The part after "###" is the popup's id, which OpenPopup and BeginPopupModal must agree on.
  return request.choose_folder ? "Choose the RTS folder###folder_picker" : "Open a file###file_chooser";
}

std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist; if it fails, the path is only
  // tidied as text.
  std::filesystem::path out = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? std::filesystem::absolute(path).lexically_normal() : out;
}

void set_path_text(FileDialogState& state, const std::string& text) {
  const std::size_t n = whole_utf8_prefix(text.c_str(), std::min(text.size(), sizeof state.path_text - 1));
  std::memcpy(state.path_text, text.data(), n);
  state.path_text[n] = '\0';
}

// The typed text and the message belong to the folder being left, so both are cleared.
void enter(FileDialogState& state, const std::filesystem::path& folder) {
  state.folder = resolved(folder);
  state.path_text[0] = '\0';
  state.message.clear();
}

// `pressed` is worked out by the caller beforehand, so the widget is drawn even when a queued
// click decides.
bool clicked(FileDialogState& state, const char* english, bool pressed) {
  return (state.inputs && state.inputs->take_click(english)) || pressed;
}

// What the path field names, joined to the folder shown when it is relative.
std::filesystem::path typed_path(const FileDialogState& state) {
  const std::filesystem::path typed = utf8_to_path_text(state.path_text);
  return typed.is_absolute() ? typed : state.folder / typed;
}

// OK or Open: an answer, or a folder entered, or a message.
FileDialogAnswer confirm(FileDialogState& state, const FileDialogRequest& request) {
  std::error_code ec;
  // With an empty field, OK picks the folder shown, while Open does nothing and the dialog stays.
  if (!state.path_text[0]) {
    if (request.choose_folder) return {true, state.folder};
    return {};
  }
  const std::filesystem::path target = typed_path(state);
  // When a file is wanted, naming a folder opens it in the list instead of answering.
  if (std::filesystem::is_directory(target, ec)) {
    if (request.choose_folder) return {true, resolved(target)};
    enter(state, target);
    return {};
  }
  if (!request.choose_folder && std::filesystem::is_regular_file(target, ec)) return {true, resolved(target)};
  state.message = request.choose_folder ? "There is no such folder." : "There is no such file.";
  return {};
}

// A file, or a name missing from its folder, opens in that folder.
std::filesystem::path start_folder(const std::filesystem::path& asked) {
  std::error_code ec;
  if (!asked.empty() && std::filesystem::is_directory(asked, ec)) return asked;
  const std::filesystem::path parent = asked.parent_path();
  if (!parent.empty() && std::filesystem::is_directory(parent, ec)) return parent;
  return std::filesystem::current_path(ec);
}

}  // namespace

// Call it each frame until `done` is set. Done without a path means cancelled or closed, and
// state.open tells the first call from the later ones.
FileDialogAnswer open_file_dialog(FileDialogState& state, const FileDialogRequest& request) {
  const char* name = title(request);
  if (!state.open) {
    state.open = true;
    state.all_files = false;
    enter(state, start_folder(request.folder));
    ImGui::OpenPopup(tr(name));
  }
  FileDialogAnswer answer;
  ImGui::SetNextWindowSize(ImVec2(640, 440), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(tr(name), nullptr)) {
    // Closed from outside (another modal, a lost context): the caller gets none.
    state.open = false;
    if (state.inputs) *state.inputs = {};
    // EndPopup must not be called when BeginPopupModal returned false, hence the early return.
    return {true, std::nullopt};
  }
  if (!request.subtitle.empty()) ImGui::TextWrapped("%s", request.subtitle.c_str());
  const std::string shown = wide_to_utf8(state.folder);
  ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
  if (clicked(state, "Up", ImGui::Button(tr("Up")))) enter(state, state.folder.parent_path());
  // The folder is read again each frame, so changes on disk show up without a refresh.
  const std::vector<ChooserEntry> entries =
      list_chooser_folder(state.folder, request.pattern, state.all_files, request.choose_folder);
  // A clicked folder is entered only after the list is finished; its own entries appear in the
  // next frame.
  std::optional<std::string> entered;
  bool take_file = false;
  // The list takes what the rows under it leave, so OK and Cancel stay in sight.
  const float row = ImGui::GetFrameHeightWithSpacing();
  // Two rows are the path field and the buttons, and the third is the filter, which only the file
  // chooser has. The message adds a line when there is one, and the list keeps at least four rows.
  const float below = row * (request.choose_folder ? 2 : 3) +
                      (state.message.empty() ? 0.0f : ImGui::GetTextLineHeightWithSpacing());
  const float list_height = std::max(ImGui::GetContentRegionAvail().y - below, 4 * row);
  if (ImGui::BeginListBox("##entries", ImVec2(-FLT_MIN, list_height))) {
    for (const ChooserEntry& e : entries) {
      const std::string label = e.folder ? e.name + "/" : e.name;
      const bool chosen = !e.folder && label == state.path_text;
      bool pressed = ImGui::Selectable(label.c_str(), chosen, ImGuiSelectableFlags_AllowDoubleClick);
      // A queued click on a folder needs the trailing slash, as in "cars/".
      pressed = clicked(state, label.c_str(), pressed);
      if (!pressed) continue;
      if (e.folder)
        entered = e.name;
      else
        set_path_text(state, e.name), take_file = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    }
    ImGui::EndListBox();
  }
  if (entered) enter(state, state.folder / utf8_to_path_text(*entered));
  // Must follow enter(), which would clear the typed text again.
  if (state.inputs)
    if (auto typed = state.inputs->take_typed("path")) set_path_text(state, *typed);
  ImGui::SetNextItemWidth(-FLT_MIN);
  const bool enter_pressed =
      ImGui::InputTextWithHint("##path", tr("a name or a full path"), state.path_text, sizeof state.path_text,
                               ImGuiInputTextFlags_EnterReturnsTrue);
  if (!request.choose_folder) {
    const std::string first = request.description;
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##filter", state.all_files ? tr("All files") : first.c_str())) {
      if (ImGui::Selectable(first.c_str(), !state.all_files)) state.all_files = false;
      if (ImGui::Selectable(tr("All files"), state.all_files)) state.all_files = true;
      ImGui::EndCombo();
    }
    if (state.inputs && state.inputs->take_click("All files")) state.all_files = true;
  }
  if (!state.message.empty()) ImGui::TextDisabled("%s", tr(state.message.c_str()));
  const char* ok = request.choose_folder ? "OK" : "Open";
  // confirm() may leave `done` unset, after entering a folder or setting a message, and the window
  // then stays open.
  if (clicked(state, ok, ImGui::Button(tr(ok))) || enter_pressed || take_file)
    answer = confirm(state, request);
  ImGui::SameLine();
  // The test of `done` comes first, so Cancel cannot replace an answer already given in this
  // frame.
  if (!answer.done && clicked(state, "Cancel", ImGui::Button(tr("Cancel")))) answer = {true, std::nullopt};
  if (answer.done) {
    state.open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
  if (state.inputs) *state.inputs = {};
  return answer;
}

}  // namespace tarvelo::viewer
