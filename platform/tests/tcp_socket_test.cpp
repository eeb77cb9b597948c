// Whole reads with a time limit on a connected socket pair: the limit holds for the read as a whole,
// however the peer cuts its bytes; and what a listening socket says when its port cannot be bound.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tarvelo/platform/tcp_listener.h"
#include "tarvelo/platform/tcp_socket.h"

namespace tarvelo::platform {
namespace {

using namespace std::chrono_literals;

TEST(ReceiveExact, TheLimitCoversTheWholeReadNotEachPiece) {
  struct Case {
    const char* what;
    int pieces;  // of the 12 bytes, sent one after another
    std::chrono::milliseconds gap;
    bool close_early;  // the peer ends the stream before the last piece
    int timeout_ms;
    bool whole;
  };
  // A trickle of 12 pieces 40 ms apart lasts about 440 ms: each gap fits a 150 ms limit, the whole
  // does not.
  for (const Case c : {Case{"at once", 1, 0ms, false, 2000, true},
                       Case{"pieces within the limit", 3, 10ms, false, 2000, true},
                       Case{"a trickle past the limit", 12, 40ms, false, 150, false},
                       Case{"a trickle without a limit", 12, 10ms, false, -1, true},
                       Case{"the end before the last piece", 3, 10ms, true, 2000, false}}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const UniqueFd reader(fds[0]);
    UniqueFd writer(fds[1]);
    std::thread peer([&] {
      const std::uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
      const int each = 12 / c.pieces;
      for (int i = 0; i < c.pieces; ++i) {
        if (i > 0) std::this_thread::sleep_for(c.gap);
        if (c.close_early && i == c.pieces - 1) break;
        send_all(writer.get(), bytes + i * each, i == c.pieces - 1 ? 12 - i * each : each);
      }
      writer.reset();
    });
    std::uint8_t got[12] = {};
    EXPECT_EQ(receive_exact(reader.get(), got, sizeof got, c.timeout_ms), c.whole) << c.what;
    if (c.whole) {
      EXPECT_EQ(got[11], 12) << c.what;
    }
    peer.join();
  }
}

}  // namespace
}  // namespace tarvelo::platform

namespace tarvelo::platform {
namespace {

// A port that cannot be bound says why: taken by another listener, or below 1024 for a user who
// may not open it; anything else with the errno's text.
TEST(ListenTcp, ABindFailureSaysWhy) {
  const TcpListener first = listen_tcp(0, true);
  ASSERT_TRUE(first.socket) << first.error;
  const TcpListener second = listen_tcp(first.port, true);
  EXPECT_FALSE(second.socket);
  EXPECT_EQ(second.error, "port " + std::to_string(first.port) + " is taken");
  // Root opens low ports, so only a normal user meets the refusal for real.
  if (::geteuid() != 0) {
    const TcpListener low = listen_tcp(800, false);
    EXPECT_FALSE(low.socket);
    EXPECT_EQ(low.error, bind_failure_text(800, EACCES));
  }
  const struct {
    int error_number;
    const char* text;
  } cases[] = {
      {EADDRINUSE, "port 800 is taken"},
      {EACCES,
       "port 800 needs privileges: ports below 1024 are opened only by root; give --port 1024 or above, such "
       "as "
       "8000"},
      {EADDRNOTAVAIL, "port 800 cannot be opened: Cannot assign requested address"},
  };
  for (const auto& c : cases) EXPECT_EQ(bind_failure_text(800, c.error_number), c.text);
}

}  // namespace
}  // namespace tarvelo::platform
