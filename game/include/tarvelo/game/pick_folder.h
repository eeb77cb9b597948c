#pragma once
// The RTS folder's chooser: the panels' chooser in folder mode. It never blocks: it is drawn every
// frame from the press of Browse... while `picker.open` holds, and answers on the frame the player
// confirms or cancels.

#include <filesystem>
#include <string>

#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"

namespace tarvelo::game {

// `start` opens it (its folder when it is no folder); `title` is shown under the window's title,
// already translated.
viewer::FileDialogAnswer pick_folder(viewer::FileDialogState& picker, const std::filesystem::path& start,
                                     const std::string& title);

}  // namespace tarvelo::game
