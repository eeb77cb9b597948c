#pragma once
// The trains' sounds: each car's exterior set, the driven car's cab set, its DLL's aux sounds and
// an activity's sounds, heard from the room of the cab the listener is in; the one clip cache of
// them all, and the sources of cars that left the route until they are stopped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/audio/audio_clip.h"
#include "tarvelo/audio/clip_cache.h"
#include "tarvelo/audio/sound_source.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/viewer/train/units/view_unit.h"

namespace tarvelo::audio {
class VoiceSink;
}  // namespace tarvelo::audio

namespace tarvelo::viewer {

class CabView;
class TrainModel;
struct ViewerCamera;

class TrainSounds {
 public:
  // The room of the viewed cab the listener is in, once a frame before update.
  void find_listener_room(TrainModel& model, const ViewerCamera& camera);
  // The cars' exterior, cab, aux and activity sounds; `audio` is the audio engine, or a stand-in.
  void update(TrainModel& model, float dt, const ViewerCamera& camera, audio::VoiceSink& audio);
  // Every car's sources stopped, and those of cars that left.
  void stop_all(TrainModel& model, audio::VoiceSink& sink);
  // Without sound the cars' event lists are let go each frame, so they do not pile up.
  void drop_events(TrainModel& model);
  // A clip named by the sound definition at `script`, from the one clip cache; null when no file
  // answers the name.
  std::shared_ptr<const audio::AudioClip> clip(const TrainModel& model, const core::VirtualPath& script,
                                               const std::string& name);

  // How much of the outside the listener hears: 1 outside every cab's rooms.
  float outside_heard() const { return outside_heard_; }
  // The status line's part for the listener's room; empty outside a cab with rooms.
  std::string listener_status() const;
  // The trains window's choice: the cars' loops start at random points.
  bool random_loop_starts() const { return random_loop_starts_ != 0; }
  void set_random_loop_starts(bool on) { random_loop_starts_ = on ? 1 : 0; }
  // Sources of cars that left the route, stopped by the next update.
  bool holds_retired_sources() const { return !retired_sources_.empty(); }

 private:
  void update_cab_sound(TrainModel& model, ViewUnit& unit, std::size_t unit_index, std::size_t car,
                        const audio::SoundInputs& inputs, float dt, const ViewerCamera& camera,
                        audio::VoiceSink& audio);
  void update_aux_sounds(TrainModel& model, ViewUnit& unit, std::size_t unit_index, std::size_t car,
                         const audio::SoundInputs& inputs, float dt, const ViewerCamera& camera,
                         audio::VoiceSink& audio);
  void update_activity_sounds(TrainModel& model, ViewUnit& unit, std::size_t unit_index, std::size_t car,
                              const audio::SoundInputs& inputs, float dt, audio::VoiceSink& audio);

  std::unique_ptr<audio::ClipCache> clips_;  // made by the first update
  std::uint8_t random_loop_starts_ = 1;
  std::uint8_t random_loop_starts_given_ = 1;  // what the cars' sources were last given
  // They outlive the Units, whose sources come here as their cars go.
  std::vector<std::unique_ptr<audio::SoundSource>> retired_sources_;
  // Where the listener is in the cab he is in (room -1: outside every room, or no cab).
  const CabView* listener_cab_ = nullptr;
  std::int32_t listener_room_ = -1;
  glm::vec3 listener_in_cab_{0.0f};
  float outside_heard_ = 1.0f;
  std::int32_t traced_room_ = -2;  // the room of the last trace line
  std::vector<audio::SoundSourcePointState> cab_source_gains_;
};

}  // namespace tarvelo::viewer
