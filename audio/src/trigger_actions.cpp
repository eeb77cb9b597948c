// What a fired trigger does: its actions in the script's order on the stream it belongs to.
#include "sound_source_impl.h"

#include <algorithm>
#include <random>

namespace tarvelo::audio {

namespace {

using formats::SoundActionKind;

std::string first_file(const formats::SoundAction& action) {
  return action.files.empty() ? "(no file)" : action.files.front().name;
}

}  // namespace

// Also used with states_only set, when switch_on needs the outcome of queued codes without their
// sound. The volume becomes the gain of the voices started here and does not touch the stream's
// own volume.
void SoundSource::Impl::run_trigger(StreamState& stream, size_t t, float volume, const Run& run) {
  stream.last_trigger = t;
  // Kind 1 and non-positional inputs override the rest; of the other kinds, 2 to 4 get distance as
  // well as balance.
  const uint8_t spatial = (kind == 1 || run.inputs.non_positional)
                              ? kNotPositioned
                              : (kind >= 2 && kind <= 4 ? kBalanceAndDistance : kBalance);
  VoiceSink& sink = run.sink;

  // Returns an entry with id 0 when there is no file, no clip or no voice from the sink, which
  // callers must expect.
  auto start = [&](const formats::SoundAction& action, uint8_t mode) {
    VoiceEntry entry;
    if (action.files.empty()) return entry;
    size_t pick;
    if (action.random_selection) {
      pick = std::uniform_int_distribution<size_t>(0, action.files.size() - 1)(rng);
    } else {
      // Three files play as 0, 1, 2, 0. The counter moves on even if the file does not load, so
      // the next firing tries another, and it is shared by the trigger's actions.
      pick = stream.counters[t]++ % action.files.size();
    }
    const std::string& file = action.files[pick].name;
    std::shared_ptr<const AudioClip> clip = loader ? loader(file) : nullptr;
    if (!clip) return entry;
    const uint32_t id = sink.start_voice(clip, mode, spatial);
    if (id == 0) return entry;
    uint64_t frame = 0;
    // Only loops resume. The remainder is needed because the file picked now can be shorter than
    // the one the frame was noted in.
    if (mode != kPlayOnce && stream.resume_frame && clip->frames > 1) {
      frame = *stream.resume_frame % clip->frames;
      sink.seek_voice(id, frame);
    } else if (mode == kLoopWhole && random_loop_start && clip->frames >= 2) {
      frame = std::uniform_int_distribution<uint64_t>(0, clip->frames - 1)(rng);
      sink.seek_voice(id, frame);
    }
    // Starts silent; the voice pass at the end of the update sets the real gain, fade-in included.
    sink.update_voice(id, 0, 1, run.inputs.position);
    entry.id = id;
    entry.gain = volume;
    entry.fade_in = action.fade;
    entry.start_frame = frame;
    entry.file = file;
    entry.loop_region = mode == kLoopRegion && clip->loop_start < clip->loop_end;
    // Moved last, as the lines above still read the clip.
    entry.clip = std::move(clip);
    return entry;
  };
  auto playing = [&](const VoiceEntry& entry) { return entry.id != 0 && sink.is_voice_playing(entry.id); };

  for (const formats::SoundAction& action : stream.stream->triggers[t].actions) {
    const SoundActionKind k = action.kind;
    const bool is_start = k == SoundActionKind::start_loop || k == SoundActionKind::start_loop_release;
    const bool is_release =
        k == SoundActionKind::release_loop_release || k == SoundActionKind::release_loop_release_with_jump;
    // In a replay, starts and releases only set or clear current_trigger. The other actions, such
    // as volumes, enabling, variables and posted codes, fall through and take full effect.
    if (states_only) {
      if (k == SoundActionKind::play_one_shot) continue;
      if (is_start) {
        stream.current_trigger = t;
        continue;
      }
      if (is_release) {
        stream.current_trigger.reset();
        continue;
      }
    }
    switch (k) {
      case SoundActionKind::play_one_shot: {
        // A one-shot does not interrupt anything, not even a voice that is fading out.
        if (playing(stream.loop) || std::any_of(stream.voices.begin(), stream.voices.end(), playing)) {
          trace(stream, "one-shot " + first_file(action) + " dropped: the stream is busy");
          break;
        }
        // Nothing plays at this point; this clears entries that have ended but that voice_pass has
        // not yet removed.
        stop_stream(stream, sink);
        VoiceEntry entry = start(action, kPlayOnce);
        if (entry.id != 0) {
          trace(stream, "one-shot " + entry.file);
          stream.voices.push_back(std::move(entry));
        }
        break;
      }
      case SoundActionKind::start_loop:
      case SoundActionKind::start_loop_release: {
        // The running loop keeps its own trigger as current_trigger, so a second start changes
        // nothing.
        if (playing(stream.loop)) {
          trace(stream, "start " + first_file(action) + " ignored: " + stream.loop.file + " loops");
          break;
        }
        if (!trace_name.empty() && std::any_of(stream.voices.begin(), stream.voices.end(), playing))
          trace(stream, "start " + first_file(action) + ": stops what plays out");
        // Unlike a one-shot, a loop cuts off released voices that are still playing out.
        stop_stream(stream, sink);
        stream.loop = start(action, k == SoundActionKind::start_loop ? kLoopWhole : kLoopRegion);
        // Set even if no voice came of it, so collect_stream_states still reports the trigger.
        stream.current_trigger = t;
        trace(stream, "loop " + stream.loop.file + (stream.loop.loop_region ? " (region)" : ""));
        break;
      }
      case SoundActionKind::release_loop_release:
      case SoundActionKind::release_loop_release_with_jump: {
        // Without a loop the release goes to the first other voice that plays, so a second release
        // can still shorten a tail.
        const bool from_loop = stream.loop.id != 0;
        VoiceEntry* target = from_loop ? &stream.loop : nullptr;
        if (!target)
          for (VoiceEntry& entry : stream.voices)
            if (playing(entry)) {
              target = &entry;
              break;
            }
        if (!target || !playing(*target)) {
          trace(stream, "release: nothing plays");
          break;
        }
        stream.current_trigger.reset();
        const bool jump =
            k == SoundActionKind::release_loop_release_with_jump && target->clip && target->clip->frames > 0;
        if (jump) {
          const uint64_t n = target->clip->frames;
          const std::optional<uint64_t> cursor = sink.voice_cursor(target->id);
          // Where the sink gives no cursor, the position is estimated from the age; the remainder
          // keeps it below n.
          const uint64_t p =
              (cursor ? *cursor
                      : target->start_frame + uint64_t(double(target->clip->sample_rate) * target->age)) %
              n;
          std::string message;
          // The jump mirrors the position: at frame 300 of 1000 it goes to 700. At frame 0 or 1
          // the target would be the clip's end or its last frame, so the voice is stopped. A clip
          // with a loop region is not moved and plays on past the region.
          const bool nothing_left = !target->loop_region && n - p + 1 >= n;
          if (target->loop_region) {
            message = ": on to the end";
          } else if (nothing_left) {
            message = ": nothing left, stopped";
          } else {
            sink.seek_voice(target->id, n - p);
            message = ": from " + std::to_string(n - p);
          }
          trace(stream, "jump " + target->file + " at frame " + std::to_string(p) + " of " +
                            std::to_string(n) + message);
          if (nothing_left) {
            sink.remove_voice(target->id);
            if (from_loop)
              stream.loop = VoiceEntry{};
            else
              stream.voices.erase(stream.voices.begin() + (target - stream.voices.data()));
            // The entry behind target has been cleared or erased, so the fade below must not touch
            // it.
            break;
          }
        } else {
          trace(stream, "release " + target->file);
        }
        // With a fade the voice keeps looping while voice_pass lowers it and finally removes it;
        // without one the sink is told to let it play out.
        if (action.fade > 0) {
          target->fade_out = action.fade;
          target->released_at = target->age;
        } else {
          sink.release_voice(target->id);
        }
        // Moved among the other voices so that a new loop can start. The move leaves the id
        // behind, so the slot must be reset, or two entries would name one voice.
        if (from_loop) {
          stream.voices.push_back(std::move(stream.loop));
          stream.loop = VoiceEntry{};
        }
        break;
      }
      case SoundActionKind::set_stream_volume:
        stream.volume = action.value;
        break;
      case SoundActionKind::enable_trigger:
      case SoundActionKind::disable_trigger: {
        const uint32_t n = action.number;
        // Numbers in the script count from 1; 0 and numbers past the end are ignored.
        if (n < 1 || n > stream.stream->triggers.size()) break;
        if (k == SoundActionKind::disable_trigger) {
          stream.trigger_enabled[n - 1] = false;
        } else if (!stream.trigger_enabled[n - 1]) {
          const formats::SoundTrigger& trigger = stream.stream->triggers[n - 1];
          // A fresh delay is drawn only when the trigger was disabled; enabling one that already
          // runs leaves its timer alone.
          stream.timers[n - 1] = draw(trigger.delay_min, trigger.delay_max);
          stream.trigger_enabled[n - 1] = true;
        }
        break;
      }
      case SoundActionKind::enable_stream:
      case SoundActionKind::disable_stream:
      case SoundActionKind::suspend_stream: {
        const uint32_t n = action.number;
        if (n < 1 || n > streams.size()) break;
        StreamState& target = streams[n - 1];
        // Disabling and suspending both keep the stream's triggers from firing on later codes, but
        // only disabling cuts its voices; a suspended stream plays on.
        target.enabled = k == SoundActionKind::enable_stream;
        if (k == SoundActionKind::disable_stream) {
          target.current_trigger.reset();
          stop_stream(target, sink);
        }
        break;
      }
      case SoundActionKind::halt_playback:
        stream.current_trigger.reset();
        stop_stream(stream, sink);
        break;
      case SoundActionKind::post_trigger:
        // Handled in the next pass of a replay, otherwise by a later filter_pairs call, not within
        // this trigger.
        posted_codes.push_back(int32_t(action.number));
        break;
      case SoundActionKind::set_variable_value:
      case SoundActionKind::increase_variable_value: {
        const size_t v = size_t(action.variable);
        if (v >= kNoVariable) break;
        // Increases add up through the override: an input of 3 raised by 2 gives 5, then 7. From
        // the first change on, the override hides the input's own value.
        const float current = overrides[v] ? *overrides[v] : run.values[v];
        overrides[v] = k == SoundActionKind::set_variable_value ? action.value : action.value + current;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace tarvelo::audio
