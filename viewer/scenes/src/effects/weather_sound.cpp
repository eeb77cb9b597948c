/*
 * Plays one looping choice of weather sound, rain or snow, from a sound script. update decides
 * whether a source should exist, stops one that no longer fits, has start look for a script and
 * then feeds the source its position and volume. The source pointer is the state: while it is set,
 * sound is playing.
 */
#include "tarvelo/viewer/scenes/effects/weather_sound.h"

#include <set>
#include <string>
#include <vector>

#include "tarvelo/audio/clip_cache.h"
#include "tarvelo/audio/sound_file.h"
#include "tarvelo/audio/sound_source.h"
#include "tarvelo/formats/sound/sound_script.h"

namespace tarvelo::viewer {

namespace {

constexpr uint8_t kDistanceMode = 1;  // the group stays on at any distance
constexpr uint32_t kSeed = 7;

}  // namespace

// The clip loader keeps a plain pointer to this object, so it must stay at one address while the
// source lives; WeatherSound holds it on the heap.
struct WeatherSound::Impl {
  std::shared_ptr<const core::Vfs> vfs;
  core::VirtualPath route_folder;
  std::unique_ptr<audio::ClipCache> clips;
  std::shared_ptr<const formats::SoundScript> script;
  std::unique_ptr<audio::SoundSource> source;
  bool snow = false;
  // Scripts that did not parse or have no group: a broken file is not read again every frame.
  std::set<std::string> failed;
  size_t reads = 0;

  // The route's own SOUND folder comes before the shared one, so a route can replace the sound.
  std::vector<core::VirtualPath> candidates(const char* name) const {
    std::vector<core::VirtualPath> list;
    core::VirtualPath folder = route_folder.join("SOUND").value_or(route_folder);
    list.push_back(folder.join(name).value_or(folder));
    if (auto global = core::VirtualPath::parse(std::string("SOUND/") + name)) list.push_back(*global);
    return list;
  }

  // Takes the first script that exists and has a usable group. If none does, source stays empty
  // and update tries again on the next rainy call, skipping the failed scripts.
  void start(bool want_snow) {
    snow = want_snow;
    for (const core::VirtualPath& path : candidates(want_snow ? "snow_ex.sms" : "rain_ex.sms")) {
      if (path.above_root || failed.count(path.text) || !vfs->exists(path)) continue;
      ++reads;
      auto loaded = std::make_shared<formats::SoundScript>(formats::load_sound_script(*vfs, path));
      const formats::SoundGroup* group = loaded->error.empty() ? loaded->pick_group(1) : nullptr;
      if (!group) {
        failed.insert(path.text);
        continue;
      }
      if (!clips) clips = std::make_unique<audio::ClipCache>(vfs);
      script = loaded;
      // Clip names are resolved from the script's path, which is captured by copy because it must
      // outlast this loop.
      audio::ClipLoader loader = [this,
                                  path](const std::string& clip) -> std::shared_ptr<const audio::AudioClip> {
        const auto file = audio::resolve_sound_file(*vfs, path, clip);
        return file ? clips->get(*file) : nullptr;
      };
      source = std::make_unique<audio::SoundSource>(script, group, kDistanceMode, std::move(loader), kSeed);
      return;
    }
  }
};

WeatherSound::WeatherSound(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder)
    : impl_(std::make_unique<Impl>()) {
  impl_->vfs = std::move(vfs);
  impl_->route_folder = std::move(route_folder);
}

// Defined here because destroying the pointer needs the complete Impl type.
WeatherSound::~WeatherSound() = default;

void WeatherSound::update(float dt, bool raining, bool snow, const glm::vec3& position, float outside,
                          audio::VoiceSink* audio) {
  Impl& s = *impl_;
  raining = raining && audio && s.vfs;
  // Stopping comes before starting, so a change between rain and snow takes effect within one
  // call.
  if (s.source && (!raining || snow != s.snow)) stop(audio);
  if (raining && !s.source) s.start(snow);
  if (!s.source) return;
  audio::SoundInputs inputs;
  inputs.position = {position.x, position.y, position.z};
  inputs.volume = outside;
  // The sink is not null here: without one, raining is false and the source was dropped above.
  s.source->update(dt, inputs, *audio);
}

void WeatherSound::stop(audio::VoiceSink* audio) {
  if (impl_->source && audio) impl_->source->stop_all(*audio);
  impl_->source.reset();
}

bool WeatherSound::playing() const { return impl_->source != nullptr; }
// The snow flag keeps its last value after a stop, so it counts only together with a source.
bool WeatherSound::playing_snow() const { return impl_->source && impl_->snow; }
size_t WeatherSound::scripts_read() const { return impl_->reads; }

}  // namespace tarvelo::viewer
