#pragma once
// The server's TCP transport: an accept thread, a thread that wakes the writers after a flush
// and, per connection, a reader and a writer thread. Packages are cut by their headers; events
// reach the main thread through poll.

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
// A peer that stops reading is dropped once this much waits for it: far above a world snapshot.
inline constexpr std::size_t kOutgoingLimit = 64u << 20;

class TcpServer final : public Transport {
 public:
  // The outgoing bound is the server's own; tests give a small one.
  explicit TcpServer(std::size_t outgoing_limit = kOutgoingLimit);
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::server
