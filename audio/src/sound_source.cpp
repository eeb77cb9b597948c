// Switching a sound script's group on and off, and firing its triggers from the owner's values.
#include "sound_source_impl.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace tarvelo::audio {

namespace {

using formats::SoundTriggerKind;

constexpr size_t kOffQueue = 96;
constexpr int kReplayPasses = 8;
// Pairs from this index on keep no state, so they do not hold back any code.
constexpr size_t kKeptPairs = 128;

bool camera_flag(const formats::SoundActivation& block, uint8_t camera) {
  switch (camera) {
    case 0:
      return block.external_cam;
    case 1:
      return block.cab_cam;
    case 2:
      return block.passenger_cam;
    default:
      return false;
  }
}

}  // namespace

void SoundSource::Impl::trace(const std::string& message) const {
  if (!trace_name.empty())
    std::fprintf(stderr, "[sound %8.2f] %s: %s\n", clock, trace_name.c_str(), message.c_str());
}

void SoundSource::Impl::trace(const StreamState& stream, const std::string& message) const {
  if (trace_name.empty()) return;
  const size_t index = size_t(&stream - streams.data());
  std::fprintf(stderr, "[sound %8.2f] %s stream %zu: %s\n", clock, trace_name.c_str(), index + 1,
               message.c_str());
}

// Keeps the upper 24 bits, which a float holds exactly, and scales them to a fraction from 0 to
// just under 1. With min 2, max 4 and a fraction of 0.5 the result is 3; a max below min yields
// min.
float SoundSource::Impl::draw(float min, float max) {
  const uint32_t u = static_cast<uint32_t>(rng());
  return min + float(u >> 8) * (1.0f / 16777216.0f) * (std::max(min, max) - min);
}

// Without a deactivation block the limit is 550 whatever the activation distance is; a block that
// gives no distance adds 50 to it, so 300 gives 350.
float SoundSource::Impl::deactivation_distance() const {
  const float activation = group->activation.distance.value_or(500.0f);
  if (!group->deactivation.present) return 550.0f;
  return group->deactivation.distance.value_or(activation + 50.0f);
}

// The group must not be null and must outlive the source, because each StreamState keeps a pointer
// into its streams.
SoundSource::SoundSource(std::shared_ptr<const formats::SoundScript> script, const formats::SoundGroup* group,
                         uint8_t kind, ClipLoader loader, uint32_t seed)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.script = std::move(script);
  s.group = group;
  s.kind = kind;
  s.loader = std::move(loader);
  s.rng.seed(seed);
  for (const formats::SoundStream& stream : group->streams) {
    StreamState state;
    state.stream = &stream;
    state.trigger_enabled.assign(stream.triggers.size(), true);
    state.timers.assign(stream.triggers.size(), 0.0f);
    state.counters.assign(stream.triggers.size(), 0);
    s.streams.push_back(std::move(state));
  }
  // 255 means neither on nor off yet. It differs from both states, so the first on or off code of
  // a pair passes.
  s.pair_states.assign(group->trigger_pairs.size(), 255);
}

// Defined where Impl is complete, as unique_ptr needs that to delete it. No voice is removed here,
// since that takes a sink: stop_all does it.
SoundSource::~SoundSource() = default;

// Lets through the codes that change something and drops those that ask for the state a pair is
// already in. With 5 as a pair's on code and 6 as its off code, 5, 5, 6 becomes 5, 6. The call
// changes pair_states, so the same codes must not be filtered twice.
std::vector<int32_t> SoundSource::Impl::filter_pairs(const std::vector<int32_t>& codes) {
  std::vector<int32_t> passing;
  for (int32_t code : codes) {
    bool passes = true;
    // The search ends at the first pair that refuses the code, which leaves the states of later
    // pairs untouched.
    for (size_t j = 0; j < group->trigger_pairs.size() && passes; ++j) {
      const formats::SoundTriggerPair& pair = group->trigger_pairs[j];
      auto holds = [code](const std::vector<uint32_t>& list) {
        return std::find(list.begin(), list.end(), uint32_t(code)) != list.end();
      };
      auto set_state = [&](uint8_t state) {
        pair_states_set = true;
        if (j >= kKeptPairs) return;
        if (pair_states[j] == state)
          passes = false;
        else
          pair_states[j] = state;
      };
      // A code found in several lists of a pair counts for the first of on, off and halt. A halt
      // code passes and puts the pair back to off, but only once some on or off code has been
      // seen.
      if (holds(pair.on))
        set_state(1);
      else if (holds(pair.off))
        set_state(0);
      else if (holds(pair.halt) && j < kKeptPairs && pair_states_set)
        pair_states[j] = 0;
    }
    if (passes) passing.push_back(code);
  }
  return passing;
}

// Runs one frame: decides whether the group is on, fires remote codes, then tests each stream's
// triggers against the codes, values, timers and events, and finally drives the voices. While the
// group is off it does no more than queue codes.
void SoundSource::update(float dt, const SoundInputs& inputs, VoiceSink& sink) {
  Impl& s = *impl_;
  s.clock += dt;
  // Overrides set by trigger actions replace the inputs here. One that is set during this update
  // enters values at the next.
  Values values = inputs.values;
  for (size_t k = 0; k < values.size(); ++k)
    if (s.overrides[k]) values[k] = *s.overrides[k];
  const Impl::Run run{inputs, values, sink};
  const float distance = values[1];
  const float activation = s.group->activation.distance.value_or(500.0f);
  const float deactivation = s.deactivation_distance();
  // A camera named by both blocks does not switch the group off.
  const bool camera_off =
      camera_flag(s.group->deactivation, inputs.camera) && !camera_flag(s.group->activation, inputs.camera);

  if (s.active) {
    // Kind 1 ignores distance here and when switching on.
    if (camera_off || (s.kind != 1 && distance > deactivation)) {
      char message[96];
      std::snprintf(message, sizeof message, "group off (%s, distance %.1f m)",
                    camera_off ? "camera" : "distance", distance);
      s.trace(message);
      s.stop_all(sink);
      return;
    }
  } else {
    const formats::SoundActivation& on = s.group->activation;
    const bool any_camera = on.cab_cam || on.external_cam || on.passenger_cam;
    const bool camera_matches = !any_camera || camera_flag(on, inputs.camera);
    // Both limits must hold, or the group would go off again at the next update: an activation
    // distance of 800 with no deactivation block switches on only within 550.
    if (camera_matches && (s.kind == 1 || (distance <= activation && distance <= deactivation))) {
      s.switch_on(run);
    } else {
      s.off_codes.insert(s.off_codes.end(), inputs.codes.begin(), inputs.codes.end());
      s.off_codes.insert(s.off_codes.end(), s.posted_codes.begin(), s.posted_codes.end());
      s.posted_codes.clear();
      // The oldest codes go first: of 100 queued, the first 4 are dropped.
      if (s.off_codes.size() > kOffQueue)
        s.off_codes.erase(s.off_codes.begin(), s.off_codes.end() - kOffQueue);
      return;
    }
  }

  // Entry i belongs to stream i and holds a trigger's index plus one, the numbering of
  // stream_state_code; 0 asks for nothing. Codes that arrive while the group is off wait here
  // until it is on.
  for (size_t i = 0; i < s.streams.size() && i < s.remote_codes.size(); ++i) {
    const uint32_t c = s.remote_codes[i];
    StreamState& stream = s.streams[i];
    if (c == 0 || c > stream.stream->triggers.size()) continue;
    // The loop this trigger started still plays, so repeating the code must not fire its actions
    // again.
    if (stream.current_trigger == c - 1 && stream.loop.id != 0 && sink.is_voice_playing(stream.loop.id))
      continue;
    s.run_trigger(stream, c - 1, 1, run);
  }
  s.remote_codes.clear();

  std::vector<int32_t> codes = std::move(s.off_codes);
  codes.insert(codes.end(), inputs.codes.begin(), inputs.codes.end());
  codes.insert(codes.end(), s.posted_codes.begin(), s.posted_codes.end());
  s.off_codes.clear();
  // Emptied before any trigger below runs, so a code posted by one of them waits for the next
  // update.
  s.posted_codes.clear();
  // Filtered once for all streams: a second call would find the pair states already changed and
  // refuse the same codes.
  const std::vector<int32_t> passing = s.filter_pairs(codes);

  for (StreamState& stream : s.streams) {
    if (!stream.enabled) continue;
    const auto& triggers = stream.stream->triggers;
    for (size_t t = 0; t < triggers.size(); ++t) {
      // Read anew for each trigger, so an action can disable a later trigger of its stream within
      // the same update.
      if (!stream.trigger_enabled[t]) continue;
      const formats::SoundTrigger& trigger = triggers[t];
      switch (trigger.kind) {
        case SoundTriggerKind::discrete:
          for (int32_t code : passing)
            if (code == int32_t(trigger.number)) s.run_trigger(stream, t, 1, run);
          break;
        case SoundTriggerKind::variable: {
          const size_t k = size_t(trigger.variable);
          if (k >= kNoVariable) break;
          const float w = values[k];
          float previous = w;
          // Without a previous value nothing counts as crossed, except for distance: it is taken
          // to come from infinitely far on the other side. A falling trigger at 500 thus fires at
          // once when the group comes on at 300.
          if (s.previous_valid)
            previous = s.previous_values[k];
          else if (k == 1)
            previous = trigger.rising ? -std::numeric_limits<float>::infinity()
                                      : std::numeric_limits<float>::infinity();
          // Fires on the crossing, not while the value stays past it: rising through 10, a step
          // from 8 to 10 fires and the next from 10 to 12 does not.
          const bool fires = trigger.rising ? trigger.threshold > previous && w >= trigger.threshold
                                            : previous > trigger.threshold && w <= trigger.threshold;
          if (fires) s.run_trigger(stream, t, 1, run);
          break;
        }
        case SoundTriggerKind::random:
          stream.timers[t] -= dt;
          if (!(stream.timers[t] > 0)) {
            // The floor of 0.05 keeps a script with zero delays from firing on every short frame.
            // A trigger fires at most once per update, however long dt is.
            stream.timers[t] = std::max(0.05f, s.draw(trigger.delay_min, trigger.delay_max));
            const float volume = s.draw(trigger.volume_min, trigger.volume_max);
            s.run_trigger(stream, t, volume, run);
          }
          break;
        case SoundTriggerKind::event:
          for (uint8_t event : inputs.events)
            if (event == uint8_t(trigger.event)) s.run_trigger(stream, t, 1, run);
          break;
        // Initial triggers end up here, as switch_on alone runs them.
        default:
          break;
      }
    }
  }
  s.previous_values = values;
  s.previous_valid = true;
  // Comes last so that voices started above, which begin at zero gain, get their gain and pitch in
  // the same update.
  for (StreamState& stream : s.streams) s.voice_pass(stream, dt, run);
}

// The first time, sets the streams to their starting state and runs the initial triggers. Later
// times keep volumes, enabled flags and overrides, and bring back the loops that stop_all noted.
// Queued codes are replayed in both cases.
void SoundSource::Impl::switch_on(const Run& run) {
  active = true;
  trace(was_on ? "group on again" : "group on");
  if (!was_on) {
    was_on = true;
    for (StreamState& stream : streams) {
      stream.enabled = true;
      stream.volume = 1;
      std::fill(stream.trigger_enabled.begin(), stream.trigger_enabled.end(), true);
      for (size_t t = 0; t < stream.timers.size(); ++t)
        stream.timers[t] = draw(stream.stream->triggers[t].delay_min, stream.stream->triggers[t].delay_max);
    }
    // A loop of its own, because an initial trigger can act on other streams, and a reset coming
    // after it would undo that.
    for (StreamState& stream : streams)
      for (size_t t = 0; t < stream.stream->triggers.size(); ++t)
        if (stream.stream->triggers[t].kind == SoundTriggerKind::initial) run_trigger(stream, t, 1, run);
    // Remembers what the initial triggers left current. The replay changes only the state, so a
    // stream whose current trigger differs afterwards must have that trigger run for real.
    std::vector<std::optional<size_t>> noted;
    for (const StreamState& stream : streams) noted.push_back(stream.current_trigger);
    replay_queued(run);
    for (size_t i = 0; i < streams.size(); ++i) {
      StreamState& stream = streams[i];
      if (stream.current_trigger == noted[i]) continue;
      // The old loop has to go first, since a start action is ignored while a loop plays.
      if (stream.loop.id != 0) run.sink.remove_voice(stream.loop.id);
      stream.loop = VoiceEntry{};
      if (const std::optional<size_t> current = stream.current_trigger) {
        stream.current_trigger.reset();
        run_trigger(stream, *current, 1, run);
      }
    }
    return;
  }
  // Random triggers wait their shortest delay on a return, not a drawn one.
  for (StreamState& stream : streams)
    for (size_t t = 0; t < stream.timers.size(); ++t)
      if (stream.stream->triggers[t].kind == SoundTriggerKind::random)
        stream.timers[t] = stream.stream->triggers[t].delay_min;
  replay_queued(run);
  for (StreamState& stream : streams)
    if (stream.current_trigger && *stream.current_trigger < stream.stream->triggers.size())
      run_trigger(stream, *stream.current_trigger, 1, run);
  // Cleared only after the triggers have run, because their start actions read it; later starts
  // must begin at the clip's first frame.
  for (StreamState& stream : streams) stream.resume_frame.reset();
}

// Works through the codes that came while the group was off with states_only set, so loops and
// one-shots do not sound but the last state is known.
void SoundSource::Impl::replay_queued(const Run& run) {
  if (off_codes.empty() && posted_codes.empty()) return;
  trace(std::to_string(off_codes.size()) + " codes queued while off: their states only");
  states_only = true;
  std::vector<int32_t> work = std::move(off_codes);
  off_codes.clear();
  // Codes posted by one pass are handled in the next. The limit ends scripts whose triggers keep
  // posting each other's codes; what is left then goes to the update that called switch_on.
  for (int pass = 0; pass < kReplayPasses && (!work.empty() || !posted_codes.empty()); ++pass) {
    work.insert(work.end(), posted_codes.begin(), posted_codes.end());
    posted_codes.clear();
    const std::vector<int32_t> passing = filter_pairs(work);
    work.clear();
    for (StreamState& stream : streams) {
      if (!stream.enabled) continue;
      for (size_t t = 0; t < stream.stream->triggers.size(); ++t) {
        const formats::SoundTrigger& trigger = stream.stream->triggers[t];
        if (!stream.trigger_enabled[t] || trigger.kind != SoundTriggerKind::discrete) continue;
        for (int32_t code : passing)
          if (code == int32_t(trigger.number)) run_trigger(stream, t, 1, run);
      }
    }
  }
  states_only = false;
}

// Cuts the voices without a fade and leaves current_trigger alone, so callers that want the stream
// forgotten must reset it themselves.
void SoundSource::Impl::stop_stream(StreamState& stream, VoiceSink& sink) {
  if (stream.loop.id != 0) sink.remove_voice(stream.loop.id);
  for (const VoiceEntry& entry : stream.voices) sink.remove_voice(entry.id);
  stream.loop = VoiceEntry{};
  stream.voices.clear();
}

// Notes for each stream whether its loop still plays and where, so that switch_on can take it up
// again, then removes the voices.
void SoundSource::Impl::stop_all(VoiceSink& sink) {
  for (StreamState& stream : streams) {
    const VoiceEntry& loop = stream.loop;
    if (stream.current_trigger && loop.id != 0 && sink.is_voice_playing(loop.id) && loop.clip &&
        loop.clip->frames > 0) {
      // Estimated from elapsed time, without pitch: at 44100 Hz, 3 seconds into a clip of 88200
      // frames is 132300, which wraps to 44100.
      const uint64_t reached = loop.start_frame + uint64_t(double(loop.clip->sample_rate) * loop.age);
      stream.resume_frame = reached % loop.clip->frames;
    } else {
      stream.current_trigger.reset();
      stream.resume_frame.reset();
    }
    stop_stream(stream, sink);
  }
  active = false;
  // Values from before the pause must not count as the near side of a crossing after it.
  previous_valid = false;
}

void SoundSource::stop_all(VoiceSink& sink) { impl_->stop_all(sink); }

// The clips are dropped at once, so this helps only as far as the loader keeps them.
void SoundSource::load_all_clips() {
  for (const StreamState& stream : impl_->streams)
    for (const formats::SoundTrigger& trigger : stream.stream->triggers)
      for (const formats::SoundAction& action : trigger.actions)
        for (const formats::SoundFile& file : action.files) impl_->loader(file.name);
}

void SoundSource::set_remote_codes(std::vector<uint32_t> codes) { impl_->remote_codes = std::move(codes); }

// Gives the last fired trigger's index plus one while the stream was audible at its latest voice
// pass, otherwise 0.
uint32_t SoundSource::stream_state_code(size_t stream) const {
  if (stream >= impl_->streams.size()) return 0;
  const StreamState& state = impl_->streams[stream];
  return state.audible && state.last_trigger ? uint32_t(*state.last_trigger + 1) : 0;
}

// Reports the script's volume, not the one a set_stream_volume action put in place.
std::vector<StreamStateRecord> SoundSource::collect_stream_states() const {
  std::vector<StreamStateRecord> records;
  for (const StreamState& state : impl_->streams)
    records.push_back({state.current_trigger ? uint32_t(*state.current_trigger + 1) : 0, state.stream->volume,
                       uint32_t(state.stream->triggers.size())});
  return records;
}

// Packs the pairs into 32-bit words, pair 37 being bit 5 of word 1. A pair still at 255 sets
// neither bit, and there is no result before the first on or off code.
std::optional<TriggerStates> SoundSource::trigger_states() const {
  if (!impl_->pair_states_set) return std::nullopt;
  TriggerStates states;
  for (size_t j = 0; j < impl_->pair_states.size() && j < kKeptPairs; ++j) {
    const uint8_t state = impl_->pair_states[j];
    if (state == 0 || state == 1) states.known[j / 32] |= 1u << (j % 32);
    if (state == 1) states.on[j / 32] |= 1u << (j % 32);
  }
  return states;
}

bool SoundSource::is_active() const { return impl_->active; }

size_t SoundSource::voice_entries() const {
  size_t n = 0;
  for (const StreamState& stream : impl_->streams) n += stream.voices.size() + (stream.loop.id != 0 ? 1 : 0);
  return n;
}
void SoundSource::set_trace_name(std::string name) { impl_->trace_name = std::move(name); }
void SoundSource::set_random_loop_start(bool on) { impl_->random_loop_start = on; }

}  // namespace tarvelo::audio
