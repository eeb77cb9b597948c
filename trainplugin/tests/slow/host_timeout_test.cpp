// The client's time-outs against stand-in hosts that do not answer, and against the real host
// stalled by a DLL that never returns: each test waits for one time-out of the protocol (2 to
// 10 s), so they are few and labelled slow.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../stand_in.h"
#include "tarvelo/platform/wine_runtime.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/trainplugin/dll_host_client.h"
#include "tarvelo/trainplugin/utf16_text.h"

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

// The processes whose parent is this one.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
      found.push_back(std::stoi(name));
  }
  return found;
}

// The kit's folder: the stand-ins, or the Windows DLLs.
class HungDll : public ::testing::TestWithParam<const char*> {};

// The host has no watchdog of its own: a _Run that never returns stalls it until the frame's
// time-out, which kills it.
TEST_P(HungDll, AFrameWhoseRunNeverReturnsFailsAfterThreeSecondsAndTheHostIsKilled) {
  const std::filesystem::path host_program = test_support::built(TARVELO_DLLHOST_PROGRAM);
  const std::string kit = test_support::built(TARVELO_DLLHOST_KIT) + GetParam();
  std::string error;
  auto client = DllHostClient::start(&error, host_program);
  ASSERT_TRUE(client) << error;
  const std::vector<pid_t> hosts = children();
  ASSERT_EQ(hosts.size(), 1u);
  dllhost::LoadRequest load;
  dllhost::UnitSettings unit;
  unit.engine_kind = 1;
  unit.dll_path = utf8_to_utf16(kit + "/hang.dll");
  load.units = {unit};
  std::vector<dllhost::LoadedDll> loaded;
  ASSERT_TRUE(client->request_load(load, loaded)) << client->last_error();
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_EQ(loaded[0].status, 0) << client->take_log();
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  dllhost::CarState car{};
  ASSERT_TRUE(client->request_enter(dllhost::EnterRequest{0, true, {car}, -1}, outputs, values))
      << client->last_error() << client->take_log();
  dllhost::FrameState frame;
  frame.step = 0.05f;
  frame.cars = {car};
  const auto start = Clock::now();
  EXPECT_FALSE(client->request_frame(frame, outputs, values));
  const auto waited = elapsed_since(start);
  EXPECT_GE(waited, 3000ms);
  EXPECT_LT(waited, 4500ms);
  EXPECT_EQ(client->last_error(),
            "tarvelo-dllhost32 did not answer in 3000 ms: hang.dll._Run did not return (the DLL hung)");
  EXPECT_FALSE(client->running());
  const auto end = Clock::now();
  client.reset();
  EXPECT_LT(elapsed_since(end), 1500ms);
  EXPECT_TRUE(gone(hosts[0]));
  EXPECT_TRUE(names_left().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HungDll, ::testing::Values("", "/pe"),
                         [](const auto& test) { return test.index == 0 ? "Linux" : "Windows"; });

}  // namespace
}  // namespace tarvelo::trainplugin
