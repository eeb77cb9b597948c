#pragma once
// The project's own modal chooser of an existing file (or, for the menu, a folder), drawn with
// the interface library: sub-folders, then the files that match the caller's pattern or "All
// files", and a path field. It never changes the process's current folder.

#include "tarvelo/viewer/panels/queued_inputs.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::viewer {

struct FileDialogRequest {
  // Where it opens: a path that is no folder opens in its parent, and the current folder is
  // taken when that is no folder either.
  std::filesystem::path folder;
  std::string description;     // the first filter's text, such as "Consists (*.con)"
  std::string pattern;         // such as "*.con"; several are split by ';'
  bool choose_folder = false;  // the folder picker: no files, OK takes the folder shown
  std::string subtitle{};      // a line shown above the folder, already translated
};

// The chooser between frames; one per caller, all empty until it is first opened.
struct FileDialogState {
  bool open = false;
  std::filesystem::path folder;  // shown, absolute and resolved through links
  char path_text[1024] = {};
  bool all_files = false;
  std::string message;             // why the last confirmation was not taken
  QueuedInputs* inputs = nullptr;  // a test hook's, for the next frame
};

struct FileDialogAnswer {
  bool done = false;                          // confirmed or cancelled in this frame
  std::optional<std::filesystem::path> path;  // the full path; none when cancelled
};

// Called every frame while the caller waits: the first call opens the chooser, and the answer is
// done on the frame the player confirms or cancels.
FileDialogAnswer open_file_dialog(FileDialogState& state, const FileDialogRequest& request);

struct ChooserEntry {
  std::string name;  // UTF-8
  bool folder = false;
};

// Sub-folders, then the files matching the pattern (every file with `all_files`), each group
// sorted without regard to case. Entries that cannot be read are skipped, and so are links back
// to the folder or one above it.
std::vector<ChooserEntry> list_chooser_folder(const std::filesystem::path& folder, std::string_view pattern,
                                              bool all_files, bool folders_only = false);

// '*' and '?' patterns, case ignored for ASCII letters; "a;b" matches either.
bool matches_file_pattern(std::string_view name, std::string_view pattern);

}  // namespace tarvelo::viewer
