#pragma once
// The server's TCP transport: an accept thread, a thread that wakes the writers after a flush
// and, per connection, a reader and a writer thread. Packages are cut by their headers; events
// reach the main thread through poll, a bounded number per connection between two polls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvelo/server/transport.h"

namespace tarvelo::server {

// A first package may not be longer than this; a login is small.
inline constexpr std::uint32_t kFirstPackageLimit = 64;
inline constexpr std::uint32_t kPackageLimit = 15360;

struct TransportLimits {
  // A peer that stops reading is dropped once this much waits for it: far above a world snapshot.
  std::size_t outgoing_bytes = 64u << 20;
  // Connections of one address (whatever the port) that have not yet sent their first package; one
  // more is closed at accept, so that one peer cannot hold the server's threads while others still
  // get in. At least 1.
  int waiting_logins = 8;
  // Message events of one connection between two polls. Its reader then waits for the next poll, so
  // a flood is paced by its own socket, and the game's flood control still counts every message.
  std::size_t queued_events = 256;
};

class TcpServer final : public Transport {
 public:
  // The server runs with the default limits; tests give small ones.
  explicit TcpServer(TransportLimits limits = {});
  ~TcpServer() override;
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Queued bytes may wait for the next flush (or a disconnect): a tick's packages to one peer then
  // leave in one write.
  void send(std::uint32_t connection, std::vector<std::uint8_t> bytes) override;
  void flush();
  void disconnect(std::uint32_t connection) override;

  bool start(std::uint16_t port, std::string& error, bool loopback_only);
  // Ends listening, cuts every connection off and waits up to 5 s for their threads.
  void stop();
  std::uint16_t port() const;
  std::vector<TransportEvent> poll();
  // Lines for the server's log since the last call: the connections closed at accept.
  std::vector<std::string> take_log();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::server
