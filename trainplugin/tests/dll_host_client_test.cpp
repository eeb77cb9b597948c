// The host client against the stand-in host: start and handshake, every request, failures that
// keep the client running, a host that ends under it, and what it leaves behind (nothing).

#include <gtest/gtest.h>
#include <tarvelo/dllhost/object_names.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "stand_in.h"
#include "tarvelo/trainplugin/dll_host_client.h"

namespace tarvelo::trainplugin {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::gone;
using test::kStandIn;
using test::names_left;
using test::StandIn;

std::unique_ptr<DllHostClient> start_stand_in(std::string* error = nullptr) {
  return DllHostClient::start(error, kStandIn);
}

std::string expected_argv(std::uint32_t n) {
  const std::string pid = std::to_string(::getpid());
  return "'argv': ['--serve', 'Local\\\\tarvelo-dllhost-" + pid + "-" + std::to_string(n) +
         "', '--parent', '" + pid + "']";
}

TEST(DllHostClientStart, FirstHostsOfAProcessAreNumberedFromZeroAndInheritNothing) {
  // In a process of its own, so that no earlier start has taken a number.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern matches any stderr output, so the exit code alone decides. The lines printed
  // there only help to explain a failure.
  EXPECT_EXIT(
      {
        bool ok = false;
        {  // ends before the exit, which runs no destructor of this scope: its folder goes
          StandIn stand_in("normal");
          std::string error;
          auto first = start_stand_in(&error);
          auto second = start_stand_in(&error);
          const auto lines = stand_in.reports();
          ok = first && second && lines.size() == 2 && lines[0].find(expected_argv(0)) != std::string::npos &&
               lines[1].find(expected_argv(1)) != std::string::npos &&
               lines[0].find("'fds': []") != std::string::npos;
          for (const auto& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
          std::fprintf(stderr, "%s\n", error.c_str());
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The instance number is taken while two starts overlap; if both got the same one, the hosts would
// share a name.
TEST(DllHostClientStart, HostsStartedFromTwoThreadsAtOnceGetDistinctNames) {
  StandIn stand_in("normal");
  std::unique_ptr<DllHostClient> a, b;
  std::thread ta([&] { a = start_stand_in(); });
  std::thread tb([&] { b = start_stand_in(); });
  ta.join();
  tb.join();
  ASSERT_TRUE(a && b);
  const auto lines = stand_in.reports();
  ASSERT_EQ(lines.size(), 2u);
  // Cut before the pid, which differs between two processes anyway and would let equal names pass.
  EXPECT_NE(lines[0].substr(0, lines[0].find("'pid'")), lines[1].substr(0, lines[1].find("'pid'")));
  EXPECT_TRUE(a->running() && b->running());
}

TEST(DllHostClientStart, TheHandshakeComparesSevenValues) {
  {
    StandIn stand_in("eighth");
    auto client = start_stand_in();
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->running());
  }
  StandIn stand_in("layout95");
  std::string error;
  EXPECT_FALSE(start_stand_in(&error));
  EXPECT_EQ(error, "protocol layout differs between the game and tarvelo-dllhost32.exe (rebuild both)");
  // A refused host must not linger: its process has ended and its shared names are removed by the
  // time start returns.
  EXPECT_TRUE(gone(stand_in.pid()));
  EXPECT_TRUE(names_left().empty());
}

TEST(DllHostClientStart, FailuresBeforeTheHandshakeLeaveNothing) {
  test_support::TempDir dir("tarvelo-no-host");
  std::string error;
  EXPECT_FALSE(DllHostClient::start(&error, dir / "missing"));
  EXPECT_EQ(error, "tarvelo-dllhost32.exe not found: " + (dir / "missing").string());
  EXPECT_EQ(default_dllhost_path(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarvelo-dllhost32");
  // A build may have put the real host beside the test program, so the default path is tried only
  // when nothing is there.
  if (!std::filesystem::exists(default_dllhost_path())) {
    EXPECT_FALSE(DllHostClient::start(&error));
    EXPECT_EQ(error, "tarvelo-dllhost32.exe not found: " + default_dllhost_path().string());
  }
  // Exists but is not executable: error 13 is EACCES, which keeps this case apart from the missing
  // file above.
  test_support::write_file(dir / "plain", "not a program");
  EXPECT_FALSE(DllHostClient::start(&error, dir / "plain"));
  EXPECT_EQ(error, "cannot start tarvelo-dllhost32.exe (error 13)");
  // This host does start, but ends before it answers, so the message carries its exit code instead
  // of a start error.
  StandIn stand_in("exit-at-start");
  EXPECT_FALSE(start_stand_in(&error));
  EXPECT_EQ(error, "dllhost: tarvelo-dllhost32 ended (exit code 3)");
  EXPECT_TRUE(names_left().empty());
}

TEST(DllHostClientStart, AnExistingViewNameIsNeitherUsedNorRemoved) {
  StandIn stand_in("normal");
  // Started and ended at once, just to learn from its report which number this process has
  // reached. The next start will take the one after it.
  start_stand_in().reset();
  const std::string first = stand_in.reports().at(0);
  // The 9 is the length of "-dllhost-", so at points to the pid. The number lies between the
  // following dash and the closing quote: "-dllhost-812-5'" gives "5".
  const std::size_t at = first.find("-dllhost-") + 9;
  const std::string n = first.substr(first.find('-', at) + 1, first.find('\'', at) - first.find('-', at) - 1);
  const std::string taken =
      dllhost::object_key(dllhost::object_name(::getpid(), static_cast<std::uint32_t>(std::stoul(n) + 1)));
  test_support::write_file("/dev/shm/" + taken, "someone else's");
  std::string error;
  EXPECT_FALSE(start_stand_in(&error));
  EXPECT_EQ(error, "CreateFileMapping failed");
  // The file that was there before is still there, and the failed start has added no other name.
  EXPECT_EQ(names_left(), std::vector<std::string>{taken});
  // Still only the first host's report: the client gave up before it started a second process.
  EXPECT_EQ(stand_in.reports().size(), 1u);
  std::filesystem::remove("/dev/shm/" + taken);
}

TEST(DllHostClient, EveryRequestGoesThereAndBackAndTheEndLeavesNothing) {
  StandIn stand_in("normal");
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  // Once the hello is answered, nobody else can find the objects.
  EXPECT_TRUE(names_left().empty());

  dllhost::LoadRequest load;
  // Two units but only one with a DLL path, so the reply must list one loaded DLL rather than one
  // per unit.
  load.units.resize(2);
  load.units[0].dll_path = u"/dlls/loco.dll";
  std::vector<dllhost::LoadedDll> loaded;
  ASSERT_TRUE(client->request_load(load, loaded)) << client->last_error();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].name, u"/dlls/loco.dll");
  EXPECT_EQ(loaded[0].info.slots[21], 21u);

  dllhost::EnterRequest enter;
  enter.unit = 1;
  enter.cars.resize(3);
  // Set on the last of three cars, so its return at index 2 shows that the cars keep their order
  // both ways.
  enter.cars[2].brake_pipe = 5.0f;
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  ASSERT_TRUE(client->request_enter(enter, outputs, values)) << client->last_error();
  ASSERT_EQ(outputs.units.size(), 3u);
  // Only the unit named in the request becomes ready, not its neighbours.
  EXPECT_TRUE(outputs.units[1].dll_ready);
  EXPECT_FALSE(outputs.units[0].dll_ready);
  ASSERT_EQ(values.brake_states.size(), 3u);
  EXPECT_EQ(values.brake_states[2].brake_pipe, 5.0f);
  EXPECT_FALSE(outputs.received);  // the consist's to set

  dllhost::FrameState frame;
  frame.cars.resize(2);
  frame.items_ahead.resize(4);
  frame.look_ahead = 5000.0f;
  frame.control_holder = 1;
  ASSERT_TRUE(client->request_frame(frame, outputs, values)) << client->last_error();
  // The three units of the enter reply are gone: a reply replaces the outputs and does not append
  // to them.
  EXPECT_EQ(outputs.units.size(), 2u);
  EXPECT_EQ(outputs.units[1].sound_triggers, std::vector<std::uint16_t>{1});
  EXPECT_EQ(values.code6_value, 1);
  EXPECT_EQ(values.track_item_distance, 5000.0f);
  EXPECT_EQ(values.tape_unit, 4);

  bool answer = false;
  // Asked twice with only the last field changed, so that an answer stuck at one value cannot
  // pass.
  ASSERT_TRUE(client->request_can_switch({0, 2, 3}, answer));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(client->request_can_switch({0, 2, 4}, answer));
  EXPECT_FALSE(answer);

  std::uint8_t moved = 0;
  dllhost::ControlRecord control{};
  ASSERT_TRUE(client->request_switch({1, 6, 2.0f, 1}, moved, control));
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(control, (dllhost::ControlRecord{2, 1, 1, 6, 2.0f}));

  dllhost::LayoutRequest layout;
  layout.trains.resize(2);
  layout.trains[0].units.resize(2);
  layout.trains[1].units.resize(1);
  // Outputs count units across trains: two in the first train put this one at index 2. A source of
  // 0 refers to a unit of the old layout.
  layout.trains[1].units[0].source = 0;
  ASSERT_TRUE(client->request_layout(layout, outputs, values)) << client->last_error();
  ASSERT_EQ(outputs.units.size(), 3u);
  EXPECT_TRUE(outputs.units[2].dll_ready);  // the unit kept from the old layout
  EXPECT_FALSE(outputs.units[0].dll_ready);

  // Texts from separate requests are joined as they came, with no separator between "entered 1"
  // and "layout of 2 trains".
  EXPECT_EQ(client->take_log(), "entered 1layout of 2 trains");
  EXPECT_TRUE(client->last_error().empty());
  // Taken before the reset, because the check needs the pid after the client has gone.
  const pid_t host = stand_in.pid();
  client.reset();
  EXPECT_TRUE(gone(host));
  EXPECT_TRUE(names_left().empty());
}

TEST(DllHostClient, FailedRepliesStillFillTheOutputAndKeepTheClient) {
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  {
    StandIn stand_in("status-1");
    auto client = start_stand_in();
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->request_frame({}, outputs, values));
    EXPECT_EQ(client->last_error(), "host status -1");
    // The reply's data is decoded although its status reports a failure.
    EXPECT_EQ(outputs.units.size(), 1u);
    EXPECT_TRUE(client->running());
    // The same client must still serve a new request after the failed one.
    bool answer = false;
    EXPECT_TRUE(client->request_can_switch({0, 0, 1}, answer));
  }
  {
    StandIn stand_in("empty5");
    auto client = start_stand_in();
    ASSERT_TRUE(client);
    bool answer = true;
    EXPECT_FALSE(client->request_can_switch({0, 0, 1}, answer));
    EXPECT_EQ(client->last_error(), "malformed reply");
    EXPECT_TRUE(client->running());
  }
  StandIn stand_in("diesel17");
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  // Cleared so that the single unit checked below comes from this reply and not from the first
  // block.
  outputs = {};
  EXPECT_FALSE(client->request_frame({}, outputs, values));
  EXPECT_EQ(client->last_error(), "malformed reply");
  ASSERT_EQ(outputs.units.size(), 1u);
  // The malformed part stays empty, while the unit it belongs to is kept.
  EXPECT_TRUE(outputs.units[0].diesel_parts.empty());
  EXPECT_TRUE(client->running());
}

TEST(DllHostClient, ARequestTooLargeIsNotSentAndTheClientGoesOn) {
  StandIn stand_in("normal");
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  dllhost::LoadRequest load;
  // Each char16_t takes two bytes, so half of MAX_PAYLOAD in units fills the area before any other
  // field is counted.
  load.dll_folder.assign(dllhost::MAX_PAYLOAD / 2, u'x');  // the text alone fills the payload area
  std::vector<dllhost::LoadedDll> loaded;
  EXPECT_FALSE(client->request_load(load, loaded));
  EXPECT_EQ(client->last_error(), "request too large");
  EXPECT_TRUE(client->running());
  // Eight units fewer free 16 bytes; the other fields take 13 of them, which leaves the 3 named
  // here. A new field in the request can push this over the limit.
  load.dll_folder.resize(dllhost::MAX_PAYLOAD / 2 - 8);  // the whole request 3 bytes short of it
  EXPECT_TRUE(client->request_load(load, loaded)) << client->last_error();
}

TEST(DllHostClient, HostTextsGoToTheLogUntilTaken) {
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  {
    StandIn stand_in("texts");
    auto client = start_stand_in();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->request_frame({}, outputs, values));
    // Two requests without taking the log in between: texts must collect in order. The second take
    // below shows that taking empties it.
    ASSERT_TRUE(client->request_frame({}, outputs, values));
    EXPECT_EQ(client->take_log(), "ab");
    EXPECT_EQ(client->take_log(), "");
  }
  StandIn stand_in("full-text");
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->request_frame({}, outputs, values));
  // A text that fills its whole 1024 characters arrives complete, with nothing cut off or added.
  EXPECT_EQ(client->take_log(), std::string(1024, 'x'));
}

TEST(DllHostClient, AHostThatEndsIsNoticedAtOnceAndStopsTheClient) {
  struct Case {
    const char* mode;
    const char* text;
  };
  // Both ways of ending must give the same kind of message. The 137 is 128 + 9, the usual form for
  // a process ended by SIGKILL.
  for (const Case c : {Case{"kill4", "tarvelo-dllhost32 ended (exit code 137)"},
                       Case{"exit4", "tarvelo-dllhost32 ended (exit code 3)"}}) {
    StandIn stand_in(c.mode);
    auto client = start_stand_in();
    ASSERT_TRUE(client);
    LegacyConsist::Outputs outputs;
    dllhost::ConsistValues values;
    const auto start = Clock::now();
    EXPECT_FALSE(client->request_frame({}, outputs, values));
    // Ending well below the time-out shows that the client watches the process itself and does not
    // merely wait for a reply.
    EXPECT_LT(test::elapsed_since(start), 2500ms) << c.mode;  // not the 3000 ms time-out
    EXPECT_EQ(client->last_error(), c.text);
    EXPECT_FALSE(client->running());
    EXPECT_TRUE(gone(stand_in.pid()));
    bool answer = false;
    const auto later = Clock::now();
    // Later requests fail at once with the first message, so the cause of the end is not
    // overwritten.
    EXPECT_FALSE(client->request_can_switch({0, 0, 1}, answer));
    EXPECT_LT(test::elapsed_since(later), 500ms);  // no host to wait for
    EXPECT_EQ(client->last_error(), c.text);
  }
}

}  // namespace
}  // namespace tarvelo::trainplugin
