#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::viewer {

std::string file_name_safe(std::string_view name) {
  std::string safe(name);
  for (char& c : safe)
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  return safe;
}

}  // namespace tarvelo::viewer
