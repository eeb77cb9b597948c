#pragma once
// What the game server sees of the network: bytes out, a drop, and the events that come in.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::server {

class Transport {
 public:
  virtual ~Transport() = default;
  // Queues the bytes as they are; the caller writes whole packages.
  virtual void send(std::uint32_t connection, std::vector<std::uint8_t> bytes) = 0;
  // Closes the connection once what is queued for it has been written.
  virtual void disconnect(std::uint32_t connection) = 0;
};

struct TransportEvent {
  enum Kind : std::uint8_t { kOpened = 0, kMessage = 1, kClosed = 2 };
  Kind kind = kOpened;
  std::uint32_t connection = 0;
  std::uint16_t tag = 0;
  std::vector<std::uint8_t> body;
  std::string peer_address;  // opened events only
};

}  // namespace tarvelo::server
