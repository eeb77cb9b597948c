/*
 * Opens a listening TCP socket, accepts connections on it and words peer addresses and bind
 * failures. listen_tcp prefers one IPv6 socket that also takes IPv4 clients and falls back to IPv4
 * alone; its result carries either a socket with its real port or an error text. accept_tcp then
 * works on that descriptor until stop_listening shuts it down.
 */
#include "tarvelo/platform/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "tarvelo/platform/tcp_socket.h"

namespace tarvelo::platform {
namespace {

constexpr int kBacklog = 16;

// The errno of the step that failed is kept for the message.
UniqueFd bound_socket(int family, const sockaddr* address, socklen_t size, int& failure_errno) {
  UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!fd) {
    failure_errno = errno;
    return fd;
  }
  // Lets a restarted server bind while old connections of the port are still in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // With this option off, the socket also takes IPv4 clients, whose addresses then appear in
  // mapped form with the ::ffff: prefix. If it cannot be turned off, the socket is given up and
  // the caller falls back to IPv4.
  if (family == AF_INET6) {
    const int zero = 0;
    if (::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero) != 0) {
      failure_errno = errno;
      return UniqueFd();
    }
  }
  if (::bind(fd.get(), address, size) != 0) {
    failure_errno = errno;
    return UniqueFd();
  }
  return fd;
}

}  // namespace

std::string bind_failure_text(std::uint16_t port, int error_number) {
  const std::string name = "port " + std::to_string(port);
  if (error_number == EADDRINUSE) return name + " is taken";
  if (error_number == EACCES)
    return name + " needs privileges: ports below 1024 are opened only by root; give --port 1024 or above, " +
           "such as 8000";
  return name + " cannot be opened: " + std::strerror(error_number);
}

TcpListener listen_tcp(std::uint16_t port, bool loopback_only) {
  TcpListener result;
  UniqueFd fd;
  int bind_errno = 0;
  // Loopback skips the IPv6 attempt, so it listens on the IPv4 loopback address only.
  if (!loopback_only) {
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(port);
    fd = bound_socket(AF_INET6, reinterpret_cast<const sockaddr*>(&any6), sizeof any6, bind_errno);
  }
  if (!fd) {
    UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!probe) {
      result.error = "no socket";
      return result;
    }
    probe.reset();
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
    any4.sin_port = htons(port);
    // A failure here overwrites the errno of the IPv6 attempt, so the message tells why IPv4
    // failed.
    fd = bound_socket(AF_INET, reinterpret_cast<const sockaddr*>(&any4), sizeof any4, bind_errno);
    if (!fd) {
      result.error = bind_failure_text(port, bind_errno);
      return result;
    }
  }
  if (::listen(fd.get(), kBacklog) != 0) {
    result.error = "cannot listen";
    return result;
  }
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &size);
  // Read back from the socket because port 0 lets the kernel choose: a request for 0 may give
  // 40123 here.
  result.port = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port)
                                            : ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
  result.socket = std::move(fd);
  return result;
}

TcpAccepted accept_tcp(int listening_socket) {
  TcpAccepted result;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  int fd;
  do {
    fd = ::accept4(listening_socket, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return result;
  result.socket = UniqueFd(fd);
  set_no_delay(fd);
  result.peer = peer_address_text(peer);
  return result;
}

std::string peer_address_text(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    // No brackets go around an IPv6 address, so the port is what follows the last colon.
    return std::string(text) + ":" + std::to_string(ntohs(a.sin6_port));
  }
  if (address.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
  }
  return ":0";
}

// On Linux this wakes a thread blocked in accept_tcp, which then returns an empty socket. The
// descriptor itself stays open.
void stop_listening(int listening_socket) { ::shutdown(listening_socket, SHUT_RDWR); }

}  // namespace tarvelo::platform
