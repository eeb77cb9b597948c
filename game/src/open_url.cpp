#include "tarvelo/game/open_url.h"

#include <string>

#include "tarvelo/platform/shell_open.h"

namespace tarvelo::game {

bool openable_url(std::string_view url) {
  if (url.size() < 8 || !url.starts_with("https://")) return false;
  // A line feed or the like could smuggle a second request into the opener's reading of the text.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool open_url(std::string_view url) {
  return openable_url(url) && platform::open_with_shell(std::string(url));
}

}  // namespace tarvelo::game
