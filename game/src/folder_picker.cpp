/*
 * Shows a modal ImGui window in which the player walks the folders and picks one. open() settles
 * on a starting folder and raises two flags; pick_folder(), called once a frame, turns the request
 * into a popup, draws it and returns a path on the frame OK is pressed. Clicks and typed paths
 * both end in Impl::go_to, which replaces the folder, its listing and the text field together, so
 * the three stay in step. Cancel, the close button and a lost popup just clear the open flag and
 * return nothing.
 */
#include "tarvelo/game/folder_picker.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <system_error>

#include "tarvelo/viewer/shell/text_table.h"

namespace tarvelo::game {

namespace fs = std::filesystem;

struct FolderPicker::Impl {
  bool open = false;
  // ImGui wants OpenPopup once, inside a frame and under the same id stack as BeginPopupModal, so
  // open() leaves this request for the next pick_folder().
  bool open_requested = false;
  std::string title;
  fs::path folder;
  std::vector<std::string> sub_folders;
  char path_edit[1024] = {};

  void go_to(const fs::path& target) {
    std::error_code ec;
    fs::path absolute = fs::absolute(target, ec);
    folder = (ec ? target : absolute).lexically_normal();
    // A trailing slash survives normalising as an empty last name: "/data/rts/" becomes
    // "/data/rts" here, so that parent_path() later goes up a real level. The root "/" has no
    // relative part and is left as it is.
    if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
    sub_folders.clear();
    // An unreadable folder, or an error halfway, ends the loop quietly and leaves the names
    // gathered so far.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      // Has its own error code: an entry that cannot be examined is skipped, while an error in
      // `ec` would end the loop.
      std::error_code kind;
      if (it->is_directory(kind)) sub_folders.push_back(it->path().filename().string());
    }
    std::sort(sub_folders.begin(), sub_folders.end());
    const std::string text = folder.string();
    // At most 1023 bytes are taken, without splitting a UTF-8 character; the zeroed buffer
    // supplies the terminator.
    const std::size_t size =
        viewer::whole_utf8_prefix(text.c_str(), std::min(text.size(), sizeof path_edit - 1));
    std::memset(path_edit, 0, sizeof path_edit);
    std::memcpy(path_edit, text.data(), size);
  }
};

FolderPicker::FolderPicker() : impl_(std::make_unique<Impl>()) {}
FolderPicker::~FolderPicker() = default;

void FolderPicker::open(const fs::path& start, const std::string& title) {
  std::error_code ec;
  fs::path folder = start;
  // One step up handles a start that is a file: "/data/rts/readme.txt" opens "/data/rts". If the
  // parent is no folder either, the current directory is used.
  if (folder.empty() || !fs::is_directory(folder, ec)) folder = folder.parent_path();
  if (folder.empty() || !fs::is_directory(folder, ec)) folder = fs::current_path(ec);
  impl_->go_to(folder);
  impl_->title = title;
  impl_->open = true;
  impl_->open_requested = true;
}

bool FolderPicker::is_open() const { return impl_->open; }
const fs::path& FolderPicker::folder() const { return impl_->folder; }
const std::vector<std::string>& FolderPicker::sub_folders() const { return impl_->sub_folders; }

void FolderPicker::enter(const std::string& name) {
  if (name == "..") {
    if (impl_->folder.has_parent_path()) impl_->go_to(impl_->folder.parent_path());
    return;
  }
  // A name with a slash is refused, so one call goes down one level at most.
  if (name.empty() || name.find('/') != std::string::npos) return;
  std::error_code ec;
  if (fs::is_directory(impl_->folder / name, ec)) impl_->go_to(impl_->folder / name);
}

void FolderPicker::type_path(const std::string& text) {
  std::error_code ec;
  if (!text.empty() && fs::is_directory(text, ec)) impl_->go_to(text);
}

std::optional<fs::path> FolderPicker::confirm() {
  if (!impl_->open) return std::nullopt;
  // A folder typed but not yet entered counts.
  type_path(impl_->path_edit);
  impl_->open = false;
  return impl_->folder;
}

void FolderPicker::cancel() { impl_->open = false; }

std::optional<fs::path> FolderPicker::pick_folder() {
  if (!impl_->open) return std::nullopt;
  // ImGui takes the id from "###" on, so the popup stays the same one when the translated title
  // changes.
  const std::string id = std::string(viewer::tr("Choose the RTS folder")) + "###folder_picker";
  if (impl_->open_requested) {
    ImGui::OpenPopup(id.c_str());
    impl_->open_requested = false;
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowSize(ImVec2(std::min(720.0f, display.x * 0.9f), std::min(520.0f, display.y * 0.85f)),
                           ImGuiCond_Appearing);
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  bool keep = true;
  if (!ImGui::BeginPopupModal(id.c_str(), &keep, ImGuiWindowFlags_NoSavedSettings)) {
    // Closed by its own close button or lost: nothing was chosen.
    impl_->open = false;
    return std::nullopt;
  }
  std::optional<fs::path> chosen;
  if (!impl_->title.empty()) ImGui::TextWrapped("%s", viewer::tr(impl_->title.c_str()));
  ImGui::SetNextItemWidth(-FLT_MIN);
  if (ImGui::InputText("##folder_path", impl_->path_edit, sizeof impl_->path_edit,
                       ImGuiInputTextFlags_EnterReturnsTrue))
    type_path(impl_->path_edit);
  const float buttons = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
  if (ImGui::BeginListBox("##sub_folders", ImVec2(-FLT_MIN, -buttons))) {
    // The click is remembered and acted on after the loop, because enter() rebuilds the very
    // sub_folders being walked.
    std::string target;
    if (ImGui::Selectable("..")) target = "..";
    for (const std::string& name : impl_->sub_folders)
      if (ImGui::Selectable((name + "/").c_str())) target = name;
    ImGui::EndListBox();
    if (!target.empty()) enter(target);
  }
  if (ImGui::Button(viewer::tr("OK"), ImVec2(120, 0))) chosen = confirm();
  ImGui::SameLine();
  if (ImGui::Button(viewer::tr("Cancel"), ImVec2(120, 0)) || !keep) cancel();
  if (!impl_->open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return chosen;
}

}  // namespace tarvelo::game
