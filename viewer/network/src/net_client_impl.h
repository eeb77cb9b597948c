#pragma once
// The client's state, in the order it is made, and the helpers its files share.

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/viewer/network/net_client.h"

namespace tarvelo::viewer {

struct NetClient::Impl {
  std::uint32_t next_part_id = 100000;
  std::shared_ptr<net::RtsConnection> connection;
  net::Snapshot snapshot;
  std::vector<net::Message> pending_messages;
  bool snapshot_applied = false;
  bool server_gone = false;
  bool paused = false;
  std::map<std::uint32_t, RemoteTrain> remote_trains;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> signal_index;
  bool signal_index_ready = false;
  std::vector<net::SignalHeadRecord> pending_heads;
  std::optional<double> server_time;
  std::chrono::steady_clock::time_point start;
  double clock_offset = 0;  // added by tests
  std::optional<double> held_clock;
  std::map<std::uint16_t, std::uint64_t> received_counts;
  std::map<std::uint16_t, std::uint64_t> left_counts;
  double next_summary_time = 10;
  std::map<std::uint32_t, OwnTrain> own_trains;
  std::uint64_t sound_triggers_sent = 0;
  std::uint64_t sound_values_sent = 0;
  double next_player_position_time = 0;
  double next_near_check_time = 0;
  PlayerPosition last_sent;  // valid once one was sent
  bool console = false;
  std::map<std::uint32_t, RouteLeftEntry> route_left;
  std::optional<net::ConsoleState> console_state;
  std::vector<std::string> console_log;
  std::vector<ServerNotice> notices;  // for the screen, until the scene takes them
  // The local number of each car by its id in the game, so that a car placed again keeps it.
  std::unordered_map<std::uint32_t, std::uint32_t> local_car_ids;
  // Trains that a train_remove of this frame's messages deletes.
  std::set<std::uint32_t> deleted_in_batch;
  // When each of our trains may next answer for its look, and whether a request waits for that.
  struct StateAnswer {
    double next_time = 0;
    bool waiting = false;
  };
  std::map<std::uint32_t, StateAnswer> state_answers;
  // Couples of ours with another player's train that the server was asked for: (ours, theirs) to
  // the client time of the ask.
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> couples_asked;

  double now() const {
    if (held_clock) return *held_clock + clock_offset;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + clock_offset;
  }
  bool connected() const { return connection && connection->connected(); }
  // Every send ignores its result: a closed connection drops it.
  void send(std::uint16_t tag, const net::Bytes& body) const {
    if (connection) connection->send(tag, net::view_of(body));
  }
  void add_console_line(std::string line);
};

// "net: " and the text on standard output, flushed: the menu reads the log as it grows.
void say(const std::string& text);
// A text from the server as a line may print it: control characters become blanks, so that none
// can start a line of its own.
std::string printable(std::string_view text);
std::string printable(std::u16string_view text);
// The train's label in double quotes, printable.
std::string quoted_label(const net::TrainRecord& record);
// A position whose numbers are not all finite is no position.
bool finite_position(const net::TrainPosition& position);
// The class as the train view takes it: 1 and 2 stay, anything else is 0.
std::uint8_t service_class(std::uint16_t train_class);
// The train view's marks for one of its trains: the class and, for ours, both network sets.
void mark_network_train(TrainView& view, std::uint64_t local, std::uint16_t train_class, bool ours);

}  // namespace tarvelo::viewer
