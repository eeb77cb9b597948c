/*
 * Joins translated texts into a comma-separated list, and labels a path by its name, followed by
 * its start name if it has one.
 */
#include "tarvelo/viewer/train/text/list_text.h"

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

void append_list_item(std::string& list, const char* text) {
  if (!list.empty()) list += ", ";
  list += tr(text);
}

std::string trains_window_item_label(const formats::TrackPath& path) {
  return path.start_name.empty() ? path.name : path.name + ": " + path.start_name;
}

}  // namespace tarvelo::viewer
