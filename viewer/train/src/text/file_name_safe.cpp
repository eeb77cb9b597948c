#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::viewer {

std::string file_name_safe(std::string_view text) {
  constexpr std::string_view kForbidden = "\"*/:<>?\\|";
  std::string out(text);
  for (char& c : out)
    if (kForbidden.find(c) != std::string_view::npos) c = '_';
  return out;
}

}  // namespace tarvelo::viewer
