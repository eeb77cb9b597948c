/*
 * Reports the files read during loading: a one-line summary and, if TARVELO_LOADING_FILES names a
 * target, the list of real paths written there.
 */
#include "tarvelo/viewer/scenes/scene/loading_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvelo::viewer {

std::string loading_files_line(const core::VfsReadTally& tally) {
  std::ostringstream out;
  out << "loading files: " << tally.files << " files, " << tally.bytes << " bytes, " << tally.reads
      << " reads\n";
  return out.str();
}

std::string write_loading_files(const core::VfsReadTally& tally) {
  const char* target = std::getenv("TARVELO_LOADING_FILES");
  if (!target || !*target) return {};
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  for (const std::filesystem::path& file : tally.real_files) out << file.string() << '\n';
  out.close();
  // Tested after close, so a failed open, write or last flush gives the message.
  if (!out) return std::string("cannot write ") + target;
  return {};
}

}  // namespace tarvelo::viewer
