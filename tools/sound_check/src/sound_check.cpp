// One pass over an installation's sound content: scripts, then world sound files, then every
// sound file the scripts name, decoded one at a time.
#include "tarvelo/tools/sound_check.h"

#include "tarvelo/audio/audio_clip.h"
#include "tarvelo/audio/sound_file.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/sound/sound_script.h"
#include "tarvelo/formats/world/world_sound_file.h"
#include "tarvelo/tools/printf_text.h"

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tarvelo::tools {

namespace {

// The caps on the printed lists. The totals in the summary are counted separately and go on past
// them.
constexpr size_t kListedFailures = 15;
constexpr size_t kExamples = 5;
constexpr size_t kListedMissing = 10;

// Everything one check gathers. collect() fills the two path lists, the reading passes go through
// them and add counts, names and failures, decode_used() works through used, and report() prints
// the result.
struct Tally {
  std::vector<core::VirtualPath> scripts;
  std::vector<core::VirtualPath> world_sounds;
  size_t failed_scripts = 0;
  size_t streams = 0;
  size_t triggers = 0;
  size_t idle_triggers = 0;
  size_t idle_actions = 0;
  size_t groups_without_camera = 0;
  size_t groups_without_activation = 0;
  size_t failed_world_sounds = 0;
  size_t sources = 0;
  size_t decoded = 0;
  size_t looped = 0;
  std::vector<std::string> examples;
  std::map<std::string, size_t> unknown_keywords;
  // Keyed by resolved path, so a sound file named by many scripts is decoded and counted once.
  std::set<std::string> used;
  // Holds an entry for each action that names the file, so a script naming it in two actions
  // stands here twice.
  std::map<std::string, std::vector<std::string>> missing;
  std::vector<std::string> failures;
  std::vector<std::string> decode_failures;
};

// Drops lines once the list is full. It counts nothing, so callers must raise their own failure
// counter.
void note_failure(std::vector<std::string>& lines, const std::string& path, const std::string& error) {
  if (lines.size() < kListedFailures) lines.push_back(path + ": " + error);
}

void collect(const core::Vfs& vfs, Tally& t) {
  for (const char* top : {"SOUND", "TRAINS", "ROUTES"}) {
    const std::optional<core::VirtualPath> folder = core::VirtualPath::parse(top);
    if (!folder) continue;
    walk_folder(vfs, *folder, [&](const core::VirtualPath& file) {
      // Lower-casing lets ODD.SMS count as a script. Only the last extension matters, so
      // old.sms.bak is passed over.
      const std::string extension = core::to_lower_utf8(file.extension());
      if (extension == ".sms")
        t.scripts.push_back(file);
      else if (extension == ".ws")
        t.world_sounds.push_back(file);
    });
  }
}

// Adds one group to the tally. Names are looked up with the script's path, since the same name may
// lead to different files from different scripts.
void read_group(const core::Vfs& vfs, const core::VirtualPath& script, const formats::SoundGroup& group,
                Tally& t) {
  const formats::SoundActivation& a = group.activation;
  if (!a.cab_cam && !a.external_cam && !a.passenger_cam) {
    ++t.groups_without_camera;
    // Nested on purpose: the groups without an Activation block are reported as a part of those
    // without a camera.
    if (!a.present) ++t.groups_without_activation;
    // One entry per group, so a script with two such groups is listed twice.
    if (t.examples.size() < kExamples) t.examples.push_back(script.text);
  }
  for (const formats::SoundStream& stream : group.streams) {
    t.triggers += stream.triggers.size();
    for (const formats::SoundTrigger& trigger : stream.triggers) {
      if (trigger.kind == formats::SoundTriggerKind::none) ++t.idle_triggers;
      for (const formats::SoundAction& action : trigger.actions)
        if (action.kind == formats::SoundActionKind::none) ++t.idle_actions;
      for (const formats::SoundAction& action : trigger.actions) {
        for (const formats::SoundFile& file : action.files) {
          if (const std::optional<core::VirtualPath> found =
                  audio::resolve_sound_file(vfs, script, file.name))
            t.used.insert(found->text);
          else
            t.missing[file.name].push_back(script.text);
        }
      }
    }
  }
  t.streams += group.streams.size();
}

void read_scripts(const core::Vfs& vfs, Tally& t) {
  for (const core::VirtualPath& path : t.scripts) {
    const formats::SoundScript script = formats::load_sound_script(vfs, path);
    // An unreadable script is left at once, so none of its groups reach the stream and trigger
    // counts and it cannot be counted as failed a second time below.
    if (!script.error.empty()) {
      ++t.failed_scripts;
      note_failure(t.failures, path.text, script.error);
      continue;
    }
    // Read as far as it goes, but a script that lost its structure fails: its streams may be gone.
    if (!script.bracket_error.empty()) {
      ++t.failed_scripts;
      note_failure(t.failures, path.text, script.bracket_error);
    }
    for (const std::string& keyword : script.unknown_keywords) ++t.unknown_keywords[keyword];
    for (const formats::SoundGroup& group : script.groups) read_group(vfs, path, group, t);
  }
}

void read_world_sounds(const core::Vfs& vfs, Tally& t) {
  for (const core::VirtualPath& path : t.world_sounds) {
    const formats::WorldSoundFile file = formats::load_world_sound_file(vfs, path);
    if (!file.error.empty()) {
      ++t.failed_world_sounds;
      note_failure(t.failures, path.text, file.error);
    }
    // Added even for a failed file, so the total includes whatever sources were read before the
    // error.
    t.sources += file.sources.size();
  }
}

// At most one decoded clip is held at a time.
void decode_used(const core::Vfs& vfs, Tally& t) {
  for (const std::string& text : t.used) {
    const std::optional<core::VirtualPath> path = core::VirtualPath::parse(text);
    std::string error;
    // A path that does not parse is handled like a clip that does not load: it is noted as a
    // failure and left out of decoded, which fails the run.
    std::shared_ptr<const audio::AudioClip> clip = path ? audio::load_clip(vfs, *path, &error) : nullptr;
    if (clip) {
      ++t.decoded;
      // Only a region with some length counts; equal start and end mean no loop.
      if (clip->loop_end > clip->loop_start) ++t.looped;
    } else {
      note_failure(t.decode_failures, text, error);
    }
  }
}

void report(const Tally& t, std::ostream& out) {
  // Failed scripts are still in t.scripts, so the difference gives the parsed ones: 5 found with 1
  // failed prints 4 parsed.
  out << printf_text("scripts: %zu parsed, %zu failed; %zu streams, %zu triggers\n",
                     t.scripts.size() - t.failed_scripts, t.failed_scripts, t.streams, t.triggers);
  out << printf_text(
      "as RTS reads them: %zu triggers and %zu actions do nothing; %zu groups list no activation camera\n",
      t.idle_triggers, t.idle_actions, t.groups_without_camera);
  out << printf_text("  of those, %zu have no Activation block\n", t.groups_without_activation);
  for (const std::string& e : t.examples) out << "  e.g. " << e << '\n';
  out << printf_text("world sound files: %zu, %zu failed, %zu sources\n", t.world_sounds.size(),
                     t.failed_world_sounds, t.sources);
  out << printf_text("sound files: %zu used, %zu decoded (%zu with a loop region), %zu names missing\n",
                     t.used.size(), t.decoded, t.looped, t.missing.size());
  if (!t.unknown_keywords.empty()) {
    out << "unknown keywords:\n";
    for (const auto& [keyword, count] : t.unknown_keywords)
      out << printf_text("  %-32s %zu scripts\n", keyword.c_str(), count);
  }
  size_t listed = 0;
  for (const auto& [name, scripts] : t.missing) {
    // The counter is compared before it is raised, so ten names are printed and the eleventh ends
    // the loop. The map's order makes them the first ten by name.
    if (listed++ == kListedMissing) break;
    out << "  missing " << name << printf_text(" (%zu scripts, e.g. ", scripts.size()) << scripts.front()
        << ")\n";
  }
  for (const std::string& line : t.failures) out << "  FAIL " << line << '\n';
  for (const std::string& line : t.decode_failures) out << "  DECODE " << line << '\n';
}

}  // namespace

int run_sound_check(const std::filesystem::path& root, std::ostream& out) {
  std::error_code ec;
  // The overload with an error code returns false for a missing or unreadable path where the other
  // would throw.
  if (!std::filesystem::is_directory(root, ec)) {
    out << "no installation at " << root.string() << '\n';
    return 1;
  }
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  Tally t;
  // The order is fixed: the readers need the lists from collect(), decode_used() needs the names
  // the scripts gave, and report() needs all the counts.
  collect(vfs, t);
  read_scripts(vfs, t);
  read_world_sounds(vfs, t);
  decode_used(vfs, t);
  report(t, out);
  // Each used file raises decoded at most once, so a lower count means some file failed. Missing
  // names are reported but do not fail the run.
  const bool failed = t.failed_scripts > 0 || t.failed_world_sounds > 0 || t.decoded < t.used.size();
  return failed ? 1 : 0;
}

}  // namespace tarvelo::tools
