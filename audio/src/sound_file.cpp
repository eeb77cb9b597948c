// The sound file a script's name stands for, compressed replacements first.
#include "tarvelo/audio/sound_file.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/sound/sound_script.h"

#include <string>

namespace tarvelo::audio {

namespace {

// Swaps the extension for each compressed one in turn and takes the first that exists.
std::optional<core::VirtualPath> replacement(const core::Vfs& vfs, const core::VirtualPath& candidate) {
  const std::string& text = candidate.text;
  const size_t dot = text.rfind('.');
  const size_t slash = text.rfind('/');
  // A dot before the last slash belongs to a directory, so "a.b/horn" counts as having no
  // extension and gets no replacement.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  for (const char* extension : {".ogg", ".flac", ".mp3"}) {
    const std::optional<core::VirtualPath> other = core::VirtualPath::parse(text.substr(0, dot) + extension);
    // A candidate that is itself .ogg skips its own name and can still be replaced by .flac or
    // .mp3.
    if (!other || other->key == candidate.key) continue;
    if (vfs.exists(*other)) return other;
  }
  return std::nullopt;
}

}  // namespace

std::optional<core::VirtualPath> resolve_sound_file(const core::Vfs& vfs, const core::VirtualPath& script,
                                                    std::string_view name) {
  for (const core::VirtualPath& candidate : formats::sound_file_candidates(script, name)) {
    // The order is per candidate: an earlier candidate's own file wins over a later candidate's
    // replacement.
    if (std::optional<core::VirtualPath> other = replacement(vfs, candidate)) return other;
    if (vfs.exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tarvelo::audio
