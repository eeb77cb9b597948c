#pragma once
// Where a sound file named by a sound script lies: beside the script, then in SOUND, with a
// compressed replacement (.ogg, .flac, .mp3) taking precedence over the file named.

#include <optional>
#include <string_view>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::audio {

std::optional<core::VirtualPath> resolve_sound_file(const core::Vfs& vfs, const core::VirtualPath& script,
                                                    std::string_view name);

}  // namespace tarvelo::audio
