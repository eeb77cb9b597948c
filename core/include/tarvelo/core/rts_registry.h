#pragma once
// The RTS folder that the registry names, where RTS's installer recorded it: the machine keys of
// the Windows-compatibility prefix it was installed into (platform/machine_registry.h).

#include <filesystem>
#include <optional>
#include <string>

namespace tarvelo::core {

// The first of the values "Path", "EXEPath" and "EXE Path" of RTS's key, each in the 32-bit and
// then the 64-bit view, whose folder holds ROUTES; none, with why in `why`, when there is no
// prefix, its registry cannot be read, or no value names such a folder.
std::optional<std::filesystem::path> rts_root_from_registry(std::string* why = nullptr);

}  // namespace tarvelo::core
