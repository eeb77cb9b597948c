#pragma once
// The simulator's connection to a game server: the login, then a receive thread that queues every
// package the server sends.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/login_messages.h"
#include "tarvelo/net/message.h"

namespace tarvelo::net {

inline constexpr std::uint16_t kDefaultServerPort = 800;
// The largest package, header included, that the receive thread takes.
inline constexpr std::uint32_t kMaxPackageTotal = 20480000;

struct ConnectResult {
  std::optional<LoginReply> reply;
  std::uint16_t refusal = 0;  // the server's code when it refused the login
  std::string error;
};

struct ServerAddress {
  std::string host;
  std::uint16_t port = kDefaultServerPort;

  bool operator==(const ServerAddress&) const = default;
};

// "host" or "host:port"; a text with two or more colons is an IPv6 host on the default port.
std::optional<ServerAddress> parse_server_address(std::string_view text);

// The socket helpers of the login, on a socket descriptor.
bool send_all(int socket, ByteView bytes);
// A u16 count, then the units and a terminator. An empty text is its count alone, as our writer
// sends it.
bool receive_text16(int socket, std::u16string& text, int timeout_ms);

class RtsConnection {
 public:
  RtsConnection();
  ~RtsConnection();
  RtsConnection(const RtsConnection&) = delete;
  RtsConnection& operator=(const RtsConnection&) = delete;

  // Logs a player (or a dispatcher's console) in; on success the receive thread runs.
  ConnectResult connect(std::string_view address, std::u16string_view nickname, int timeout_ms, bool console);
  // Everything received so far, in arrival order; never waits for the network.
  std::vector<Message> take_messages();
  // One whole package; false when not connected or the write failed.
  bool send(std::uint16_t tag, ByteView body);
  // Ends the connection and the thread; yields whether it was connected. Not from the receive
  // thread itself.
  bool close();
  bool connected() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::net
