// The client's time-outs against stand-in hosts that do not answer: each test waits for one
// time-out of the protocol (2 to 10 s), so they are few and labelled slow.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "../stand_in.h"
#include "tarvelo/platform/wine_runtime.h"
#include "tarvelo/trainplugin/dll_host_client.h"

namespace tarvelo::trainplugin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::elapsed_since;
using test::gone;
using test::kStandIn;
using test::names_left;
using test::StandIn;

TEST(DllHostTimeout, ASilentFrameFailsAfterThreeSecondsAndTheHostIsKilled) {
  StandIn stand_in("silent4");
  auto client = DllHostClient::start(nullptr, kStandIn);
  ASSERT_TRUE(client);
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  const auto start = Clock::now();
  EXPECT_FALSE(client->request_frame({}, outputs, values));
  const auto waited = elapsed_since(start);
  EXPECT_GE(waited, 3000ms);
  EXPECT_LT(waited, 4500ms);  // a loaded machine is slow to end the host
  EXPECT_EQ(client->last_error(), "tarvelo-dllhost32 did not answer in 3000 ms (a DLL hung?)");
  EXPECT_FALSE(client->running());
  const pid_t host = stand_in.pid();
  const auto end = Clock::now();
  client.reset();
  EXPECT_LT(elapsed_since(end), 1500ms);  // killed already: nothing to wait for
  EXPECT_TRUE(gone(host));
}

TEST(DllHostTimeout, ASilentHelloGivesUpAfterTenSeconds) {
  StandIn stand_in("silent-hello");
  std::string error;
  // The hello's clock starts once the Wine prefix is there: a first start makes it before.
  ASSERT_TRUE(platform::prepare_wine_prefix(platform::wine_prefix_folder(), nullptr, &error)) << error;
  const auto start = Clock::now();
  EXPECT_FALSE(DllHostClient::start(&error, kStandIn));
  const auto waited = elapsed_since(start);
  EXPECT_GE(waited, 10000ms);
  EXPECT_LT(waited, 11500ms);
  EXPECT_EQ(error, "dllhost: tarvelo-dllhost32 did not answer in 10000 ms (a DLL hung?)");
  EXPECT_TRUE(gone(stand_in.pid()));
  EXPECT_TRUE(names_left().empty());
}

// A host that never answers request 6 is killed when that request times out; one that answers but
// stays is killed when the destructor's wait for its end runs out. Each takes 2000 ms.
TEST(DllHostTimeout, AHostThatDoesNotEndOnShutdownIsKilled) {
  for (const char* mode : {"ignore6", "linger6"}) {
    StandIn stand_in(mode);
    auto client = DllHostClient::start(nullptr, kStandIn);
    ASSERT_TRUE(client);
    const pid_t host = stand_in.pid();
    const auto start = Clock::now();
    client.reset();
    const auto waited = elapsed_since(start);
    EXPECT_GE(waited, 2000ms) << mode;
    EXPECT_LT(waited, 3500ms) << mode;
    EXPECT_TRUE(gone(host)) << mode;
  }
}

}  // namespace
}  // namespace tarvelo::trainplugin
