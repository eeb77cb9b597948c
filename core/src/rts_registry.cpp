/*
 * Finds the RTS folder through the registry of a Windows-compatibility prefix. It loads the
 * prefix's system.reg, looks up the known value names and returns the first one that maps to a
 * folder holding ROUTES. On failure it returns nothing and puts the reason in why, if given.
 */
#include "tarvelo/core/rts_registry.h"

#include <system_error>

#include "tarvelo/core/utf8.h"
#include "tarvelo/platform/machine_registry.h"

namespace tarvelo::core {

namespace {
constexpr std::u16string_view kRtsKey = u"SOFTWARE\\Microsoft\\Microsoft Games\\Train Simulator\\1.0";
constexpr std::u16string_view kValueNames[] = {u"Path", u"EXEPath", u"EXE Path"};
}  // namespace

std::optional<std::filesystem::path> rts_root_from_registry(std::string* why) {
  const auto none = [why](std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  const std::filesystem::path prefix = platform::compatibility_prefix();
  std::error_code error;
  if (prefix.empty() || !std::filesystem::is_directory(prefix, error))
    return none("no Windows-compatibility prefix" +
                (prefix.empty() ? std::string() : " at " + prefix.string()));
  std::string reason;
  const std::optional<platform::MachineRegistry> registry =
      platform::MachineRegistry::load(prefix / "system.reg", &reason);
  if (!registry) return none(reason);
  // Names outrank views: Path is tried in the 32-bit and then the 64-bit view before EXEPath is
  // looked at.
  for (const std::u16string_view name : kValueNames)
    for (const platform::RegistryView view :
         {platform::RegistryView::bits32, platform::RegistryView::bits64}) {
      const std::optional<std::u16string> text = registry->string_value(kRtsKey, name, view);
      if (!text || text->empty()) continue;
      const std::optional<std::filesystem::path> folder =
          platform::prefix_native_path(prefix, utf16_to_utf8(*text));
      // An entry whose folder is gone or lacks ROUTES does not end the search.
      if (folder && std::filesystem::is_directory(*folder / "ROUTES", error)) return folder;
    }
  return none("the registry of " + prefix.string() + " names no RTS folder with ROUTES");
}

}  // namespace tarvelo::core
