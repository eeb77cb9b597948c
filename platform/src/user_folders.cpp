#include "tarvelo/platform/user_folders.h"

#include <cstdlib>

namespace tarvelo::platform {

std::filesystem::path user_data_folder() {
  // The base directory rules ignore relative values.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::filesystem::path(home) / ".local" / "share";
  return {};
}

}  // namespace tarvelo::platform
