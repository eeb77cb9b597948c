// Setting a consist up with its settings read from content.

#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/trainplugin/settings/dll_settings.h"

namespace tarvelo::trainplugin {

// Passes read_dll_settings as the reader to the other overload, which does all the work, so both
// ways in share the same start, load and error handling.
std::unique_ptr<LegacyConsist> LegacyConsist::setup(
    const core::Vfs& vfs, const std::filesystem::path& extract_folder, std::vector<UnitInfo> units,
    const std::filesystem::path& dll_folder, std::string* error, const std::filesystem::path& host_path,
    const std::optional<core::VirtualPath>& route_folder) {
  return setup(&read_dll_settings, vfs, extract_folder, std::move(units), dll_folder, error, host_path,
               route_folder);
}

}  // namespace tarvelo::trainplugin
