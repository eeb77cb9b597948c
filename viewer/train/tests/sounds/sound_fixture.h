#pragma once
// The train sounds over demo copies whose sound definitions a test writes: short clips, sound
// definitions built from a few triggers, a sink that records which clip starts in which frame,
// and a source made alone with a given seed to compare a car's sounds with.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../train_view_fixture.h"
#include "tarvelo/audio/sound_source.h"
#include "tarvelo/audio/voice_sink.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/sound/sound_script.h"

namespace tarvelo::viewer::testing {

// 0.05 s of a tone, 16-bit mono PCM at 8000 Hz.
inline std::string wav_bytes() {
  const std::uint32_t samples = 400, rate = 8000;
  std::string data;
  for (std::uint32_t i = 0; i < samples; ++i) {
    const auto v = static_cast<std::int16_t>(8000.0 * std::sin(i * 0.3));
    data.push_back(static_cast<char>(v & 0xFF));
    data.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  const auto u32 = [](std::uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  };
  const auto u16 = [](std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  const std::string fmt = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
  return "RIFF" + u32(4 + 8 + 16 + 8 + static_cast<std::uint32_t>(data.size())) + "WAVE" + "fmt " + u32(16) +
         fmt + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
}

// Sound definition texts.
inline std::string one_shot_now_and_then(const std::string& clip) {
  return "Random_Trigger ( Delay_Min_Max ( 0.1 0.6 ) PlayOneShot ( 1 File ( \"" + clip +
         "\" -1 ) SelectionMethod ( SequentialSelection ) ) )";
}
inline std::string loop_from_start(const std::string& clip) {
  return "Initial_Trigger ( StartLoop ( 1 File ( \"" + clip +
         "\" -1 ) SelectionMethod ( SequentialSelection ) ) )";
}
inline std::string stream(const std::string& trigger, const std::string& curve = "") {
  return "Stream ( Triggers ( 1 " + trigger + " ) " + curve + " )";
}
// `cameras`: the activation's camera blocks; the group is off beyond `distance` metres.
inline std::string group(int level, const std::vector<std::string>& streams,
                         const std::string& cameras = "ExternalCam ( ) CabCam ( ) PassengerCam ( )",
                         int distance = 500) {
  std::string text = "ScalabiltyGroup ( " + std::to_string(level) + " Activation ( " + cameras +
                     " Distance ( " + std::to_string(distance) + " ) ) Deactivation ( Distance ( " +
                     std::to_string(distance) + " ) ) Streams ( " + std::to_string(streams.size());
  for (const std::string& s : streams) text += " " + s;
  return text + " ) )\r\n";
}
inline std::string sms(const std::vector<std::string>& groups) {
  std::string text = "SIMISA@@@@@@@@@@JINX0x1t______\r\n\r\nTr_SMS (\r\n";
  for (const std::string& g : groups) text += g;
  return text + ")\r\n";
}

// Every voice a source starts, by the frame it started in; one-shots end at once, loops play on.
class FrameSink : public audio::VoiceSink {
 public:
  struct Voice {
    const audio::AudioClip* clip = nullptr;
    std::uint8_t spatial = 0;
    float volume = -1;
    bool loops = false;
  };
  struct Start {
    int frame = 0;
    const audio::AudioClip* clip = nullptr;
    std::uint8_t spatial = 0;
  };

  std::uint32_t start_voice(std::shared_ptr<const audio::AudioClip> clip, std::uint8_t mode,
                            std::uint8_t spatial) override {
    starts.push_back({frame, clip.get(), spatial});
    if (mode != audio::kPlayOnce) voices[next_] = {clip.get(), spatial, -1, true};
    clips.push_back(std::move(clip));
    return next_++;
  }
  void release_voice(std::uint32_t id) override { voices.erase(id); }
  void remove_voice(std::uint32_t id) override { voices.erase(id); }
  void update_voice(std::uint32_t id, float volume, float, const std::array<float, 3>&) override {
    if (auto v = voices.find(id); v != voices.end()) v->second.volume = volume;
  }
  bool is_voice_playing(std::uint32_t id) override { return voices.count(id) != 0; }
  void seek_voice(std::uint32_t, std::uint64_t) override {}
  std::optional<std::uint64_t> voice_cursor(std::uint32_t) override { return std::nullopt; }

  // The frames in which voices of the clip started.
  std::vector<int> frames_of(const audio::AudioClip* clip) const {
    std::vector<int> out;
    for (const Start& s : starts)
      if (s.clip == clip) out.push_back(s.frame);
    return out;
  }
  // The loops of the clip that play now.
  std::vector<Voice> loops_of(const audio::AudioClip* clip) const {
    std::vector<Voice> out;
    for (const auto& [id, v] : voices)
      if (v.clip == clip) out.push_back(v);
    return out;
  }

  int frame = 0;
  std::vector<Start> starts;
  std::map<std::uint32_t, Voice> voices;
  std::vector<std::shared_ptr<const audio::AudioClip>> clips;

 private:
  std::uint32_t next_ = 1;
};

// A demo copy with the files a test adds, and a view over it whose camera looks at a point.
struct SoundView : DemoView {
  explicit SoundView(const std::filesystem::path& demo_folder) : DemoView(demo_folder), root(demo_folder) {}

  void frames(int count, FrameSink& sink, float dt = 0.05f) {
    for (int i = 0; i < count; ++i, ++sink.frame) view->sounds.update(*view, dt, camera, sink);
  }
  // The camera close to the car: the eye within a few metres of it.
  void look_at(std::size_t unit, std::size_t car) {
    const auto ends = view->car_position(view->units[unit], car);
    if (ends) camera.target = (ends->front + ends->rear) * 0.5f;
    camera.distance = 4.0f;
  }
  std::shared_ptr<const audio::AudioClip> clip(const std::string& sms_path, const std::string& name) {
    return view->sounds.clip(*view, *core::VirtualPath::parse(sms_path), name);
  }
  formats::WagonDefinition& definition(std::size_t unit, std::size_t car) {
    for (auto& d : view->consists.definitions_for_tests())
      if (d.get() == view->units[unit].cars[car].definition) return *d;
    throw std::logic_error("no such definition");
  }

  std::filesystem::path root;
  ViewerCamera camera;
};

// The frames in which a source made alone, from the same definition with `seed`, starts voices
// of the clip `name`, fed as a car's sound is: one 0.05 s frame after another, near enough to be on.
inline std::vector<int> reference_frames(const core::Vfs& vfs, const std::string& sms_path, std::uint8_t mode,
                                         std::uint32_t seed, const std::string& name, int count) {
  const auto path = *core::VirtualPath::parse(sms_path);
  auto script = std::make_shared<formats::SoundScript>(formats::load_sound_script(vfs, path));
  std::map<std::string, std::shared_ptr<audio::AudioClip>> clips;
  const auto clip_of = [&clips](const std::string& file) {
    auto& c = clips[core::to_lower_utf8(file)];
    if (!c) {
      c = std::make_shared<audio::AudioClip>();
      c->channels = 1;
      c->sample_rate = 8000;
      c->frames = 400;
      c->samples.assign(400, 0.0f);
    }
    return c;
  };
  audio::SoundSource source(script, script->pick_group(mode), mode, clip_of, seed);
  FrameSink sink;
  audio::SoundInputs in;
  for (; sink.frame < count; ++sink.frame) source.update(0.05f, in, sink);
  return sink.frames_of(clip_of(name).get());
}

}  // namespace tarvelo::viewer::testing
