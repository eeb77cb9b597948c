/*
 * Loads the sound script of the first existing candidate into the shared table and returns its
 * index, or -1 when there is nothing usable. Results are remembered by path, so several units with
 * the same sound share one set.
 */
#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/sound/sound_script.h>

#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {

std::int32_t load_sound_set(SoundSetTable& table, const core::Vfs& vfs,
                            const std::vector<std::optional<core::VirtualPath>>& candidates) {
  const core::VirtualPath* found = nullptr;
  for (const auto& candidate : candidates)
    if (candidate && vfs.exists(*candidate)) {
      found = &*candidate;
      break;
    }
  if (!found) return -1;
  if (const auto known = table.index.find(found->text); known != table.index.end()) return known->second;
  std::int32_t& stored = table.index[found->text];
  // Stored before loading, so a script that fails or has no triggers is remembered as -1 and not
  // read again.
  stored = -1;
  const formats::SoundScript script = formats::load_sound_script(vfs, *found);
  if (!script.error.empty()) return -1;
  SoundSet set;
  for (const formats::SoundNamedTrigger& trigger : script.named_triggers) {
    set.trigger_names.push_back(utf8_to_utf16(trigger.name));
    set.trigger_numbers.push_back(static_cast<std::uint16_t>(trigger.code));
  }
  if (const formats::SoundGroup* group = script.pick_group(2))
    for (const formats::SoundTriggerPair& pair : group->trigger_pairs) {
      std::vector<std::uint16_t>& on = set.trigger_groups.emplace_back();
      for (std::uint32_t number : pair.on) on.push_back(static_cast<std::uint16_t>(number));
    }
  if (set.trigger_names.empty() && set.trigger_groups.empty()) return -1;
  table.sets.push_back(std::move(set));
  // Indices start at table.base: with base 10, the third set gets 10 + 3 - 1 = 12.
  stored = table.base + static_cast<std::int32_t>(table.sets.size()) - 1;
  return stored;
}

}  // namespace tarvelo::trainplugin
