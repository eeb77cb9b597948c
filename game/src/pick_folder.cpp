/*
 * Asks for a folder through the viewer's file dialog and returns its answer unchanged; the
 * dialog's state stays with the caller between calls.
 */
#include "tarvelo/game/pick_folder.h"

namespace tarvelo::game {

viewer::FileDialogAnswer pick_folder(viewer::FileDialogState& picker, const std::filesystem::path& start,
                                     const std::string& title) {
  viewer::FileDialogRequest request;
  request.folder = start;
  request.choose_folder = true;
  request.subtitle = title;
  return viewer::open_file_dialog(picker, request);
}

}  // namespace tarvelo::game
