#pragma once
// One car of a train as the view holds it: its definition, its id and number, where its files
// are, and what drawing and the sounds will keep beside it.

#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"
#include "tarvelo/simulation/trains/car_lights.h"
#include "tarvelo/viewer/train/activity/activity_records.h"
#include "tarvelo/viewer/train/drawing/car_shape_details.h"
#include "tarvelo/viewer/train/engineer/walk_box_memo.h"
#include "tarvelo/viewer/train/lights/light_switch_key.h"
#include "tarvelo/viewer/train/sounds/car_sounds.h"

namespace tarvelo::viewer {

// An exhaust's smoke texture as worked out from the name the engine file gives it: in the car's
// folder, else the default smoke texture.
struct ExhaustTexture {
  std::string name;
  core::VirtualPath path;
};

// Moved, never copied: cars move between Units when trains are coupled and split.
struct ViewCar {
  ViewCar() = default;
  ViewCar(ViewCar&&) = default;
  ViewCar& operator=(ViewCar&&) = default;
  ViewCar(const ViewCar&) = delete;
  ViewCar& operator=(const ViewCar&) = delete;

  const formats::WagonDefinition* definition = nullptr;  // owned by the view's wagon store
  std::uint32_t id = 0;                                  // never 0 once built
  // What the frame's passes over every car read, first: they touch each car's record.
  bool engine = false;
  bool flipped = false;
  bool cold = false;
  float rail_height = 0.3f;  // the model above the track, m; its wheels set it once read
  // Its Lights block's lights: each one's fade and cycle, whether it is switched on this frame,
  // and for a car of another player's train the on/off list the network sent.
  std::vector<simulation::Ramp> light_states;
  std::vector<std::uint8_t> lights_on;
  std::vector<std::uint8_t> remote_lights_on;
  // What `lights_on` was worked out from when the car's own train switched its lights.
  std::optional<LightSwitchKey> lights_switched_by;

  core::VirtualPath shape_path;  // not checked to exist
  std::string folder;            // under TRAINS/TRAINSET
  std::string file;              // the .eng or .wag name
  std::string file_as_written;   // in the consist's letter case
  std::vector<formats::FreightAnimation> freight_loads;
  std::vector<core::VirtualPath> freight_shapes;  // one per load, empty where none was found
  std::optional<std::uint64_t> activity_id;       // the train's, the same on every car
  std::uint32_t uid = 0;                          // the consist entry's UiD
  std::uint32_t number = 0;                       // (uid & 1023) | (train counter << 18)
  std::uint8_t pantograph_bits = 0;               // bit n-1 set while pantograph n is up
  std::uint8_t sounded_pantograph_bits = 0;       // the bits the last sound events told
  std::uint8_t remote_pantograph_bits = 0;        // as the network gives them for a remote car
  std::uint8_t engine_stopped = 0;                // a remote diesel whose engine the network says is off
  // Sound events since the last sound update: for the car's sounds, and for its cab's.
  std::vector<std::uint32_t> pending_events;
  std::vector<std::uint32_t> cab_events;
  // The car's aux sounds by their index, and one event list per index up to the highest.
  struct AuxSoundEntry {
    std::uint32_t index = 0;
  };
  std::vector<AuxSoundEntry> aux_sound_entries;
  std::vector<std::vector<std::uint32_t>> aux_events;
  // Track sounds of the last steps (0 and 2 a rail joint, 1 a junction); the sounds take them.
  std::vector<std::uint8_t> track_events;
  std::vector<ActivitySound> activity_sounds;  // the activity's sound objects on this car
  CarSounds sounds;                            // its own sets; the aux ones are listed above too
  // Appends `codes` in order to the car's, its cab's and every aux sound's queue.
  void append_events(std::span<const std::uint32_t> codes);

  // One per exhaust of a diesel, made when the car is built rather than by every frame.
  std::vector<ExhaustTexture> exhaust_textures;

  // Model requests and drawing.
  bool shape_requested = false;
  std::future<renderer::StreamedModelAsset> shape_load;  // invalid once taken, or never started
  bool freight_requested = false;
  bool details_done = false;  // the model is there and its details were read
  CarShapeDetails details;
  WalkBoxMemo walk_box;  // the walk world's box of the car, while it stands
};

}  // namespace tarvelo::viewer
