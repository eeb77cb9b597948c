#pragma once
// TCP stream sockets: resolving and connecting, whole reads and writes with time limits, and the
// shut-down that wakes a thread blocked in a read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tarvelo/platform/unique_fd.h"

namespace tarvelo::platform {

enum class TcpConnectFailure { kNone, kResolve, kConnect };

struct TcpConnection {
  UniqueFd socket;  // invalid on failure
  TcpConnectFailure failure = TcpConnectFailure::kNone;
};

// Tries every address the host resolves to, in the resolver's order, of any family.
TcpConnection connect_tcp(const std::string& host, std::uint16_t port);

// Sends the small packages at once instead of gathering them.
bool set_no_delay(int socket);

// True when exactly n bytes arrived. The time-out (negative: none) bounds the whole read, however
// the bytes come in; a time-out, an error or the end of the stream yields false.
bool receive_exact(int socket, void* buffer, std::size_t n, int timeout_ms);

// True when every byte was written. A peer that went away gives false, never SIGPIPE.
bool send_all(int socket, const void* data, std::size_t n);

// Ends both directions; a read blocked on another thread returns.
void shutdown_socket(int socket);

}  // namespace tarvelo::platform
