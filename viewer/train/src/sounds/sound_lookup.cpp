// Where a car's sound definitions are looked for, and the one read of the first that exists.
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/train/sounds/car_sounds.h"

namespace tarvelo::viewer {

std::optional<core::VirtualPath> sound_path_in(std::string_view folder, std::string_view name) {
  const std::optional<core::VirtualPath> base = core::VirtualPath::parse(folder);
  if (!base || base->above_root || name.empty()) return std::nullopt;
  std::optional<core::VirtualPath> path = base->join(name);
  // A name that climbs out of the content would read files no car has any business with.
  if (!path || path->above_root) return std::nullopt;
  return path;
}

FoundSoundScript find_sound_script(const core::Vfs& vfs,
                                   std::span<const std::optional<core::VirtualPath>> candidates) {
  FoundSoundScript found;
  for (const std::optional<core::VirtualPath>& path : candidates) {
    if (!path || !vfs.exists(*path)) continue;
    found.path = *path;
    auto script = std::make_shared<formats::SoundScript>(formats::load_sound_script(vfs, *path));
    if (script->error.empty())
      found.script = std::move(script);
    else
      found.error = script->error;
    break;
  }
  return found;
}

}  // namespace tarvelo::viewer
