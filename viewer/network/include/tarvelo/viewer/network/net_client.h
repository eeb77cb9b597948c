#pragma once
// The simulator's side of a network game once the window runs: the server's snapshot and every
// message it sends turned into changes of the local world, and the player's position sent back.
// Everything runs on the main thread, inside the route scene's update.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarvelo/net/message.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/simulation/traffic/remote_path.h"
#include "tarvelo/viewer/scenes/interfaces/net_client.h"
#include "tarvelo/viewer/train/consists/train_to_place.h"

namespace tarvelo::net {
class RtsConnection;
}  // namespace tarvelo::net

namespace tarvelo::viewer {

class TrainView;

// The console log keeps at most this many lines whatever adds them; a console_reply trims it
// further to the newest kConsoleReplyLines.
inline constexpr std::size_t kConsoleLogLines = 10000;
inline constexpr std::size_t kConsoleReplyLines = 500;
// Remote trains beyond this are asked for again only once they come within kNearAgain.
inline constexpr double kFarAway = 3000.0;
inline constexpr double kNearAgain = 2900.0;
// A remote train that does not fit: more cars than this.
inline constexpr std::size_t kMaxRemoteCars = 1000;
// Our trains' car states go out at most this often, their sound values this often, and their whole
// look at most once in kStateAnswerGap however often it is asked for.
inline constexpr double kCarStateGap = 0.25;
inline constexpr double kSoundValuesGap = 0.2;
inline constexpr double kStateAnswerGap = 2.0;

class NetClient final : public PlayClient {
 public:
  struct OwnTrain {
    net::TrainRecord record;
    std::uint64_t local_train = 0;  // 0: not on the local track
    std::optional<net::TrainPosition> pending_position;
    bool moving = false;
    bool sent_once = false;
    double next_position_time = 0, next_car_state_time = 0, next_sound_values_time = 0;
    std::vector<std::array<float, 9>> last_sound_values;
    std::vector<std::vector<std::uint8_t>> last_lights;
    std::vector<std::array<std::uint8_t, 2>> last_car_states;
    std::size_t derailed_cars_sent = 0;
  };
  struct RemoteTrain {
    net::TrainRecord record;
    std::uint64_t local_train = 0;
    simulation::RemotePath motion;
    bool car_count_noted = false;
    std::vector<std::uint8_t> pantographs;  // 255 before any came
    bool far = false;
  };
  struct RouteLeftEntry {
    float metres = 0;
    bool rear_first = false;
  };

  NetClient(std::shared_ptr<net::RtsConnection> connection, net::Snapshot snapshot,
            std::vector<net::Message> leftovers, bool console);
  ~NetClient() override;
  NetClient(const NetClient&) = delete;
  NetClient& operator=(const NetClient&) = delete;

  // PlayClient: the scene's trains are a train view's.
  void update(simulation::TrackNetwork& network, simulation::SignalSystem* signals, SceneTrains& trains,
              const PlayerPosition& player) override;
  bool paused() const override;
  std::optional<double> take_server_time() override;
  std::vector<ServerNotice> take_notices() override;
  bool console_login() const override;

  // The dispatcher's requests: sent to the server, never applied here; their effect comes back as
  // the server's messages.
  const std::vector<std::string>& console_log() const override;
  const std::optional<net::ConsoleState>& console_state() const override;
  void send_console_command(const std::string& text) override;
  void queue_command(const std::string& line) override;
  void place_train(const net::ConsolePlace& request) override;
  std::uint32_t net_id(std::uint64_t local_train) const override;
  std::optional<std::uint64_t> local_train_id(std::uint32_t net_id) const override;
  void send_junction(std::uint32_t node, std::uint32_t branch) override;
  void send_route(std::uint32_t net_id, float metres, bool rear_first) override;
  std::optional<std::pair<float, bool>> route_left_of(std::uint32_t net_id) const override;

  // The frame: position, near check, the snapshot once, signal heads, messages, remote trains.
  void update(simulation::TrackNetwork& network, simulation::SignalSystem* signals, TrainView& view,
              const PlayerPosition& player);
  void apply_message(const net::Message& message, simulation::TrackNetwork& network,
                     simulation::SignalSystem* signals, TrainView& view, double now);
  std::uint32_t driven_train_net_id(const TrainView& view) const;

  // The trains of the network game.
  void apply_ownership(const net::TrainAssign& message, TrainView& view,
                       const simulation::TrackNetwork& network);
  bool put_own_train_on_track(OwnTrain& train, bool driven, TrainView& view,
                              const simulation::TrackNetwork& network);
  void place_remote_train(RemoteTrain& train, const net::TrainPosition& position,
                          const simulation::TrackNetwork& network, TrainView& view, double now);
  // Empty when a car does not fit, with the reason.
  std::optional<TrainToPlace> make_train_to_place(const net::TrainRecord& record,
                                                  const simulation::TrackLocation& place, std::string* error);
  void take_own_train_off(OwnTrain& train, TrainView& view);
  void apply_couple(const net::Couple& message, TrainView& view);
  void join_into_own_train(const net::Couple& message, TrainView& view);
  void apply_uncouple(const net::Uncouple& message, TrainView& view);
  void apply_train_id(const net::TrainIdChange& message);
  void move_remote_trains(const simulation::TrackNetwork& network, TrainView& view, double now);

  // Our trains' looks: lights as they switch and car states every kCarStateGap, only what changed;
  // forced, every light that is on and every car's state.
  void send_car_states(std::uint32_t id, OwnTrain& train, TrainView& view, bool force);
  // Sound triggers as they fire, and a car's values every kSoundValuesGap when they changed.
  void send_car_sounds(std::uint32_t id, OwnTrain& train, TrainView& view, double now);
  // Our trains to the server: where they are, that they stand, derailments; and the cuts and
  // couplings the train view made of them since the last frame.
  void send_own_trains(TrainView& view, double now);
  void send_consist_changes(TrainView& view);

  // What the game holds, for the dispatcher's console and the tests.
  const std::map<std::uint32_t, OwnTrain>& own_trains() const;
  const std::map<std::uint32_t, RemoteTrain>& remote_trains() const;
  const std::map<std::uint32_t, RouteLeftEntry>& route_left() const;
  const std::vector<net::SignalHeadRecord>& pending_signal_heads() const;
  bool server_gone() const;
  std::uint32_t next_part_id() const;
  // Seconds since the client was made; tests move it on instead of waiting.
  double now() const;
  void advance_clock(double seconds);
  // From here on only advance_clock moves it, so that a test's waits take no time.
  void hold_clock();

  struct Impl;

 private:
  // The snapshot on the first update: junctions, supply, signal heads, our trains, the others.
  void apply_snapshot_once(simulation::TrackNetwork& network, TrainView& view, double now);
  // The server asks for the look of one of our trains.
  void answer_state_request(std::uint32_t train, TrainView& view);
  void send_state_answer(std::uint32_t id, OwnTrain& train, TrainView& view);
  // The held state answers that are due, then the car states and sounds of our placed trains.
  void send_car_looks(TrainView& view, double now);
  // The loads the electrification logged since the last frame, sent or dropped.
  void send_substation_loads(TrainView& view);
  void apply_train_message(const net::Message& message, const simulation::TrackNetwork& network,
                           TrainView& view, double now);

  std::unique_ptr<Impl> impl_;
};

// The route scene's maker: a client for the set-up's snapshot, connection, leftover messages of
// the join and console flag, with the train view marked as a network game's.
PlayClientMaker play_client_maker();

}  // namespace tarvelo::viewer
