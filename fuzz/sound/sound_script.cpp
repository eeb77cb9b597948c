// Sound definitions: groups, streams, triggers, curves, and the files their actions name.

#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/sound/sound_script.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::SoundScript script = formats::parse_sound_script(tarvelo::fuzz::as_text(data, size));
  // Modes 0 to 4 are tried even when the script holds no groups.
  for (std::uint8_t mode = 0; mode < 5; ++mode) (void)script.pick_group(mode);
  // The path is a fixed literal, so it is parsed once and dereferenced without a check.
  static const auto where = *tarvelo::core::VirtualPath::parse("TRAINS/TRAINSET/X/SOUND/x.sms");
  std::size_t files = 0;
  for (const formats::SoundGroup& group : script.groups) {
    for (const formats::SoundStream& stream : group.streams) {
      for (const formats::SoundTrigger& trigger : stream.triggers) {
        for (const formats::SoundAction& action : trigger.actions) {
          for (const formats::SoundFile& file : action.files) {
            // The count runs over the whole script, not per action: files 1 to 64 are looked up
            // and the 65th ends the run, which bounds the work one input can cause.
            if (++files > 64) return 0;
            (void)formats::sound_file_candidates(where, file.name);
          }
        }
      }
    }
  }
  return 0;
}
