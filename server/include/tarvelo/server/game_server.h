#pragma once
// The game of the multiplayer server: players and their connections, the login with its
// refusals, flood control, the world request, the clock and the dispatcher's player commands.
// Everything runs on the server's main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/login_messages.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/server/transport.h"
#include "tarvelo/simulation/track/track_run.h"
#include "tarvelo/simulation/trains/train.h"

namespace tarvelo::simulation {
class TrackNetwork;
class SignalSystem;
}  // namespace tarvelo::simulation

namespace tarvelo::server {

using net::kConsoleLogin;
using net::kProtocolVersion;
// Bare codes of the login exchange and of the drop of a flooding player.
inline constexpr std::uint16_t kNickBusy = 0x4701;
inline constexpr std::uint16_t kNotAdmitted = 0x4702;
inline constexpr std::uint16_t kSnapshotAgain = 0x4703;
inline constexpr std::uint16_t kNotALogin = 0x4704;
inline constexpr std::uint16_t kBadVersion = 0x4705;
inline constexpr std::uint16_t kFlooding = 0x4706;
inline constexpr std::uint16_t kDropBad = 0x47FF;

inline constexpr double kFloodWindow = 5.0;
inline constexpr int kFloodMessages = 5000;
inline constexpr int kFloodSounds = 2500;
// What one player may make the server relay in a window, headers included: every body may be sent
// on to every other player, so the count of messages alone would let one player fill their queues.
inline constexpr std::uint64_t kFloodBytes = 2u << 20;
// What one player is sent in a second of the kinds relayed unread (joint_action, object_state,
// object_sound, car_action), from all others together, headers included; beyond it those are not
// sent to him in that second. Several players each under their budget cannot fill his queue, nor
// hold his positions behind their bodies.
inline constexpr std::size_t kUnreadRelayBytes = 256u << 10;
inline constexpr double kUnreadRelayWindow = 1.0;
// A connection that has not logged in by then is dropped.
inline constexpr double kLoginTimeLimit = 30.0;

struct ServerOptions {
  std::string route;  // RouteID, lower-cased
  std::u16string description;
  std::uint8_t season = 1;
  std::uint8_t weather = 0;
  std::uint32_t track_nodes = 0;
  std::uint32_t track_items = 0;
  std::uint32_t substations = 0;
  std::uint32_t electrosections = 0;
  double time_of_day = 43200;
  double time_broadcast_period = 300;
  // Seconds from a connection's opening to the end of its login, whatever arrives in between.
  double login_time_limit = kLoginTimeLimit;
  bool admit_new_players = true;
  bool admit_consoles = false;
  std::vector<std::string> dispatcher_nicks;
};

struct Player {
  std::uint32_t id = 0;
  std::u16string nick;
  std::uint32_t connection = 0;  // 0: not connected
  std::string address;
  bool in_game = false;
  bool console = false;
  bool had_world = false;
  std::optional<net::Bytes> last_position;
  double flood_window_start = 0;
  int flood_messages = 0;
  int flood_sounds = 0;
  std::uint64_t flood_bytes = 0;
  // Sent to this player of the kinds relayed unread, in the window that began then.
  double unread_window_start = 0;
  std::size_t unread_bytes = 0;
};

struct TrainEntry {
  net::TrainRecord record;
  std::unique_ptr<simulation::Train> train;  // on the server's track network; may be null
  std::uint32_t owner = 0;
  std::uint32_t number = 0;
  double position_time = -1;    // server clock of the last position; -1 for none
  double standing_since = -1;   // -1 while it runs or when it never stood
  bool refusal_logged = false;  // a refused position was logged since the last one taken
};

// A route laid and held ahead of a train; the tick gives its junctions back behind the train.
struct TrainRoute {
  struct Held {
    std::uint32_t node = 0;
    double distance = 0;  // along the run
  };
  simulation::TrackRun run;
  std::vector<Held> junctions;
  bool behind_rear = false;
  bool done = false;
  float announced = -2;  // the metres left last sent with route_left
  double next_announcement = 0;
};

// A train that the dispatcher puts on the track.
struct NewTrain {
  std::vector<simulation::Train::CarSpec> cars;
  std::vector<net::TrainCar> network_cars;
  std::uint32_t node = 0;
  double offset = 0;
  std::uint8_t direction = 1;  // 1 forward
  std::uint16_t kind = 0;
  std::uint16_t train_class = 0;
  std::uint8_t state = 0;
  float top_speed = 0;
  std::uint32_t number = 0;
  std::u16string name;
};

struct PlacedTrain {
  std::uint32_t id = 0;
  bool placed = false;
};

struct TrainRow {
  std::uint32_t id = 0;
  std::uint32_t number = 0;
  std::uint64_t route_junctions = 0;
  std::uint16_t kind = 0;
  std::uint16_t train_class = 0;
  float value = 0;
  std::string driver;
  std::uint64_t cars = 0;
  bool on_track = false;
  bool stands = false;
  float speed = 0;
  std::string place;
};

struct PlayerRow {
  std::uint32_t id = 0;
  std::string nick;
  std::string address;
  bool connected = false;
  bool playing = false;
  bool console = false;
  std::vector<std::uint32_t> trains;
  std::string camera;
};

// "Маршрут: <route>\r\nСезон: <season>", the game's description in the login answer.
std::u16string describe_server(std::string_view route, std::uint8_t season);

// True when an end of train b lies on the track that train a covers.
bool trains_overlap(const simulation::Train& a, const simulation::Train& b);

// World x and z in metres of the player's camera, from its last player_pos.
std::optional<std::array<double, 2>> player_camera_position(const Player& player);

// A nickname for a log line: control characters escaped, so that a nick cannot forge a line.
std::string nick_for_log(std::u16string_view nick);

class GameServer {
 public:
  struct Impl;

  GameServer(Transport& transport, ServerOptions options, simulation::TrackNetwork& network,
             simulation::SignalSystem* signals);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  void on_connect(std::uint32_t connection, const std::string& address);
  void on_disconnect(std::uint32_t connection);
  void on_message(std::uint32_t connection, std::uint16_t tag, net::ByteView body);
  void update(double now);
  std::vector<std::string> take_log();

  void handle_world_request(Player& sender);
  bool kick(const std::string& nick, std::string& error);
  bool say(const std::string& nick, std::u16string_view text, std::string& error);
  std::vector<PlayerRow> list_players() const;
  std::vector<TrainRow> list_trains() const;
  // Every other player in the game gets the package as it came.
  void relay(std::uint16_t tag, net::ByteView body, std::uint32_t player_id);
  std::size_t train_count() const;

  // The dispatcher's trains.
  PlacedTrain place_train(NewTrain request, std::string& error);
  bool assign_train(std::uint32_t train, const std::string& nick, std::string& error);
  bool unassign_train(std::uint32_t train, std::string& error);
  bool remove_train(std::uint32_t train, std::string& error);
  std::uint32_t free_train_number() const;
  net::Bytes train_snapshot_message(const TrainEntry& entry) const;

  // Routes ahead of trains; `text` is the report on success, the error on failure.
  bool lay_route_ahead(std::uint32_t train, double length, bool behind_rear, std::string& text);
  bool route_to_signals(std::uint32_t train, const std::vector<std::vector<std::uint32_t>>& groups,
                        std::string& text);
  bool cancel_route(std::uint32_t train, std::string& error);
  // Stores a train's route left (below 0: none) and tells everybody, known train or not.
  void set_route_left(std::uint32_t train, float metres, std::uint8_t flag);

  // The dispatcher's world: pause, time, junctions (numbered from 1) and signals.
  void set_pause(bool paused);
  void set_time_of_day(double seconds);
  bool set_junction(std::uint32_t node, std::optional<std::uint32_t> branch, std::optional<bool> lock,
                    std::string& error);
  bool hold_signal(std::uint32_t item, std::optional<std::uint8_t> aspect, std::string& error);

  Player* find_player_by_nick(std::u16string_view nick);
  Player* find_player_by_connection(std::uint32_t connection);
  void send_to_player(const Player& player, net::Bytes bytes);
  void broadcast(const net::Bytes& bytes);
  void broadcast_except(const net::Bytes& bytes, std::uint32_t player_id);

  const ServerOptions& options() const { return options_; }
  void set_admit_new_players(bool admit) { options_.admit_new_players = admit; }
  double time_of_day() const { return time_of_day_; }
  bool paused() const { return paused_; }

  std::function<std::string(const std::string&)> console_command_hook;
  std::function<std::string(const net::ConsolePlace&)> console_place_hook;

 private:
  void handle_login(std::uint32_t connection, std::uint16_t tag, net::ByteView body,
                    const std::string& address);
  bool check_flood(Player& player, std::uint16_t tag, std::size_t body_size);
  void refuse(std::uint32_t connection, std::uint16_t code, const std::string& address,
              const std::string& reason);
  // Messages of a player in the game, and the tick's steps after the clock.
  void handle_game_message(Player& sender, std::uint32_t connection, std::uint16_t tag, net::ByteView body);
  bool handle_console_request(Player& sender, std::uint16_t tag, net::ByteView body);
  void handle_train_pos(Player& sender, net::ByteView body);
  void handle_train_stands(Player& sender, net::ByteView body);
  void handle_junction_request(Player& sender, net::ByteView body);
  void handle_uncouple(Player& sender, net::ByteView body);
  void handle_couple(Player& sender, net::ByteView body);
  void handle_state_request(Player& sender, net::ByteView body);
  void handle_player_pos(Player& sender, net::ByteView body);
  void near_relay(const Player& sender, std::uint16_t tag, net::ByteView body);
  // The kinds the server does not read, to every other player in the game who has room this second.
  void relay_unread(const Player& sender, std::uint16_t tag, net::ByteView body);
  void send_console_state();
  void reckon_trains(double dt);
  void follow_routes();
  void rest_trains();
  void step_signals(double dt);
  // After a signal step: every item whose head values or held mark changed, to everybody.
  void announce_signal_states();

  friend struct GameServerAccess;  // tests reach the game's state

  std::unique_ptr<Impl> impl_;
  Transport& transport_;
  ServerOptions options_;
  double time_of_day_ = 43200;
  bool paused_ = false;
};

}  // namespace tarvelo::server
