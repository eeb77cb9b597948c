// The connection against a stand-in server in Python on 127.0.0.1: the login both ways, the
// refusals and faults of the reply, and the receive thread's framing and its end.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tarvelo/net/message_table.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/platform/unique_fd.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::net {
namespace {

using Clock = std::chrono::steady_clock;

// The stand-in runs one mode; its first output line is the port it listens on.
class StandIn {
 public:
  // Returns only once the port line has been read, so a test can connect at once. With exec the
  // shell is replaced by Python, and pclose then waits for the server itself. If the server is not
  // started, the port stays 0, which the address parser refuses, so connecting fails.
  explicit StandIn(const std::string& mode) {
    const std::string command =
        "exec python3 " +
        test_support::quote(test_support::source_dir() + "/net/tests/tools/stand_in_server.py") + " " + mode;
    if (!test_support::unlisted_program(command).empty()) return;
    pipe_ = ::popen(command.c_str(), "r");
    char line[32] = {};
    if (pipe_ && std::fgets(line, sizeof line, pipe_)) port_ = std::stoi(line);
  }
  // pclose blocks until the server process ends. Tests declare the server before the connection,
  // so that the connection, destroyed first, is gone by the time this waits.
  ~StandIn() {
    if (pipe_) ::pclose(pipe_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// Messages until the final server_down, or whatever came within five seconds.
std::vector<Message> messages_until_down(RtsConnection& c) {
  std::vector<Message> all;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    for (Message& m : c.take_messages()) all.push_back(std::move(m));
    if (!all.empty() && all.back().tag == tag::kServerDown) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return all;
}

// Low byte first, as on the wire: 300 becomes 2c 01 00 00.
Bytes u32_body(std::uint32_t v) {
  return Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// Without a port the default is 800. A port must be all digits and lie between 1 and 65535. In
// "::1" the colons belong to the host, so that text has no port.
TEST(ServerAddress, TakesHostAndPortOrRefuses) {
  struct Case {
    const char* text;
    std::optional<ServerAddress> expected;
  } cases[] = {
      {"server", ServerAddress{"server", 800}},
      {"server:8000", ServerAddress{"server", 8000}},
      {"::1", ServerAddress{"::1", 800}},
      {"server:65535", ServerAddress{"server", 65535}},
      {"server:", std::nullopt},
      {"server:123456", std::nullopt},
      {"server:0", std::nullopt},
      {"server:65536", std::nullopt},
      {"server:8o", std::nullopt},
      {"server:-80", std::nullopt},
      {":800", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_server_address(c.text), c.expected) << c.text;
}

TEST(RtsConnection, LogsInAndHandsTheReplyOn) {
  for (const bool console : {false, true}) {
    StandIn server("echo");
    RtsConnection c;
    // Fifteen units is the longest nickname allowed, and the Cyrillic letters show that units are
    // counted, not UTF-8 bytes.
    const std::u16string nick = u"Машинист-15шт.!";  // 15 units
    ASSERT_EQ(nick.size(), 15u);
    const ConnectResult r = c.connect(server.address(), nick, 5000, console);
    ASSERT_TRUE(r.reply) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.refusal, 0);
    EXPECT_EQ(r.reply->protocol, 101);
    // The reply's description repeats what the login carried, so this checks the sending side too:
    // the console flag changes the first number and the nickname must arrive whole.
    EXPECT_EQ(r.reply->description, (console ? u"4500 101 " : u"4600 101 ") + nick);
    EXPECT_EQ(r.reply->season, 3);
    EXPECT_EQ(r.reply->weather, 1);
    EXPECT_EQ(r.reply->route, u"Demo");
    EXPECT_EQ(r.reply->track_nodes, 1234u);
    EXPECT_EQ(r.reply->track_items, 56u);
    EXPECT_EQ(r.reply->substations, 7u);
    EXPECT_EQ(r.reply->electrosections, 8u);
    EXPECT_TRUE(c.connected());

    // The stand-in sends every package back.
    ASSERT_TRUE(c.send(tag::kTrainStands, u32_body(77)));
    // An empty body is a valid package, just its header, and must come back as a message of its
    // own.
    ASSERT_TRUE(c.send(tag::kPause, {}));
    std::vector<Message> got;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (got.size() < 2 && Clock::now() < end)
      for (Message& m : c.take_messages()) got.push_back(std::move(m));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Message{tag::kTrainStands, u32_body(77)}));
    EXPECT_EQ(got[1], (Message{tag::kPause, {}}));
    // close() returns true here because the connection was still up; the tests below show false
    // when it was not.
    EXPECT_TRUE(c.close());
    EXPECT_FALSE(c.connected());
  }
}

TEST(RtsConnection, ReportsEachWayTheLoginFails) {
  {
    StandIn server("refuse");
    RtsConnection c;
    const ConnectResult r = c.connect(server.address(), u"ann", 5000, false);
    EXPECT_FALSE(r.reply);
    EXPECT_EQ(r.refusal, 0x4701);
    EXPECT_EQ(r.error, "the server refused the login");
    EXPECT_FALSE(c.connected());
    EXPECT_FALSE(c.send(tag::kPause, {}));
  }
  {
    StandIn server("cut");
    RtsConnection c;
    const ConnectResult r = c.connect(server.address(), u"ann", 5000, false);
    EXPECT_FALSE(r.reply);
    EXPECT_EQ(r.refusal, 0);
    EXPECT_EQ(r.error, "the login reply was cut short");
  }
  {
    StandIn server("silent");
    RtsConnection c;
    const auto start = Clock::now();
    const ConnectResult r = c.connect(server.address(), u"ann", 300, false);
    // The lower bound proves that the full timeout was waited out, so an early failure cannot pass
    // for a silent server.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(r.error, "no reply to the login");
  }
  {
    // A port that was free a moment ago.
    platform::UniqueFd probe(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // The port in the address is 0, so the system picks a free one, and getsockname then reports
    // which. Closing the probe leaves nobody listening there, so the connect has to fail.
    ASSERT_EQ(::bind(probe.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&a), &size), 0);
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    probe.reset();
    RtsConnection c;
    EXPECT_EQ(c.connect(address, u"ann", 1000, false).error, "cannot connect to " + address);
  }
  RtsConnection c;
  // The name would not resolve: the nickname is refused before that.
  EXPECT_EQ(c.connect("no-such-host.invalid", std::u16string(16, u'x'), 1000, false).error,
            "a nickname has 1 to 15 characters");
  EXPECT_EQ(c.connect("no-such-host.invalid", u"", 1000, false).error, "a nickname has 1 to 15 characters");
  // Here the nickname is valid, so the check gets as far as the address, which is refused for its
  // port 0.
  EXPECT_EQ(c.connect("host:0", u"ann", 1000, false).error, "bad server address host:0");
  // Closing a connection that never came up is allowed, any number of times.
  EXPECT_FALSE(c.close());
  EXPECT_FALSE(c.close());
}

TEST(RtsConnection, CutsTheStreamIntoPackagesInOrder) {
  {
    StandIn server("split");
    RtsConnection c;
    ASSERT_TRUE(c.connect(server.address(), u"ann", 5000, false).reply);
    const std::vector<Message> got = messages_until_down(c);
    ASSERT_EQ(got.size(), 2u);
    Bytes body(200);
    // Each byte equals its index, so a lost, repeated or misplaced piece of the body shows in the
    // comparison.
    for (int i = 0; i < 200; ++i) body[i] = std::uint8_t(i);
    EXPECT_EQ(got[0], (Message{tag::kMessage, body}));
    EXPECT_EQ(got[1], (Message{tag::kServerDown, {}}));
  }
  {
    StandIn server("many");
    RtsConnection c;
    ASSERT_TRUE(c.connect(server.address(), u"ann", 5000, false).reply);
    const std::vector<Message> got = messages_until_down(c);
    // The 300 numbered packages plus the final server_down. The numbers prove that the order was
    // kept.
    ASSERT_EQ(got.size(), 301u);
    for (std::uint32_t i = 0; i < 300; ++i) EXPECT_EQ(got[i], (Message{tag::kTrainStands, u32_body(i)}));
  }
  {
    StandIn server("big");
    RtsConnection c;
    ASSERT_TRUE(c.connect(server.address(), u"ann", 5000, false).reply);
    const std::vector<Message> got = messages_until_down(c);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].tag, tag::kSnapshot);
    // The limit counts the 6-byte header, so this is the largest body that may pass. The small
    // package after it shows that the stream is still cut at the right place.
    EXPECT_EQ(got[0].body.size(), kMaxPackageTotal - 6);
    EXPECT_EQ(got[1], (Message{tag::kTrainStands, u32_body(9)}));
    EXPECT_EQ(got[2], (Message{tag::kServerDown, {}}));
  }
}

TEST(RtsConnection, ABadLengthEndsTheThread) {
  // In both modes the thread ends with one server_down. Packages that arrived intact before the
  // bad length are still delivered, as the first message of the "short" mode shows.
  for (const char* mode : {"short", "long"}) {
    StandIn server(mode);
    RtsConnection c;
    ASSERT_TRUE(c.connect(server.address(), u"ann", 5000, false).reply);
    std::vector<Message> got = messages_until_down(c);
    ASSERT_FALSE(got.empty()) << mode;
    EXPECT_EQ(got.back(), (Message{tag::kServerDown, {}})) << mode;
    if (std::string(mode) == "short") {
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0], (Message{tag::kTrainStands, u32_body(1)}));
    } else {
      EXPECT_EQ(got.size(), 1u);
    }
    EXPECT_FALSE(c.connected());
    EXPECT_FALSE(c.send(tag::kPause, {}));
    // server_down is handed out once; taking again yields nothing.
    EXPECT_TRUE(c.take_messages().empty());
    // The stand-in waits for our close; the flag was already clear.
    EXPECT_FALSE(c.close());
  }
}

TEST(RtsConnection, CloseWakesTheBlockedReceive) {
  StandIn server("accept");
  RtsConnection c;
  ASSERT_TRUE(c.connect(server.address(), u"ann", 5000, false).reply);
  // The twenty packages arrive while the thread is reading and sending goes on from here.
  std::thread sender([&c] {
    // The results are ignored because close() may fall between two sends, after which send returns
    // false.
    for (int i = 0; i < 50; ++i) c.send(tag::kPause, {});
  });
  // Gives the receive thread time to take what was sent and block again, the state that close()
  // has to break.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  EXPECT_TRUE(c.close());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  // Until this join the checks are EXPECT, not ASSERT: an early return would destroy a running
  // std::thread and terminate the program.
  sender.join();
  const std::vector<Message> got = c.take_messages();
  // How many packages got through depends on timing, so only the last message is fixed. The queue
  // can still be read after close().
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), (Message{tag::kServerDown, {}}));
  EXPECT_FALSE(c.send(tag::kPause, {}));
}

}  // namespace
}  // namespace tarvelo::net
