#pragma once
// The rain or snow sound heard at the camera while the precipitation has particles: the route's
// SOUND/rain_ex.sms or snow_ex.sms, else the content's global one.

#include <memory>

#include <glm/vec3.hpp>

#include "tarvelo/audio/voice_sink.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"

namespace tarvelo::viewer {

class WeatherSound {
 public:
  WeatherSound(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder);
  ~WeatherSound();
  WeatherSound(const WeatherSound&) = delete;
  WeatherSound& operator=(const WeatherSound&) = delete;

  // Once a frame: starts, switches or stops the sound. `raining`: the precipitation has
  // particles; nothing is read without `audio`. `outside` scales the volume.
  void update(float dt, bool raining, bool snow, const glm::vec3& position, float outside,
              audio::VoiceSink* audio);
  // Stops the voices and drops the source.
  void stop(audio::VoiceSink* audio);

  bool playing() const;
  bool playing_snow() const;
  // Scripts read so far, failed ones included (each failed one only once).
  size_t scripts_read() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::viewer
