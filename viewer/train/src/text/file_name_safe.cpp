#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::viewer {

std::string file_name_safe(std::string_view name) {
  std::string safe(name);
  // Control characters too: a line break or an escape in a file name only makes trouble.
  for (char& c : safe)
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos ||
        static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '_';
  return safe;
}

}  // namespace tarvelo::viewer
