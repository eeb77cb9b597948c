/*
 * Searches for a module in the car's own folder, then TRAINS/TRAINSET, then GLOBAL/LIB, and
 * returns the first hit as the UTF-16 path of a file extracted to disk. The result is empty when
 * no folder has it.
 */
#include <array>

#include <tarvelo/core/vfs.h>

#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {

std::optional<std::u16string> resolve_dll_path(const core::Vfs& vfs,
                                               const std::filesystem::path& extract_folder,
                                               const core::VirtualPath& car_file, std::string_view module) {
  const std::array<std::optional<core::VirtualPath>, 3> candidates{
      car_file.parent().join(module),
      core::VirtualPath::parse("TRAINS/TRAINSET/" + std::string(module)),
      core::VirtualPath::parse("GLOBAL/LIB/" + std::string(module)),
  };
  for (const auto& candidate : candidates) {
    // Code that content names runs: a name that climbs out of the installation finds nothing.
    if (!candidate || candidate->above_root || !vfs.exists(*candidate)) continue;
    const auto file = vfs.extract_to_file(*candidate, extract_folder);
    // A hit that cannot be extracted ends the search, so a same-named module from a later folder
    // does not take its place.
    if (!file) return std::nullopt;
    return utf8_to_utf16(file->string());
  }
  return std::nullopt;
}

}  // namespace tarvelo::trainplugin
