// Opening the engine and keeping its voices.
#include "audio_engine_impl.h"
#include "tarvelo/platform/quiet_probes.h"
#include "voice_mix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvelo::audio {

namespace {

// A looping voice whose requested volume is at or below this, about -80 dB, is silenced. The test
// is on the volume passed in, before distance loss and balance are applied.
constexpr float kQuiet = 1e-4f;

// miniaudio's null backend "plays" without a card: asked for a device, a machine without sound
// would claim an open engine nobody hears. Only real backends may give the device.
bool init_device_context(ma_context& context) {
  // Without a card ALSA prints a screenful while miniaudio asks it; our one "sound:" line says it.
  platform::quiet_sound_library();
  ma_backend enabled[MA_BACKEND_COUNT];
  size_t count = 0;
  if (ma_get_enabled_backends(enabled, MA_BACKEND_COUNT, &count) != MA_SUCCESS) return false;
  std::vector<ma_backend> backends;
  for (size_t i = 0; i < count; ++i)
    if (enabled[i] != ma_backend_null) backends.push_back(enabled[i]);
  // Stops here because an empty vector may hand over a null pointer, which miniaudio takes as its
  // default list, null backend included.
  if (backends.empty()) return false;
  return ma_context_init(backends.data(), ma_uint32(backends.size()), nullptr, &context) == MA_SUCCESS;
}

// Mirrors x and keeps y and z, so (2, 3, 4) becomes (-2, 3, 4).
std::array<float, 3> engine_frame(const std::array<float, 3>& v) { return {-v[0], v[1], v[2]}; }

}  // namespace

// A failed opening does not throw: the object stays usable but closed, with no voices, and
// start_voice gives 0.
AudioEngine::AudioEngine(const EngineOptions& options) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.max_playing = options.max_playing;
  // The cap on existing voices is never below the cap on heard ones: 1024 heard with 100 existing
  // becomes 1024 for both.
  s.max_voices = std::max(options.max_voices, options.max_playing);
  s.use_device = options.use_device;
  ma_engine_config config = ma_engine_config_init();
  config.listenerCount = 1;
  if (options.use_device) {
    s.have_context = init_device_context(s.context);
    config.pContext = s.have_context ? &s.context : nullptr;
  } else {
    config.noDevice = MA_TRUE;
    config.channels = options.channels;
    config.sampleRate = options.sample_rate;
  }
  // The context test comes first: with a null pContext, miniaudio would make a context of its own
  // and could settle on its null backend after all.
  if ((options.use_device && !s.have_context) || ma_engine_init(&config, &s.engine) != MA_SUCCESS) {
    s.status_text = "no audio playback device";
    return;
  }
  s.open = true;
  ma_engine_listener_set_world_up(&s.engine, 0, 0, 1, 0);
}

// Goes from user to used: each sound before the reader it pulls from, the voices before the
// engine, the engine before the context. The context has its own flag because it can be open when
// the engine failed to start.
AudioEngine::~AudioEngine() {
  Impl& s = *impl_;
  if (s.open) {
    for (auto& [id, voice] : s.voices) {
      ma_sound_uninit(&voice->sound);
      uninit_clip_reader(voice->reader);
    }
    s.voices.clear();
    ma_engine_uninit(&s.engine);
  }
  if (s.have_context) ma_context_uninit(&s.context);
}

// The new voice runs at volume 0 until the first update_voice gives it a level, yet it counts as
// playing at once. Ids start at 1, which leaves 0 free to mean refused.
uint32_t AudioEngine::start_voice(std::shared_ptr<const AudioClip> clip, uint8_t mode, uint8_t spatial) {
  Impl& s = *impl_;
  if (!s.open || !clip || clip->frames == 0 || s.playing >= s.max_playing || s.voices.size() >= s.max_voices)
    return 0;
  if (spatial != 0 && clip->channels > 1) clip = s.mono_clips.get(clip);
  auto voice = std::make_unique<Voice>();
  if (!init_clip_reader(voice->reader, *clip, ma_engine_get_sample_rate(&s.engine), mode == kLoopRegion))
    return 0;
  // The reader resamples by the pitch itself; the voice's sound only pans, scales and mixes.
  if (ma_sound_init_from_data_source(&s.engine, &voice->reader,
                                     MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_SPATIALIZATION, nullptr,
                                     &voice->sound) != MA_SUCCESS) {
    uninit_clip_reader(voice->reader);
    return 0;
  }
  // The reader points at the clip object itself, so moving the shared pointer leaves it valid. The
  // voice must own this clip, which may be the mono one swapped in above, for as long as the
  // reader lives.
  voice->clip = std::move(clip);
  voice->looping = mode != kPlayOnce;
  voice->spatial = spatial;
  // Set before the sound starts, since the mixing thread may read the flag from then on.
  voice->reader.looping.store(voice->looping, std::memory_order_relaxed);
  ma_sound_set_pan_mode(&voice->sound, ma_pan_mode_balance);
  ma_sound_set_volume(&voice->sound, 0);
  ma_sound_start(&voice->sound);
  const uint32_t id = s.next_id++;
  s.voices.emplace(id, std::move(voice));
  ++s.playing;
  return id;
}

// Keeps `playing` equal to the number of voices not silenced: a silenced one was already taken off
// the count. The sound and the reader are closed before the erase, which frees the memory
// miniaudio points to.
void AudioEngine::Impl::remove(std::unordered_map<uint32_t, std::unique_ptr<Voice>>::iterator at) {
  Voice& voice = *at->second;
  if (!voice.silenced) --playing;
  ma_sound_uninit(&voice.sound);
  uninit_clip_reader(voice.reader);
  voices.erase(at);
}

void AudioEngine::release_voice(uint32_t id) {
  auto found = impl_->voices.find(id);
  if (found == impl_->voices.end()) return;
  Voice& voice = *found->second;
  if (voice.silenced) {
    impl_->remove(found);  // stopped, it would never reach its end
    return;
  }
  // The reader's flag lets the next read run past the loop end: with a region of 1000 to 5000 in a
  // clip of 8000 frames, it plays on to 8000. Clearing the voice's own flag keeps update_voice
  // from silencing it before it gets there.
  voice.reader.looping.store(false, std::memory_order_relaxed);
  voice.looping = false;
}

void AudioEngine::remove_voice(uint32_t id) {
  if (auto found = impl_->voices.find(id); found != impl_->voices.end()) impl_->remove(found);
}

void AudioEngine::update_voice(uint32_t id, float volume, float pitch, const std::array<float, 3>& position) {
  Impl& s = *impl_;
  Voice* voice = s.find(id);
  if (!voice) return;
  const bool quiet = !(volume > kQuiet);  // a non-finite volume is silence
  // A silenced voice also leaves the mixing graph: every mix would otherwise visit it only to
  // find it stopped, and most voices are silenced.
  if (voice->looping && quiet && !voice->silenced) {
    // One-shots are left running however quiet, because a stopped one would never reach its end
    // and be reaped. The reader keeps its position, so a loop later resumes where it stopped.
    ma_sound_stop(&voice->sound);
    ma_node_detach_output_bus(&voice->sound, 0);
    voice->silenced = true;
    --s.playing;
  } else if (voice->silenced && !quiet && s.playing < s.max_playing) {
    // Reached when there is room under the playing cap; otherwise the loop stays silenced and the
    // next update tries again.
    ma_node_attach_output_bus(&voice->sound, 0, ma_engine_get_endpoint(&s.engine), 0);
    ma_sound_start(&voice->sound);
    voice->silenced = false;
    ++s.playing;
  }
  // The listener enters here, so after set_listener a voice keeps its old gain and balance until
  // its next update.
  const VoiceMix mix = voice_mix(volume, voice->spatial, position, s.listener_position, s.listener_right);
  ma_sound_set_volume(&voice->sound, mix.gain);
  ma_sound_set_pan(&voice->sound, mix.pan);
  // A bad pitch leaves the last good one in force; zero would hold the reader on one frame for
  // ever.
  if (std::isfinite(pitch) && pitch > 0) voice->reader.pitch.store(pitch, std::memory_order_relaxed);
}

// True for a silenced loop as well, since it has not reached an end; false for an unknown or
// reaped id.
bool AudioEngine::is_voice_playing(uint32_t id) {
  Voice* voice = impl_->find(id);
  return voice && !ma_sound_at_end(&voice->sound);
}

void AudioEngine::seek_voice(uint32_t id, uint64_t frame) {
  Voice* voice = impl_->find(id);
  // Frames past the end wrap round: 23 in a clip of 10 frames seeks to 3. The check on the length
  // keeps the modulo from dividing by zero.
  if (voice && voice->clip->frames > 0)
    ma_sound_seek_to_pcm_frame(&voice->sound, frame % voice->clip->frames);
}

std::optional<uint64_t> AudioEngine::voice_cursor(uint32_t id) {
  Voice* voice = impl_->find(id);
  ma_uint64 cursor = 0;
  if (!voice || ma_sound_get_cursor_in_pcm_frames(&voice->sound, &cursor) != MA_SUCCESS) return std::nullopt;
  return cursor;
}

// Must be called regularly: a voice that has played out still counts towards both caps until it is
// removed here or by id.
void AudioEngine::reap_finished_voices() {
  for (auto at = impl_->voices.begin(); at != impl_->voices.end();) {
    // Taken before the removal, which invalidates the iterator to the erased voice but no other.
    auto next = std::next(at);
    if (ma_sound_at_end(&at->second->sound)) impl_->remove(at);
    at = next;
  }
}

bool AudioEngine::is_open() const { return impl_->open; }
const std::string& AudioEngine::status_text() const { return impl_->status_text; }
uint64_t AudioEngine::voice_count() const { return impl_->voices.size(); }
uint64_t AudioEngine::playing_count() const { return impl_->playing; }

void AudioEngine::set_listener(const std::array<float, 3>& position, const std::array<float, 3>& forward) {
  Impl& s = *impl_;
  if (!s.open) return;
  const bool finite = std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
  if (finite) {
    const auto p = engine_frame(position);
    ma_engine_listener_set_position(&s.engine, 0, p[0], p[1], p[2]);
    // Kept unmirrored, because voice_mix compares it with the positions given to update_voice. The
    // sounds are created without miniaudio's spatialization, so this copy and listener_right are
    // what place them.
    s.listener_position = position;
  }
  if (std::isfinite(forward[0]) && std::isfinite(forward[1]) && std::isfinite(forward[2])) {
    const auto f = engine_frame(forward);
    ma_engine_listener_set_direction(&s.engine, 0, f[0], f[1], f[2]);
  }
  s.listener_right = listener_right(forward, s.listener_right);
}

void AudioEngine::set_paused(bool paused) {
  // A repeated call changes nothing, and a closed engine does not even record the request.
  if (!impl_->open || paused == paused_) return;
  paused_ = paused;
  if (paused)
    ma_engine_stop(&impl_->engine);
  else
    ma_engine_start(&impl_->engine);
}

void AudioEngine::set_master_volume(float volume) {
  if (impl_->open) ma_engine_set_volume(&impl_->engine, std::isfinite(volume) ? volume : 0.0f);
}

float AudioEngine::master_volume() const { return impl_->open ? ma_engine_get_volume(&impl_->engine) : 0.0f; }

}  // namespace tarvelo::audio
