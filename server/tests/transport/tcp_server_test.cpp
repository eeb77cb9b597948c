// The TCP transport alone on 127.0.0.1: real sockets, its threads and their events.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tarvelo/platform/tcp_socket.h"
#include "tarvelo/server/tcp_server.h"

namespace tarvelo::server {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> header(std::uint16_t tag, std::uint32_t total) {
  std::vector<std::uint8_t> h(6);
  std::memcpy(h.data(), &tag, 2);
  std::memcpy(h.data() + 2, &total, 4);
  return h;
}

// What one read gives within the time; 0 at the end of the stream, an error or a time-out.
std::size_t receive_some(int fd, std::uint8_t* buffer, std::size_t n, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return 0;
  const ssize_t got = ::recv(fd, buffer, n, 0);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

class Transport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.start(0, error, false)) << error;
  }
  platform::UniqueFd connect() {
    platform::TcpConnection c = platform::connect_tcp("127.0.0.1", server_.port());
    EXPECT_TRUE(c.socket);
    return std::move(c.socket);
  }
  // Events up to the first of the kind for the connection (0: any), 10 s at most; what a poll
  // gave beyond it waits for the next call.
  std::vector<TransportEvent> wait_for(TransportEvent::Kind kind, std::uint32_t connection) {
    std::vector<TransportEvent> seen;
    for (int i = 0; i < 2000; ++i) {
      if (backlog_.empty()) {
        backlog_ = server_.poll();
        if (backlog_.empty()) std::this_thread::sleep_for(5ms);
      }
      while (!backlog_.empty()) {
        TransportEvent e = std::move(backlog_.front());
        backlog_.erase(backlog_.begin());
        const bool last = e.kind == kind && (connection == 0 || e.connection == connection);
        seen.push_back(std::move(e));
        if (last) return seen;
      }
    }
    ADD_FAILURE() << "no event of kind " << int(kind);
    return seen;
  }
  void send(int fd, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(platform::send_all(fd, bytes.data(), bytes.size()));
  }
  // True when the peer ended the stream without sending anything more.
  static bool ends(int fd) {
    std::uint8_t b;
    return !platform::receive_exact(fd, &b, 1, 2000);
  }

  // Small, so that a peer that stops reading passes it after a few megabytes; room for the many
  // peers of 127.0.0.1 that connect at once.
  static constexpr std::size_t kOutgoing = 4u << 20;
  TcpServer server_{{.outgoing_bytes = kOutgoing, .waiting_logins = 64}};
  std::vector<TransportEvent> backlog_;
};

TEST_F(Transport, IdsStartAtOneAndPackagesArriveWhateverTheSegments) {
  platform::UniqueFd a = connect();
  auto events = wait_for(TransportEvent::kOpened, 0);
  ASSERT_EQ(events.back().connection, 1u);
  // An IPv4 peer of the dual-stack socket shows as an IPv4-mapped address.
  EXPECT_TRUE(events.back().peer_address.starts_with("::ffff:127.0.0.1:") ||
              events.back().peer_address.starts_with("127.0.0.1:"))
      << events.back().peer_address;
  platform::UniqueFd b = connect();
  EXPECT_EQ(wait_for(TransportEvent::kOpened, 0).back().connection, 2u);

  // A header in two pieces, then an empty body; then two packages in one write.
  std::vector<std::uint8_t> first = header(0x4600, 6);
  send(a.get(), {first.begin(), first.begin() + 3});
  std::this_thread::sleep_for(20ms);
  send(a.get(), {first.begin() + 3, first.end()});
  std::vector<std::uint8_t> two = header(0x4603, 8);
  two.insert(two.end(), {1, 2});
  const std::vector<std::uint8_t> third = header(0x4606, 6);
  two.insert(two.end(), third.begin(), third.end());
  send(a.get(), two);
  std::vector<TransportEvent> messages;
  while (messages.size() < 3)
    for (TransportEvent& e : wait_for(TransportEvent::kMessage, 1))
      if (e.kind == TransportEvent::kMessage) messages.push_back(std::move(e));
  EXPECT_EQ(messages[0].tag, 0x4600);
  EXPECT_TRUE(messages[0].body.empty());
  EXPECT_EQ(messages[1].body, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(messages[2].tag, 0x4606);
}

TEST_F(Transport, SendThenDisconnectDeliversEveryByteThenTheEnd) {
  platform::UniqueFd a = connect();
  const std::uint32_t id = wait_for(TransportEvent::kOpened, 0).back().connection;
  std::vector<std::uint8_t> big(3 << 20);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7);
  server_.send(id, big);
  server_.send(id, {9, 9});
  server_.disconnect(id);
  server_.send(id, {1});  // closing: dropped
  std::vector<std::uint8_t> got(big.size() + 2);
  ASSERT_TRUE(platform::receive_exact(a.get(), got.data(), got.size(), 5000));
  EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin()));
  EXPECT_EQ(got.back(), 9);
  EXPECT_TRUE(ends(a.get()));
  wait_for(TransportEvent::kClosed, id);
  server_.send(id, {1});  // after its end, and to an id never given: nothing happens
  server_.send(999, {1});
  server_.disconnect(999);
}

TEST_F(Transport, EachPeerGetsItsPackagesInOrderWhateverTheFlushes) {
  platform::UniqueFd a = connect();
  const std::uint32_t a_id = wait_for(TransportEvent::kOpened, 0).back().connection;
  platform::UniqueFd b = connect();
  const std::uint32_t b_id = wait_for(TransportEvent::kOpened, 0).back().connection;
  // Small packages gather in one buffer, large ones may move in whole: both keep their place,
  // whether the writer is idle, busy writing or held back by a full socket.
  const std::size_t sizes[] = {1, 6, 300, 20000, 2, 9000, 6};
  std::vector<std::uint8_t> expected[2];
  for (int i = 0; i < 300; ++i) {
    const int peer = i % 3 == 0 ? 1 : 0;
    std::vector<std::uint8_t> package(sizes[i % std::size(sizes)]);
    for (std::size_t k = 0; k < package.size(); ++k) package[k] = std::uint8_t(i + k * 13);
    expected[peer].insert(expected[peer].end(), package.begin(), package.end());
    server_.send(peer == 0 ? a_id : b_id, std::move(package));
    if (i % 7 == 0 || i % 11 == 0) server_.flush();
  }
  server_.flush();
  for (int peer = 0; peer < 2; ++peer) {
    std::vector<std::uint8_t> got(expected[peer].size());
    ASSERT_TRUE(platform::receive_exact((peer == 0 ? a : b).get(), got.data(), got.size(), 5000)) << peer;
    EXPECT_TRUE(got == expected[peer]) << peer;
  }
}

TEST_F(Transport, APeerThatNeverReadsIsDroppedOnceItsQueuePassesTheBound) {
  platform::UniqueFd lazy = connect();
  const std::uint32_t lazy_id = wait_for(TransportEvent::kOpened, 0).back().connection;
  platform::UniqueFd reader = connect();
  const std::uint32_t reader_id = wait_for(TransportEvent::kOpened, 0).back().connection;
  // Eight times the bound: the socket buffers take some, the queue must pass the bound.
  const std::vector<std::uint8_t> chunk(64 << 10, 0x5A);
  for (std::size_t sent = 0; sent < 8 * kOutgoing; sent += chunk.size()) {
    server_.send(lazy_id, chunk);
    server_.flush();
  }
  server_.send(reader_id, {1, 2, 3});
  server_.flush();
  const auto events = wait_for(TransportEvent::kClosed, lazy_id);
  for (const TransportEvent& e : events) EXPECT_NE(e.connection, reader_id);
  // What was written before the drop still arrives, then the end; far less than was sent.
  std::size_t drained = 0;
  std::vector<std::uint8_t> buffer(chunk.size());
  for (;;) {
    const std::size_t got = receive_some(lazy.get(), buffer.data(), buffer.size(), 2000);
    if (got == 0) break;
    drained += got;
  }
  EXPECT_LT(drained, 8 * kOutgoing);
  std::uint8_t three[3];
  ASSERT_TRUE(platform::receive_exact(reader.get(), three, 3, 2000));
  EXPECT_EQ(three[2], 3);
}

TEST_F(Transport, PackageLimitsEndTheConnectionWithoutAnAnswer) {
  struct Case {
    std::uint32_t first, second;
    bool second_passes;
  };
  // 64 is the most a first package may have, 15360 a later one; a total below 6 is broken.
  for (const Case c : {Case{64, 15360, true}, Case{64, 15361, false}, Case{6, 5, false}}) {
    platform::UniqueFd a = connect();
    const std::uint32_t id = wait_for(TransportEvent::kOpened, 0).back().connection;
    std::vector<std::uint8_t> p = header(0x4600, c.first);
    p.resize(c.first);
    std::vector<std::uint8_t> q = header(0x4640, c.second);
    if (c.second >= 6) q.resize(c.second);
    send(a.get(), p);
    send(a.get(), q);
    if (c.second_passes) {
      const std::vector<std::uint8_t> end = header(0x4606, 6);
      send(a.get(), end);
      int messages = 0;
      while (messages < 3)
        for (const TransportEvent& e : wait_for(TransportEvent::kMessage, id))
          messages += e.kind == TransportEvent::kMessage;
      server_.disconnect(id);
    }
    const auto events = wait_for(TransportEvent::kClosed, id);
    int messages = 0;
    for (const TransportEvent& e : events) messages += e.kind == TransportEvent::kMessage;
    if (!c.second_passes) {
      EXPECT_EQ(messages, 1) << c.second;
    }
    EXPECT_TRUE(ends(a.get()));
  }
  platform::UniqueFd a = connect();
  const std::uint32_t id = wait_for(TransportEvent::kOpened, 0).back().connection;
  std::vector<std::uint8_t> p = header(0x4600, 65);
  p.resize(65);
  send(a.get(), p);
  const auto events = wait_for(TransportEvent::kClosed, id);
  for (const TransportEvent& e : events) EXPECT_NE(e.kind, TransportEvent::kMessage);
}

TEST_F(Transport, OneAddressHasAFewConnectionsWaitingForTheirFirstPackage) {
  TcpServer limited({.waiting_logins = 3});
  std::string error;
  ASSERT_TRUE(limited.start(0, error, false)) << error;
  // The id of the next event of that kind, 10 s at most; events before it are dropped.
  std::vector<TransportEvent> events;
  const auto next = [&](TransportEvent::Kind kind) {
    for (int i = 0; i < 2000; ++i) {
      if (events.empty()) events = limited.poll();
      while (!events.empty()) {
        const TransportEvent e = std::move(events.front());
        events.erase(events.begin());
        if (e.kind == kind) return e.connection;
      }
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "no event of kind " << int(kind);
    return 0u;
  };
  const auto connect = [&] { return std::move(platform::connect_tcp("127.0.0.1", limited.port()).socket); };
  std::vector<platform::UniqueFd> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(connect());
    EXPECT_EQ(next(TransportEvent::kOpened), std::uint32_t(i + 1));
  }
  // The next ones are closed at accept and never become connections; the first of the burst has
  // a line, the others one line together once the address has room again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ends(connect().get()));
  const std::vector<std::string> log = limited.take_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].ends_with(": refused (3 connections from this address wait for their login)")) << log[0];
  EXPECT_TRUE(log[0].starts_with("::ffff:127.0.0.1:") || log[0].starts_with("127.0.0.1:")) << log[0];
  // A first package or a close lets the next one in; then the address is full again.
  send(held[0].get(), header(0x4600, 6));
  EXPECT_EQ(next(TransportEvent::kMessage), 1u);
  platform::UniqueFd after_package = connect();
  EXPECT_EQ(next(TransportEvent::kOpened), 4u);
  const std::vector<std::string> summary = limited.take_log();
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_TRUE(summary[0].ends_with(": 2 more connections refused while the address was full")) << summary[0];
  held[1].reset();
  EXPECT_EQ(next(TransportEvent::kClosed), 2u);
  platform::UniqueFd after_close = connect();
  EXPECT_EQ(next(TransportEvent::kOpened), 5u);
  EXPECT_TRUE(ends(connect().get()));
  EXPECT_EQ(limited.take_log().size(), 1u);
  std::uint8_t b;
  EXPECT_EQ(::recv(held[0].get(), &b, 1, MSG_DONTWAIT), -1);  // still open, nothing sent
}

TEST_F(Transport, AConnectionQueuesAtMostItsBoundOfEventsBetweenPolls) {
  TcpServer limited({.queued_events = 4});
  std::string error;
  ASSERT_TRUE(limited.start(0, error, false)) << error;
  platform::UniqueFd a = std::move(platform::connect_tcp("127.0.0.1", limited.port()).socket);
  // 21 numbered packages in one write: the reader takes 4, then waits for each poll.
  std::vector<std::uint8_t> burst;
  for (std::uint8_t i = 0; i < 21; ++i) {
    std::vector<std::uint8_t> p = header(0x4640, 7);
    p.push_back(i);
    burst.insert(burst.end(), p.begin(), p.end());
  }
  send(a.get(), burst);
  std::vector<std::uint8_t> order;
  std::size_t most = 0;
  for (int i = 0; i < 200 && order.size() < 21; ++i) {
    std::this_thread::sleep_for(20ms);
    std::size_t messages = 0;
    for (const TransportEvent& e : limited.poll())
      if (e.kind == TransportEvent::kMessage) {
        ++messages;
        order.push_back(e.body.at(0));
      }
    EXPECT_LE(messages, 4u);
    most = std::max(most, messages);
  }
  EXPECT_EQ(most, 4u);
  ASSERT_EQ(order.size(), 21u);
  for (std::uint8_t i = 0; i < 21; ++i) EXPECT_EQ(order[i], i);
  // A reader held at its bound still ends at the stop.
  send(a.get(), burst);
  limited.stop();
  EXPECT_TRUE(ends(a.get()));
}

TEST_F(Transport, StopEndsIdleConnectionsAndASecondStopFindsNothing) {
  platform::UniqueFd a = connect(), b = connect();
  wait_for(TransportEvent::kOpened, 2);
  const auto start = std::chrono::steady_clock::now();
  server_.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(ends(a.get()));
  EXPECT_TRUE(ends(b.get()));
  server_.stop();
  EXPECT_FALSE(platform::connect_tcp("127.0.0.1", server_.port()).socket);
}

TEST_F(Transport, ATakenPortIsRefusedAndFreedOnStop) {
  TcpServer second;
  std::string error;
  EXPECT_FALSE(second.start(server_.port(), error, false));
  EXPECT_EQ(error, "port " + std::to_string(server_.port()) + " is taken");
  // A connection that lingers after the stop does not keep the port from a restart.
  platform::UniqueFd a = connect();
  wait_for(TransportEvent::kOpened, 0);
  const std::uint16_t port = server_.port();
  server_.stop();
  EXPECT_TRUE(second.start(port, error, false)) << error;
}

TEST_F(Transport, ManyPeersAtOnce) {
  constexpr int kPeers = 16;
  std::vector<std::thread> peers;
  for (int i = 0; i < kPeers; ++i)
    peers.emplace_back([this] {
      platform::UniqueFd fd = connect();
      std::vector<std::uint8_t> all;
      for (int k = 0; k < 50; ++k) {
        const std::vector<std::uint8_t> h = header(0x4640, 6);
        all.insert(all.end(), h.begin(), h.end());
      }
      platform::send_all(fd.get(), all.data(), all.size());
      std::uint8_t echo[6];
      platform::receive_exact(fd.get(), echo, 6, 5000);
    });
  int messages = 0, opened = 0;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (messages < kPeers * 50 && std::chrono::steady_clock::now() < deadline) {
    for (const TransportEvent& e : server_.poll()) {
      if (e.kind == TransportEvent::kOpened) {
        ++opened;
        server_.send(e.connection, header(0x4606, 6));
      }
      messages += e.kind == TransportEvent::kMessage;
    }
    server_.flush();
    std::this_thread::sleep_for(2ms);
  }
  for (std::thread& t : peers) t.join();
  EXPECT_EQ(opened, kPeers);
  EXPECT_EQ(messages, kPeers * 50);
}

}  // namespace
}  // namespace tarvelo::server
