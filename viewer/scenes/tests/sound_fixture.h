#pragma once
// A sound script that loops one file from its start, a short clip for it to play, and a sound
// engine that plays nothing.

#include "tarvelo/audio/voice_sink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvelo::viewer::testing {

struct SilentVoices final : audio::VoiceSink {
  uint32_t start_voice(std::shared_ptr<const audio::AudioClip>, uint8_t, uint8_t) override { return 0; }
  void release_voice(uint32_t) override {}
  void remove_voice(uint32_t) override {}
  void update_voice(uint32_t, float, float, const std::array<float, 3>&) override {}
  bool is_voice_playing(uint32_t) override { return false; }
  void seek_voice(uint32_t, uint64_t) override {}
  std::optional<uint64_t> voice_cursor(uint32_t) override { return std::nullopt; }
};

inline std::string script_looping(const std::string& file) {
  return "SIMISA@@@@@@@@@@JINX0x1t______\n\nTr_SMS (\n\tScalabiltyGroup( 0\n\t\tStreams ( 1\n\t\t\tStream (\n"
         "\t\t\t\tTriggers ( 1\n\t\t\t\t\tInitial_Trigger ( StartLoop ( 1 File ( \"" +
         file + "\" -1 ) SelectionMethod ( SequentialSelection ) ) )\n\t\t\t\t)\n\t\t\t)\n\t\t)\n\t)\n)\n";
}

// A short 16-bit mono PCM file, written from the format's description.
inline std::string wav_bytes() {
  const uint32_t samples = 2205, rate = 22050;
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) { out.push_back(char(v)), out.push_back(char(v >> 8)); };
  out += "RIFF";
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t((i % 50) * 400 - 10000)));
  return out;
}

}  // namespace tarvelo::viewer::testing
