// Mixing on request for an engine without a device: what tests and offline runs listen to.
#include "audio_engine_impl.h"

namespace tarvelo::audio {

// Gives frames * channels() interleaved floats, or an empty vector when the engine is closed or
// plays through a device.
std::vector<float> AudioEngine::render(uint64_t frames) {
  Impl& s = *impl_;
  if (!s.open || s.use_device) return {};
  std::vector<float> out(frames * channels(), 0.0f);
  // A paused engine is not read at all, so its time stands still while the caller gets the full
  // length of silence.
  if (paused_ || frames == 0) return out;
  ma_uint64 read = 0;
  ma_engine_read_pcm_frames(&s.engine, out.data(), frames, &read);
  return out;
}

bool AudioEngine::render_to_wav(const std::filesystem::path& path, uint64_t frames) {
  const std::vector<float> samples = render(frames);
  // Empty samples for a non-zero request mean that render refused; a request for zero frames
  // passes this test.
  if (samples.empty() && frames > 0) return false;
  ma_encoder_config config =
      ma_encoder_config_init(ma_encoding_format_wav, ma_format_f32, channels(), sample_rate());
  ma_encoder encoder;
  if (ma_encoder_init_file(path.c_str(), &config, &encoder) != MA_SUCCESS) return false;
  ma_uint64 written = 0;
  const ma_result result = ma_encoder_write_pcm_frames(&encoder, samples.data(), frames, &written);
  // Closing completes the WAV header, so it comes before the return on success and failure alike.
  ma_encoder_uninit(&encoder);
  return result == MA_SUCCESS && written == frames;
}

uint32_t AudioEngine::channels() const { return impl_->open ? ma_engine_get_channels(&impl_->engine) : 0; }
uint32_t AudioEngine::sample_rate() const {
  return impl_->open ? ma_engine_get_sample_rate(&impl_->engine) : 0;
}

}  // namespace tarvelo::audio
