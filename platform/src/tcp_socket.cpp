/*
 * Connects to a host by name and moves exact byte counts over a connected socket. connect_tcp
 * hands over an owned socket or a reason for the failure, while the other calls take a plain
 * descriptor. A failed read or write does not tell how many bytes had already moved, so the caller
 * cannot resume at a known place.
 */
#include "tarvelo/platform/tcp_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "tarvelo/platform/poll_wait.h"

namespace tarvelo::platform {
namespace {

// Larger reads gain nothing and would only hold a huge body's pieces longer.
constexpr std::size_t kMaxPiece = 1048576;

}  // namespace

TcpConnection connect_tcp(const std::string& host, std::uint16_t port) {
  TcpConnection result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    result.failure = TcpConnectFailure::kResolve;
    return result;
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
  for (const addrinfo* a = found; a; a = a->ai_next) {
    UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    // An address family the system lacks costs only this entry; the next one is tried.
    if (!fd) continue;
    int rc;
    do {
      rc = ::connect(fd.get(), a->ai_addr, a->ai_addrlen);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      result.socket = std::move(fd);
      return result;
    }
  }
  result.failure = TcpConnectFailure::kConnect;
  return result;
}

bool set_no_delay(int socket) {
  const int one = 1;
  return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

bool receive_exact(int socket, void* buffer, std::size_t n, int timeout_ms) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  // One deadline for the whole read: a peer that sends a byte now and then cannot stretch it.
  const PollDeadline deadline(timeout_ms);
  while (n > 0) {
    // A negative timeout skips the poll, and recv then waits as long as the socket lets it.
    if (timeout_ms >= 0) {
      pollfd p{socket, POLLIN, 0};
      if (deadline.poll(&p, 1) <= 0) return false;
    }
    const ssize_t got = ::recv(socket, out, std::min(n, kMaxPiece), 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the peer closed its end: with 4 bytes asked and 3 received, the read still fails.
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool send_all(int socket, const void* data, std::size_t n) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    // send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a SIGPIPE.
    const ssize_t sent = ::send(socket, in, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    in += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Wakes a thread blocked in recv without closing the descriptor under it.
void shutdown_socket(int socket) { ::shutdown(socket, SHUT_RDWR); }

}  // namespace tarvelo::platform
