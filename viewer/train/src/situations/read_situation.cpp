// A situation file read and its trains put back in place of the present ones.
#include <fstream>
#include <iterator>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/situations/situation_text.h"

namespace tarvelo::viewer {

std::string TrainModel::read_situation(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return "cannot read " + path;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A folder opens but does not read.
  if (in.bad()) return "cannot read " + path;
  TrainsToPut pending{parse_situation(text), "situation"};
  if (pending.trains.empty()) return trf("no trains in %s", path.c_str());
  return restore_situation(pending, false);
}

}  // namespace tarvelo::viewer
