#pragma once
// The viewer's side of a network game. The route scene holds one only with a track network, a
// snapshot and a connection; the play client's subsystem implements it. The console state and
// log change only while the client handles the frame's received packages, on the main thread.

#include "tarvelo/net/world_messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::viewer {

class NetClient {
 public:
  virtual ~NetClient() = default;

  // The connection logged in as the dispatcher's console.
  virtual bool console_login() const = 0;
  // Absent until the server's first console state arrives.
  virtual const std::optional<net::ConsoleState>& console_state() const = 0;
  // UTF-8 lines, oldest first: the server's replies, the echoes of the sends, local errors.
  virtual const std::vector<std::string>& console_log() const = 0;
  // Sends one console text and echoes "> text" into the log, even when the send fails.
  virtual void send_console_command(const std::string& text) = 0;
  // Appends a line to the console log only.
  virtual void queue_command(const std::string& line) = 0;
  // Sends the request and echoes "> NAME: N cars"; a request without cars is dropped.
  virtual void place_train(const net::ConsolePlace& request) = 0;
  // The server's id of a local train; 0 when the server does not know it.
  virtual std::uint32_t net_id(std::uint64_t local_train) const = 0;
  // The local train the server's id stands for.
  virtual std::optional<std::uint64_t> local_train_id(std::uint32_t net_id) const = 0;
};

}  // namespace tarvelo::viewer
