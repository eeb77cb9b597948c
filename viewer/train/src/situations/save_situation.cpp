// Saving the trains that stand on the track as a situation file.
#include <system_error>

#include "core/train_model.h"
#include "tarvelo/platform/replace_file.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/situations/situation_text.h"
#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::viewer {

namespace fs = std::filesystem;

std::string TrainModel::save_situation(const std::string& name) {
  const std::string safe = file_name_safe(name);
  if (safe.empty()) return tr("give the situation a name");
  if (units.empty()) return tr("there are no trains to save");
  const fs::path folder = situations_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A name with a dot keeps what comes before it: run.2 is saved as run.
  const fs::path file = folder / fs::path(safe).replace_extension(".situation");

  std::size_t written = 0;
  const std::string text = situation_text(route.folder().file_name(), units, written);
  // The old file gives way only to a whole one that holds a train; a failed or empty save
  // leaves it as it was.
  if (written == 0) return tr("there are no trains on the track to save");
  if (!platform::replace_file(file, text)) return "cannot write " + file.string();
  return {};
}

}  // namespace tarvelo::viewer
