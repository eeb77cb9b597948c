#pragma once
// The server side of TCP: a listening socket (dual stack where it can), accepting, and the
// peer's address as text.

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "tarvelo/platform/unique_fd.h"

namespace tarvelo::platform {

struct TcpListener {
  UniqueFd socket;         // invalid on failure
  std::uint16_t port = 0;  // the port bound, read back from the socket
  std::string error;       // "no socket", bind_failure_text or "cannot listen"
};

// Why a port could not be bound, from the bind's errno: "port N is taken" (EADDRINUSE), that a port
// below 1024 needs privileges (EACCES), else "port N cannot be opened: " and the errno's text.
std::string bind_failure_text(std::uint16_t port, int error_number);

// Without loopback_only it first tries one IPv6 socket that also takes IPv4 peers, then IPv4
// on every address. SO_REUSEADDR lets a restart bind while old connections linger.
TcpListener listen_tcp(std::uint16_t port, bool loopback_only);

struct TcpAccepted {
  UniqueFd socket;   // invalid when accept failed
  std::string peer;  // peer_address_text of the peer
};

TcpAccepted accept_tcp(int listening_socket);

// The numeric address, ":" and the port, without brackets; ":0" for another family.
std::string peer_address_text(const sockaddr_storage& address);

// A listening socket shut down this way makes a blocked accept return.
void stop_listening(int listening_socket);

}  // namespace tarvelo::platform
