#pragma once
// The network steps before the window: the login, and the join that waits for a train (or asks at
// once as a dispatcher's console) and gathers the world the server streams back. Both write the
// "status: " lines that the menu follows in the log.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/net/message.h"
#include "tarvelo/net/rts_connection.h"

namespace tarvelo::viewer {

// "status: " and the word, on standard output at once.
void write_status(std::string_view word);

// "status: connecting", then the login; the reply, or nothing after the reason on standard error
// and the refusal's status word.
std::optional<net::LoginReply> connect_to_server(net::RtsConnection& connection, std::string_view server,
                                                 std::string_view nickname, bool console);

struct JoinLimits {
  double give_up_seconds = 1800.0;                      // no train assigned by then
  std::size_t max_world_bytes = std::size_t(64) << 20;  // a larger world is refused
};

enum class JoinStep { waiting, asked, gathering, done, failed };

// The join one poll at a time, for a window that waits: made, it says that it waits for a train
// (or, as a console, asks for the world at once); each poll takes what the connection queued.
class SessionJoin {
 public:
  SessionJoin(net::RtsConnection& connection, std::string_view server, std::string_view nickname,
              std::string_view route, bool console, const JoinLimits& limits = {});
  // Failed has printed its reason and written its status word.
  JoinStep poll();
  JoinStep step() const { return state_; }
  // Once done: the snapshot's bytes, and the messages that came after its end in the same poll.
  std::vector<std::uint8_t> take_world() { return std::move(world_); }
  std::vector<net::Message> take_leftovers() { return std::move(leftovers_); }

 private:
  JoinStep fail(const std::string& line, std::string_view word);
  net::RtsConnection& connection_;
  std::string server_;
  JoinLimits limits_;
  std::chrono::steady_clock::time_point start_;
  JoinStep state_ = JoinStep::waiting;
  std::vector<std::uint8_t> world_;
  std::vector<net::Message> leftovers_;
};

// The snapshot's bytes from its empty login package to its closing snapshot package, both
// included; messages that came after it in the same poll go to `leftovers`. Nothing when the
// server closed, will not send the world, sends too much of it or never assigns a train.
std::optional<std::vector<std::uint8_t>> join_session(net::RtsConnection& connection, std::string_view server,
                                                      std::string_view nickname, std::string_view route,
                                                      std::vector<net::Message>& leftovers, bool console,
                                                      const JoinLimits& limits = {});

}  // namespace tarvelo::viewer
