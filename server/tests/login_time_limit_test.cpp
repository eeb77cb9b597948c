// The login's time limit over the real transport on 127.0.0.1: a client that sends its login a
// byte at a time is closed when the limit of the whole login ends.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tarvelo/net/codec.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/platform/tcp_socket.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/tcp_server.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {
namespace {

using Clock = std::chrono::steady_clock;

// The server program's loop: events in, the tick, the queued packages out.
class RunningServer {
 public:
  explicit RunningServer(double login_limit)
      : network_(formats::TrackDatabase{}, formats::TrackSections{}),
        game_(transport_, options(login_limit), network_, nullptr) {
    std::string error;
    started_ = transport_.start(0, error, true);
    EXPECT_TRUE(started_) << error;
    if (started_) loop_ = std::thread([this] { run(); });
  }
  ~RunningServer() { stop(); }
  std::uint16_t port() const { return transport_.port(); }
  // The game's log lines; to be read once stopped.
  const std::vector<std::string>& stop() {
    stopping_ = true;
    if (loop_.joinable()) loop_.join();
    transport_.stop();
    return log_;
  }

 private:
  static ServerOptions options(double login_limit) {
    ServerOptions o;
    o.route = "demo";
    o.description = describe_server("Demo", 1);
    o.login_time_limit = login_limit;
    return o;
  }
  void run() {
    const Clock::time_point start = Clock::now();
    while (!stopping_) {
      for (TransportEvent& e : transport_.poll()) {
        if (e.kind == TransportEvent::kOpened)
          game_.on_connect(e.connection, e.peer_address);
        else if (e.kind == TransportEvent::kMessage)
          game_.on_message(e.connection, e.tag, e.body);
        else
          game_.on_disconnect(e.connection);
      }
      game_.update(std::chrono::duration<double>(Clock::now() - start).count());
      transport_.flush();
      for (std::string& line : game_.take_log()) log_.push_back(std::move(line));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  TcpServer transport_;
  simulation::TrackNetwork network_;
  GameServer game_;
  bool started_ = false;
  std::atomic<bool> stopping_{false};
  std::thread loop_;
  std::vector<std::string> log_;
};

// True when the stream ends within the time; what the server sends before its end is read over.
bool ends_within(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  std::uint8_t b[64];
  return ::recv(fd, b, sizeof b, 0) <= 0;
}

TEST(LoginTimeLimit, ALoginSentAByteASecondIsClosedWhenTheWholeLoginsLimitEnds) {
  constexpr double kLimit = 3.0;
  RunningServer server(kLimit);
  net::Writer body;
  body.u16(kProtocolVersion);
  body.text16(u"SlowSlowSlowSlo");
  net::Writer login;
  login.begin_package(net::tag::kLogin);
  login.bytes(net::view_of(body.take()));
  login.end_package();
  const net::Bytes bytes = login.take();

  platform::TcpConnection c = platform::connect_tcp("127.0.0.1", server.port());
  ASSERT_TRUE(c.socket);
  const Clock::time_point start = Clock::now();
  // Each byte comes well within any limit of one read; the login as a whole would take 40 s.
  std::size_t sent = 0;
  bool closed = false;
  while (sent < bytes.size() && !closed) {
    if (!platform::send_all(c.socket.get(), &bytes[sent], 1)) {
      closed = true;
      break;
    }
    ++sent;
    closed = ends_within(c.socket.get(), 1000);
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(closed) << "the whole login of " << bytes.size() << " bytes went through";
  EXPECT_GE(took, kLimit - 0.1);
  EXPECT_LT(sent, bytes.size());
  const std::vector<std::string>& log = server.stop();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].ends_with(": refused (no login in 3 s)")) << log[0];
}

}  // namespace
}  // namespace tarvelo::server
