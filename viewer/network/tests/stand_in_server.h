/*
 * Runs a one-connection TCP server on its own thread. The listener is ready before the thread
 * starts, so a test can log in at once; the thread reads the login, writes one reply and then
 * collects packages until the connection ends. Tests write to the same socket from their own
 * thread, so one mutex guards the client's descriptor and the received list. After the login
 * reply, a package in either direction is a 2-byte tag, a 4-byte total that counts these six
 * header bytes, and the body.
 */
#pragma once
// A game server's stand-in on 127.0.0.1 for the client's tests: it answers one login, keeps every
// package the client sends and sends what a test gives it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarvelo/net/message.h"
#include "tarvelo/net/rts_connection.h"

namespace tarvelo::viewer::testing {

class StandInServer {
 public:
  StandInServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    // The bind left the port at 0, so the system picked a free one; it is read back here for
    // `connect`.
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInServer() {
    // The shutdown wakes a `recv` blocked in `serve`, so the join below can finish while the
    // client is still connected.
    stop();
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  // A client logged in to this server; null when the login failed.
  std::shared_ptr<net::RtsConnection> connect(bool console = false) {
    auto connection = std::make_shared<net::RtsConnection>();
    const net::ConnectResult result =
        connection->connect("127.0.0.1:" + std::to_string(port_), u"bob", 5000, console);
    if (!result.reply) return nullptr;
    // Held weakly, so the test's own pointer decides how long the connection lives.
    connection_ = connection;
    return connection;
  }

  void send(std::uint16_t tag, const net::Bytes& body) { send_together({{tag, body}}); }
  // Packages in one write, so that the client reads them at once.
  void send_together(const std::vector<net::Message>& messages) {
    net::Bytes whole;
    for (const net::Message& m : messages) {
      const std::size_t at = whole.size();
      // A 4-byte body gives a total of 10, and the next package then starts at offset 10.
      const std::uint32_t total = static_cast<std::uint32_t>(m.body.size() + 6);
      whole.resize(at + 6);
      std::memcpy(whole.data() + at, &m.tag, 2);
      std::memcpy(whole.data() + at + 2, &total, 4);
      whole.insert(whole.end(), m.body.begin(), m.body.end());
    }
    // Held for the whole write, so packages of two callers cannot mix. Before the login reply and
    // after the connection's end `client_` is -1 and the packages are dropped.
    std::lock_guard lock(mutex_);
    if (client_ >= 0) write_all(whole.data(), whole.size());
  }
  // Ends the connection as a server that stops.
  void stop() {
    std::lock_guard lock(mutex_);
    // Only shut down here: `serve` closes the descriptor, so its number cannot be reused while
    // that thread still reads from it.
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
  }

  // Everything the client has sent since the last call. The test's own marker package follows
  // it on the client's connection: TCP keeps the order, so once the marker is read, so is all
  // before it. Without a connection, what came so far.
  std::vector<net::Message> sent() {
    const std::shared_ptr<net::RtsConnection> connection = connection_.lock();
    if (!connection || !connection->send(kMarker, {})) {
      std::lock_guard lock(mutex_);
      return std::exchange(received_, {});
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        // Released before the sleep below, or `serve` could not append the marker.
        std::lock_guard lock(mutex_);
        const auto marker = std::find_if(received_.begin(), received_.end(),
                                         [](const net::Message& m) { return m.tag == kMarker; });
        if (marker != received_.end()) {
          std::vector<net::Message> before(std::make_move_iterator(received_.begin()),
                                           std::make_move_iterator(marker));
          // The marker goes too, and what follows it waits for the next call: from a, b, marker, c
          // the caller gets a and b, and c stays.
          received_.erase(received_.begin(), marker + 1);
          return before;
        }
        if (std::chrono::steady_clock::now() >= end) return std::exchange(received_, {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  // Loops because `recv` may return part of the data; false on an error or the connection's end.
  // Size 0 succeeds at once, as a package without a body needs.
  bool read_all(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::recv(fd, data, size, 0);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // The caller holds `mutex_`. MSG_NOSIGNAL turns a write to a closed connection into an error
  // instead of a signal that would end the test process.
  void write_all(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(client_, data, size, MSG_NOSIGNAL);
      if (n <= 0) return;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  // A count of UTF-16 units, the units low byte first, then a zero unit the count leaves out:
  // "Demo" takes 2 + 8 + 2 = 12 bytes. An empty text is its count alone.
  static void text16(net::Bytes& out, const std::u16string& text) {
    const auto put16 = [&](std::uint16_t v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(static_cast<std::uint16_t>(text.size()));
    for (const char16_t c : text) put16(c);
    if (!text.empty()) put16(0);
  }

  void serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::uint8_t header[6];
    if (!read_all(fd, header, 6)) return void(::close(fd));
    std::uint32_t total = 0;
    std::memcpy(&total, header + 2, 4);
    // A total below 6 gives an empty body instead of wrapping round to a huge size.
    std::vector<std::uint8_t> login(total > 6 ? total - 6 : 0);
    if (!read_all(fd, login.data(), login.size())) return void(::close(fd));
    net::Bytes reply;
    for (const std::uint16_t v : {std::uint16_t{0x4600}, std::uint16_t{101}}) {
      reply.push_back(static_cast<std::uint8_t>(v));
      reply.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    text16(reply, u"stand-in");
    reply.push_back(1);  // summer
    reply.push_back(0);  // clear
    text16(reply, u"Demo");
    for (int i = 0; i < 16; ++i) reply.push_back(0);
    {
      // Publishing `client_` and writing the reply under one lock keeps any `send` from getting
      // ahead of the reply.
      std::lock_guard lock(mutex_);
      client_ = fd;
      write_all(reply.data(), reply.size());
    }
    for (;;) {
      if (!read_all(fd, header, 6)) break;
      std::uint16_t tag = 0;
      std::memcpy(&tag, header, 2);
      std::memcpy(&total, header + 2, 4);
      net::Bytes body(total > 6 ? total - 6 : 0);
      if (!read_all(fd, body.data(), body.size())) break;
      // Taken only once the body is complete, so waiting for the client never blocks `send` or
      // `stop`.
      std::lock_guard lock(mutex_);
      received_.push_back({tag, std::move(body)});
    }
    // Close and reset happen together, so no other thread uses a descriptor that is already
    // closed.
    std::lock_guard lock(mutex_);
    ::close(fd);
    client_ = -1;
  }

  static constexpr std::uint16_t kMarker = 0x7E7E;  // no package of the game's

  std::weak_ptr<net::RtsConnection> connection_;
  int listener_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<net::Message> received_;
  std::thread thread_;
};

}  // namespace tarvelo::viewer::testing
