// A hostile player floods tarvelo-server on 127.0.0.1 with the largest bodies of the kinds it relays
// unread, as fast as his socket takes them, logging in again after every drop, while two players
// report their positions and a third reads nothing. It measures delays and the server's memory, so
// it runs alone and outside the sanitizer trees.

#include <gtest/gtest.h>

#include "python_session.h"
#include "tarvelo/demo/demo_root.h"

namespace tarvelo::server {
namespace {

// 12 s of the flood: the players who read at 10 MB/s and 2 MB/s get each other's positions within
// 1 s, the one who reads nothing stays, the server stays under 64 MB and the flooder is dropped
// within 1 s of his first byte, with a log line, each time he comes back.
TEST(FloodSession, TheFlooderAloneIsDroppedAndNoPositionWaits) {
  const demo::ScratchDemoRoot demo("flood_session_test");
  ASSERT_TRUE(demo.ok());
  const std::string out = python_session("flood_session.py", demo, "12");
  EXPECT_NE(out.find(" user mallory flooded: dropped"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvelo::server
