#pragma once
// The menu's own folder chooser: an interface window with the sub-folders of the current folder,
// a path field, OK and Cancel. It never blocks: it is drawn every frame and answers on the frame
// the player confirms.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::game {

class FolderPicker {
 public:
  FolderPicker();
  ~FolderPicker();
  FolderPicker(const FolderPicker&) = delete;
  FolderPicker& operator=(const FolderPicker&) = delete;

  // Opens on the next frame in `start` (its parent when it is no folder, the working folder when
  // neither is one); `title` is a line shown translated under the window's own title.
  void open(const std::filesystem::path& start, const std::string& title);
  bool is_open() const;
  // Draws the window while it is open; the chosen folder on the frame of OK, else nothing.
  std::optional<std::filesystem::path> pick_folder();

  // What the window's widgets do.
  const std::filesystem::path& folder() const;
  // The sub-folders of the current folder, sorted by name.
  const std::vector<std::string>& sub_folders() const;
  void enter(const std::string& name);  // ".." goes up
  // The path field after Enter: its folder becomes the current one when it is a folder.
  void type_path(const std::string& text);
  std::optional<std::filesystem::path> confirm();
  void cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::game
