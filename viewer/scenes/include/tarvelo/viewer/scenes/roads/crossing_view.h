#pragma once
// The route's level crossings: closed and warning for the trains near them, gates and lights
// posed, a sound near the camera, and the state of every road item they close.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/audio/sound_source.h"
#include "tarvelo/audio/voice_sink.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/scenes/roads/world_object_tiles.h"

namespace tarvelo::viewer {

// What the crossings need of a train: its two ends, its length and its speed (positive towards
// the front).
struct CrossingTrain {
  std::optional<simulation::TrackTraveller> front, rear;
  double length = 0;
  float speed = 0;
};
// Empty for a train that is not on a network or has no cars.
std::optional<CrossingTrain> crossing_train_of(const simulation::Train& train);

// The sound of one crossing, as the view drives it.
class CrossingSound {
 public:
  virtual ~CrossingSound() = default;
  virtual void update(float dt, const audio::SoundInputs& inputs, audio::VoiceSink& sink) = 0;
  virtual void stop_all(audio::VoiceSink& sink) = 0;
};
// Makes the sound of the crossing with this UiD; null when there is none to play.
using CrossingSoundMaker = std::function<std::unique_ptr<CrossingSound>(uint32_t uid)>;

// Gate parts ("gate…") follow the gate, light parts ("signal…") the lights; a shape without
// either moves every animated part with the gate. Empty for a shape without animations.
std::vector<renderer::PartOverride> crossing_part_overrides(const formats::ShapeModel& shape, float gate,
                                                            float signal_phase);

class CrossingView {
 public:
  struct Approach {
    float time = 0;      // s until the train reaches the item; 0 under a train
    float distance = 0;  // m; -1 under a train
  };
  struct Crossing {
    formats::WorldObjectPlacement object;
    glm::vec3 position{0.0f};
    bool closing = false;
    bool warning = false;
    float gate = 0;          // 0 open, 1 closed
    float signal_phase = 0;  // 0 … 1
    bool signal_rising = true;
    std::unique_ptr<CrossingSound> sound;
    std::vector<int32_t> pending_triggers;
    bool seen = false;
  };

  // The network may be null; it must outlive the view. Without a maker the crossing sound is
  // "crossing.sms" of the route's SOUND folder, else of the content's.
  CrossingView(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder,
               const simulation::TrackNetwork* network, CrossingSoundMaker sounds = {});
  ~CrossingView();
  CrossingView(const CrossingView&) = delete;
  CrossingView& operator=(const CrossingView&) = delete;

  void update(float dt, std::span<const renderer::LoadedObject> objects,
              std::span<const simulation::Train* const> trains, const glm::vec3& camera,
              audio::VoiceSink* sink, float outside);
  void update(float dt, std::span<const renderer::LoadedObject> objects,
              std::span<const CrossingTrain> trains, const glm::vec3& camera, audio::VoiceSink* sink,
              float outside);

  // No value when the object is no known crossing or its model or shape is not loaded.
  std::optional<std::vector<renderer::PartOverride>> part_overrides(
      const renderer::LoadedObject& object, const renderer::ModelLibrary& models) const;
  // 0 open; 1 or 2 (warning plus closing) when a crossing closes the road item.
  uint8_t road_state(uint32_t id) const;
  // Sets a road item's state until the next update, as a crossing would publish it.
  void publish_road_state(uint32_t id, uint8_t state) { road_states_[id] = state; }
  uint64_t closed_count() const;
  uint64_t crossing_count() const { return crossings_.size(); }
  void stop_sounds(audio::VoiceSink& sink);

  // This update's approach of a track item, and a crossing by its key.
  std::optional<Approach> approach(uint32_t item) const;
  const Crossing* crossing(const WorldObjectKey& key) const;
  uint64_t tile_reads() const { return tiles_.reads_started(); }

 private:
  void mark_trains(std::span<const CrossingTrain> trains);
  void record(uint32_t item, float time, float distance);
  void decide(Crossing& crossing, float dt);
  void run_sound(Crossing& crossing, float dt, const glm::vec3& camera, audio::VoiceSink& sink,
                 float outside);
  std::unique_ptr<CrossingSound> start_sound(uint32_t uid);

  std::shared_ptr<const core::Vfs> vfs_;
  core::VirtualPath route_folder_;
  const simulation::TrackNetwork* network_ = nullptr;
  WorldObjectTiles tiles_;
  std::map<WorldObjectKey, Crossing> crossings_;
  // The nearest approach to each track item, by item id, rebuilt every update: a slot holds one
  // of this update only when its mark is the update's, so the table is cleared by a new mark.
  struct ApproachSlot {
    Approach approach;
    uint32_t mark = 0;
  };
  const Approach* find_approach(uint32_t item) const;
  std::vector<ApproachSlot> approaches_;
  uint32_t approach_mark_ = 0;
  std::unordered_map<uint32_t, uint8_t> road_states_;
  CrossingSoundMaker sounds_;
  struct SoundScriptState;
  std::unique_ptr<SoundScriptState> script_;
};

}  // namespace tarvelo::viewer
