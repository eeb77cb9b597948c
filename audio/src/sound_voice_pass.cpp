// Each frame's gain, pitch and position for every voice of a stream, with its curves, distance
// attenuation and fades.
#include "sound_source_impl.h"

#include <algorithm>

namespace tarvelo::audio {

namespace {

constexpr float kLowestPitch = 0.01f;

// Fade-in and fade-out multiply, so a voice released halfway through its fade-in goes down from
// there without a jump.
float fade_factor(const VoiceEntry& entry) {
  float p = entry.fade_in > 0 ? std::min(1.0f, entry.age / entry.fade_in) : 1.0f;
  // Does not divide by zero, because run_trigger sets released_at only together with a positive
  // fade_out.
  if (entry.released_at >= 0) p *= std::max(0.0f, 1.0f - (entry.age - entry.released_at) / entry.fade_out);
  return p;
}

float curve_input(const formats::SoundCurve& curve, const Values& values) {
  const size_t k = size_t(curve.control);
  return k < kNoVariable ? values[k] : 0.0f;
}

}  // namespace

// Interpolates linearly between points in rising x and holds the end values outside them: (0, 1)
// and (10, 3) give 2 at 5. A curve without points gives 1, which leaves a gain unchanged.
float curve_value(const formats::SoundCurve& curve, float v) {
  const auto& points = curve.points;
  if (points.empty()) return 1;
  if (v <= points[0].x) return points[0].y;
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i].x < v) continue;
    const auto& a = points[i - 1];
    const auto& b = points[i];
    return a.x < b.x ? a.y + (b.y - a.y) * (v - a.x) / (b.x - a.x) : b.y;
  }
  return points.back().y;
}

float stream_attenuation(const formats::SoundStream& stream, float d, float deactivation) {
  const int32_t mode = stream.attenuation ? stream.attenuation->model : 0;
  // With factor 1 and distance 100 the gain is 0.75 at 50, 0.5 at 100 and 0.25 at 200. A factor of
  // 0 is taken as 1, which avoids the division.
  if (mode == 1) {
    const float a = stream.attenuation->factor, b = stream.attenuation->distance;
    const float f = a == 0 ? 0.5f : 0.5f / a;
    if (b <= 0) return 1;
    return d <= b ? 1 - f * d / b : f * b / d;
  }
  // Falls in a straight line from the factor to 0: factor 1 and distance 100 give 0.75 at 25.
  if (mode == 2) {
    const float a = stream.attenuation->factor, b = stream.attenuation->distance;
    return b > 0 ? std::max(0.0f, a - d / b) : 0.0f;
  }
  // The distance of half gain is 50, shrunk in proportion for deactivation distances under 250:
  // 100 gives 20. As it stays above 0, a distance of 0 takes the first branch and is not divided
  // by.
  float q = 50;
  if (deactivation != 0 && deactivation < 250) {
    q = deactivation * 0.004f * 50;
    if (q <= 0) return 1;
  }
  return d <= q ? (2 - d / q) * 0.5f : (q / d) * 0.5f;
}

void SoundSource::Impl::voice_pass(StreamState& state, float dt, const Run& run) {
  const formats::SoundStream& stream = *state.stream;
  const SoundInputs& inputs = run.inputs;
  const float deactivation = deactivation_distance();
  float gain = group->volume * stream.volume * state.volume * inputs.volume;
  if (stream.volume_curve)
    gain *= curve_value(*stream.volume_curve, curve_input(*stream.volume_curve, run.values));
  // Silenced, not stopped, so a loop runs on and is in place when the camera changes back.
  if (inputs.window_camera && !stream.window_camera) gain = 0;
  // A volume curve over distance takes the place of the attenuation, which would otherwise lower
  // the gain twice.
  const bool curve_on_distance =
      stream.volume_curve && stream.volume_curve->control == formats::SoundVariable::distance;
  if (inputs.attenuate && !curve_on_distance)
    gain *= stream_attenuation(stream, std::max(0.0f, run.values[1]), deactivation);
  // The source points count only if every index the stream names exists; the strongest one sets
  // the gain, and they are not summed.
  if (!stream.sources.empty() && !inputs.source_points.empty() &&
      std::all_of(stream.sources.begin(), stream.sources.end(),
                  [&](uint32_t i) { return i < inputs.source_points.size(); })) {
    float largest = 0;
    for (uint32_t i : stream.sources) {
      const SoundSourcePointState& point = inputs.source_points[i];
      const float g = stream.attenuation
                          ? stream_attenuation(stream, point.distance, deactivation) * point.gain
                          : point.gain;
      largest = std::max(largest, g);
    }
    gain *= largest;
  }
  const float frequency =
      stream.frequency_curve
          ? curve_value(*stream.frequency_curve, curve_input(*stream.frequency_curve, run.values))
          : 0.0f;
  // The frequency curve gives a sample rate, so 22050 on a 44100 Hz clip plays at pitch 0.5.
  // Without a curve the pitch is 1.
  auto pitch_of = [&](const VoiceEntry& entry) {
    if (!stream.frequency_curve) return 1.0f;
    const float rate = entry.clip && entry.clip->sample_rate > 0 ? float(entry.clip->sample_rate) : 0.0f;
    return std::max(kLowestPitch, rate > 0 ? frequency / rate : 1.0f);
  };
  auto drive = [&](VoiceEntry& entry) {
    entry.age += dt;
    run.sink.update_voice(entry.id, std::max(0.0f, gain * entry.gain * fade_factor(entry)), pitch_of(entry),
                          inputs.position);
  };

  if (state.loop.id != 0) {
    if (run.sink.is_voice_playing(state.loop.id)) {
      drive(state.loop);
    } else {
      // current_trigger stays as it is when a loop ends by itself; stop_all clears it later.
      trace(state, "loop " + state.loop.file + " ended");
      state.loop = VoiceEntry{};
    }
  }
  // A voice that has faded out may still be playing, so it must be removed from the sink; one that
  // has ended is just forgotten. Both go before the rest are driven.
  std::erase_if(state.voices, [&](const VoiceEntry& entry) {
    if (entry.released_at >= 0 && fade_factor(entry) <= 0) {
      run.sink.remove_voice(entry.id);
      return true;
    }
    return !run.sink.is_voice_playing(entry.id);
  });
  for (VoiceEntry& entry : state.voices) drive(entry);
  state.audible = (state.loop.id != 0 && run.sink.is_voice_playing(state.loop.id)) ||
                  std::any_of(state.voices.begin(), state.voices.end(),
                              [&](const VoiceEntry& entry) { return run.sink.is_voice_playing(entry.id); });
}

}  // namespace tarvelo::audio
