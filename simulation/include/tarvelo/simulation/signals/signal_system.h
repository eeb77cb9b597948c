#pragma once
// The signals of one route while it is driven: every head of the world's signal objects tied to
// its track item, its signal type and compiled script. A 0.05 s tick finds the track the trains
// cover and the junctions that moved, runs the heads of every train's chain far to near and the
// other heads whose inputs changed, and notes the signals that trains passed.
//
// One variable store per compiled script is shared by all heads of its type, and heads run in a
// fixed order (chains far to near, train by train, then the free heads by index), so a run
// repeats exactly; scripts that read their own earlier values see the store's last writer.

#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/world/world_tile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;
class Train;

struct JunctionLink {
  uint32_t junction = 0;
  uint32_t branch = 0;
};

struct SignalHead {
  uint32_t signal = 0;
  uint32_t unit = 0;
  uint32_t track_item = 0;
  const formats::SignalType* type = nullptr;
  const formats::SignalScript* script = nullptr;
  bool located = false;
  uint32_t node = 0;
  double offset = 0;
  bool forward = true;
  std::vector<JunctionLink> junction_links;
  uint32_t features = 0;
  float state = 0;
  float draw_state = 0;
  float enabled = 0;
  float speed = -1;
  float mode = 0;
  float flash_time = 0;

  // The state as 0..9, saturating.
  int aspect_index() const;
};

struct SignalObject {
  formats::WorldObjectPlacement placement;
  std::vector<uint32_t> heads;
};

struct SignalOverride {
  uint8_t mode = 0;
  bool has_mode = false;
  uint8_t aspect = 0;
  bool has_aspect = false;
  int32_t draw_state = 0;  // -2: the draw state of the forced aspect
  bool has_draw_state = false;
  float speed = 0;
  bool has_speed = false;
};

struct TrainSignalChoice {
  uint8_t mode = 0;  // 0 NORMAL, 1 SHUNT
  bool has_mode = false;
  bool obeys_distance = false;
  bool obeys_shunting = false;
  bool obeys_info = false;
};

struct SignalGroup {
  uint32_t signal = 0;
  std::vector<uint32_t> heads;
  double distance = 0;
  int32_t function = 5;
  float aspect = 0;
  float speed = -1;
  float mode = 0;
};

struct NextSignal {
  bool valid = false;
  int32_t signal = 0;
  double distance = 0;
  uint8_t aspect = 0;
  float speed = -1;

  bool operator==(const NextSignal&) const = default;
};

struct TrainSignals {
  std::vector<SignalGroup> ahead;
  std::vector<SignalGroup> behind;
  bool leading_is_front = true;
  NextSignal next;
  int32_t previous_signal = -1;
  double previous_distance = 0;
  float seen_aspect = 0;
};

struct PassedSignal {
  uint64_t train = 0;
  int32_t signal = 0;
  uint8_t aspect = 0;

  bool operator==(const PassedSignal&) const = default;
};

struct SignalSummary {
  uint32_t signal = 0;
  double distance = 0;
  uint32_t normal = 0;
  uint32_t distant = 0;
  uint32_t shunting = 0;
  uint32_t info = 0;
  uint32_t functions = 0;  // 1 NORMAL, 2 DISTANCE, 4 SHUNTING, 8 INFO
  float speed = -1;
};

struct AspectDrawState {
  int32_t draw_state = -1;
  float speed = -1;
};

// The first aspect record of the type for that aspect; {-1, -1} when none.
AspectDrawState aspect_draw_state(const formats::SignalType& type, int32_t aspect);

class SignalSystem {
 public:
  struct Impl;

  // The network must outlive the system. Unresolvable heads are kept and noted in `messages`.
  SignalSystem(const TrackNetwork& network, std::shared_ptr<const formats::SignalConfig> config,
               std::shared_ptr<const formats::SignalScriptFile> scripts,
               std::vector<formats::WorldObjectPlacement> placements);
  ~SignalSystem();
  SignalSystem(const SignalSystem&) = delete;
  SignalSystem& operator=(const SignalSystem&) = delete;

  void step(std::span<Train* const> trains, double dt);
  std::vector<PassedSignal> take_pending();
  void set_first_callback(std::function<std::optional<double>(const Train&)> callback);
  void set_second_callback(std::function<bool(const Train&)> callback);

  NextSignal train_state(const Train& train) const;
  std::vector<SignalSummary> train_signals(const Train& train, bool front) const;
  int32_t block_state(uint32_t head, int32_t function) const;
  int32_t route_set(uint32_t head, int32_t function) const;
  void force_state(uint32_t head, const SignalOverride& forced);
  const SignalOverride* forced_state(uint32_t head) const;
  bool release_signal(uint32_t head);
  bool runs_every_step(uint32_t head) const;
  std::vector<std::pair<std::string, float>> script_variables(uint32_t head) const;
  void set_train_choice(uint64_t train, const TrainSignalChoice& choice);
  TrainSignalChoice train_choice(uint64_t train) const;

  std::unique_ptr<Impl> impl;
  std::shared_ptr<const formats::SignalConfig> config;
  std::shared_ptr<const formats::SignalScriptFile> scripts;
  std::vector<SignalHead> heads;
  std::vector<SignalObject> signals;
  std::vector<std::string> messages;
  uint64_t head_count = 0;
  uint64_t chain_runs = 0;
  uint64_t free_runs = 0;
  uint64_t every_step_heads = 0;
  uint64_t heads_without_script = 0;
  uint64_t heads_off_network = 0;
  bool run_all = false;
};

}  // namespace tarvelo::simulation
