// Where a route's situations lie, and which there are.
#include <algorithm>
#include <system_error>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {

namespace fs = std::filesystem;

fs::path TrainModel::situations_folder() const {
  // Names are UTF-8, as are the platform's file names.
  return settings_folder_cached() / "situations" / fs::path(std::string(route.folder().file_name()));
}

std::vector<std::string> TrainModel::list_situations() const {
  std::vector<std::string> stems;
  std::error_code ec;
  fs::directory_iterator it(situations_folder(), ec);
  if (ec) return stems;
  for (const fs::directory_entry& entry : it) {
    // A folder that happens to carry the extension is no situation.
    if (entry.path().extension().native() != ".situation" || !entry.is_regular_file(ec)) continue;
    stems.push_back(entry.path().stem().string());
  }
  // std::string compares bytes as unsigned char: the byte order of the names.
  std::sort(stems.begin(), stems.end());
  return stems;
}

}  // namespace tarvelo::viewer
