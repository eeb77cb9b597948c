// The audio engine stands on miniaudio: its WAV decoder and a device on the null backend, which
// runs its data callback without any sound card.
#include <gtest/gtest.h>

#include <miniaudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Exercises miniaudio directly, without the engine's own types. The byte writers build a sine WAV
// whose samples stay in memory, so the first test can compare the decoder's output with them value
// by value. The second expects a refusal for text that merely starts like a RIFF file, and the
// third counts frames in a device callback. The files have fixed names in the temp directory and
// are removed as their test's last step.
void put_u32(std::ofstream& out, uint32_t v) {
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.write(b, 4);
}
void put_u16(std::ofstream& out, uint16_t v) {
  const char b[2] = {char(v), char(v >> 8)};
  out.write(b, 2);
}

// A mono 16-bit PCM WAV file written field by field from the RIFF layout.
std::vector<int16_t> write_sine_wav(const std::filesystem::path& path, uint32_t rate, uint32_t frames) {
  std::vector<int16_t> samples(frames);
  for (uint32_t i = 0; i < frames; ++i)
    samples[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
  // The stream closes when it goes out of scope on return, so the file is complete before the
  // caller opens it.
  std::ofstream out(path, std::ios::binary);
  const uint32_t data_bytes = frames * 2;
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36. With 2205 frames, data_bytes is 4410 and the field holds 4446.
  put_u32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // channels
  put_u32(out, rate);
  put_u32(out, rate * 2);  // byte rate
  put_u16(out, 2);         // block align
  put_u16(out, 16);        // bits per sample
  out.write("data", 4);
  put_u32(out, data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
  return samples;
}

}  // namespace

TEST(MiniaudioBackend, DecodesAWavFileTheTestWrote) {
  auto path = std::filesystem::temp_directory_path() / "tarvelo_audio_sine.wav";
  auto samples = write_sine_wav(path, 22050, 2205);

  // Zero channels and zero rate keep the file's own values, so the checks below see what its
  // header says. Asking for s16, the stored format, avoids a conversion and lets the samples match
  // exactly.
  ma_decoder_config config = ma_decoder_config_init(ma_format_s16, 0, 0);
  ma_decoder decoder;
  ASSERT_EQ(ma_decoder_init_file(path.c_str(), &config, &decoder), MA_SUCCESS);
  EXPECT_EQ(decoder.outputChannels, 1u);
  EXPECT_EQ(decoder.outputSampleRate, 22050u);
  ma_uint64 length = 0;
  ASSERT_EQ(ma_decoder_get_length_in_pcm_frames(&decoder, &length), MA_SUCCESS);
  EXPECT_EQ(length, samples.size());

  std::vector<int16_t> decoded(samples.size());
  ma_uint64 read = 0;
  ASSERT_EQ(ma_decoder_read_pcm_frames(&decoder, decoded.data(), decoded.size(), &read), MA_SUCCESS);
  EXPECT_EQ(read, samples.size());
  EXPECT_EQ(decoded, samples);
  ma_decoder_uninit(&decoder);
  std::filesystem::remove(path);
}

TEST(MiniaudioBackend, RejectsAFileThatIsNotAudio) {
  auto path = std::filesystem::temp_directory_path() / "tarvelo_audio_garbage.wav";
  std::ofstream(path, std::ios::binary) << "RIFF....not a wave at all";
  ma_decoder decoder;
  EXPECT_NE(ma_decoder_init_file(path.c_str(), nullptr, &decoder), MA_SUCCESS);
  std::filesystem::remove(path);
}

TEST(MiniaudioBackend, NullBackendDeviceRunsItsCallback) {
  ma_backend backends[] = {ma_backend_null};
  ma_context context;
  ASSERT_EQ(ma_context_init(backends, 1, nullptr, &context), MA_SUCCESS);

  std::atomic<uint64_t> frames_played{0};
  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = ma_format_f32;
  config.playback.channels = 2;
  config.sampleRate = 48000;
  config.pUserData = &frames_played;
  // Runs on miniaudio's device thread, hence the atomic counter. Output is interleaved stereo, so
  // 480 frames would mean 960 floats to fill.
  config.dataCallback = [](ma_device* device, void* output, const void*, ma_uint32 frames) {
    std::fill_n(static_cast<float*>(output), frames * 2, 0.0f);
    static_cast<std::atomic<uint64_t>*>(device->pUserData)->fetch_add(frames);
  };
  ma_device device;
  ASSERT_EQ(ma_device_init(&context, &config, &device), MA_SUCCESS);
  ASSERT_EQ(ma_device_start(&device), MA_SUCCESS);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (frames_played.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Stops the callback thread, so it must come before the context goes and before frames_played
  // leaves scope.
  ma_device_uninit(&device);
  ma_context_uninit(&context);
  EXPECT_GT(frames_played.load(), 0u);
}
