/*
 * Helpers shared by the dump modes: they mount an installation as a virtual file system, look up
 * one name in a folder and print where a search ended. A lookup result records each candidate it
 * tried, and print_resolution turns that record into text.
 */
#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"

#include <algorithm>
#include <ostream>

namespace tarvelo::tools {

std::shared_ptr<core::Vfs> open_installation(const std::filesystem::path& root) {
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, root, core::read_vfs_config(root));
  return vfs;
}

// Takes the kind as a plain number, so a value outside the list still gets a name.
const char* asset_kind_name(uint32_t kind) {
  switch (kind) {
    case 0:
      return "shape";
    case 1:
      return "texture";
    case 2:
      return "locomotive-library";
    case 3:
      return "train-asset";
    default:
      return "unknown";
  }
}

std::string generic_text(const std::filesystem::path& path) {
  std::string text = path.string();
  // Where '\' is no separator, as on POSIX systems, the path class leaves it alone, so it is
  // replaced by hand.
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

void print_resolution(std::ostream& out, std::string_view label,
                      const renderer::ContentSearchResult& result) {
  out << label << " requested: " << result.requested << '\n';
  // Candidates come out in the order they were tried, including the missing ones.
  for (const auto& c : result.tried)
    out << "tried: " << c.path.text << (c.exists ? " [found]" : " [missing]") << '\n';
  out << label << " resolved: " << (result.found ? result.found->text : std::string("<not found>")) << '\n';
}

renderer::ContentSearchResult resolve_in_folder(const core::Vfs& vfs, renderer::ContentKind kind,
                                                const core::VirtualPath& folder, std::string_view name) {
  renderer::ContentSearchResult result;
  result.requested = std::string(name);
  result.kind = kind;
  std::optional<core::VirtualPath> candidate = folder.join(name);
  if (!candidate) return result;
  // A folder of that name does not count as the asset and is listed as missing.
  const bool exists = vfs.exists(*candidate) && !vfs.is_directory(*candidate);
  result.tried.push_back({*candidate, exists});
  // Moved only after the copy above went into the list; the other way round, the list would get a
  // moved-from path.
  if (exists) result.found = std::move(*candidate);
  return result;
}

}  // namespace tarvelo::tools
