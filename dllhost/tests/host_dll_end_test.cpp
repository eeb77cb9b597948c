// tarvelo-dllhost32 when a DLL does not come back as it should: a unit whose DLL faulted drives no
// more, and a DLL that ends the host or never returns leaves its name and entry in the view's call
// record, where the client still reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/request_codec.h>
#include "tarvelo/test_support/paths.h"

#include "raw_host.h"

namespace tarvelo::dllhost {
namespace {

using test::Answer;
using test::RawHost;

const std::string kEndingHost = test_support::built(TARVELO_DLLHOST_PROGRAM);
const std::string kEndingKit = test_support::built(TARVELO_DLLHOST_KIT);

std::u16string widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::string narrowed(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

template <class Request, class Write>
std::vector<std::uint8_t> payload(Write write, const Request& request) {
  std::vector<std::uint8_t> bytes(MAX_PAYLOAD);
  Writer w(bytes.data());
  write(w, request);
  bytes.resize(w.length());
  return bytes;
}

// A host with the environment variables set for it alone, serving one electric locomotive driven
// by the kit's `dll`.
class OneLocomotive {
 public:
  OneLocomotive(const std::string& dll, const std::vector<std::pair<std::string, std::string>>& environment)
      : path(widened(kEndingKit + "/" + dll)) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    started = host.make_objects() && host.start(kEndingHost);
    for (const auto& [name, value] : environment) ::unsetenv(name.c_str());
  }
  ~OneLocomotive() {
    if (host.exit_code(0)) return;
    host.exchange(6, {});
    host.exit_code(5000);
  }

  Answer load(int timeout_ms = 20000) {
    LoadRequest request;
    UnitSettings unit;
    unit.engine_kind = 1;
    unit.dll_path = path;
    request.units = {unit};
    return host.exchange(2, payload(write_load_request, request), std::nullopt, PROTOCOL_VERSION, timeout_ms);
  }
  Answer enter(int timeout_ms = 20000) {
    return host.exchange(3, payload(write_enter_request, EnterRequest{0, true, {CarState{}}, -1}),
                         std::nullopt, PROTOCOL_VERSION, timeout_ms);
  }
  Answer frame(int timeout_ms = 10000) {
    FrameState frame;
    frame.step = 0.05f;
    frame.cars = {CarState{}};
    return host.exchange(4, payload(write_frame_request, frame), std::nullopt, PROTOCOL_VERSION, timeout_ms);
  }

  const CallRecord& call() { return *view_call(host.view->data()); }
  // The call record's entry once the host has come to `entry`, waiting for it at most `ms`. On a
  // loaded machine the host may still be in an earlier call (loading runs DllMain first).
  std::u16string entry_within(const std::u16string& entry, int ms) {
    for (int waited = 0; call_entry(call()) != entry && waited < ms; waited += 10) ::usleep(10000);
    return std::u16string(call_entry(call()));
  }

  RawHost host;
  std::u16string path;
  bool started = false;
};

std::vector<UnitOutput> unit_outputs(const Answer& a) {
  std::vector<UnitOutput> units;
  ConsistValues values;
  Reader r(a.reply.data(), static_cast<std::uint32_t>(a.reply.size()));
  read_outputs(r, units, values);
  EXPECT_FALSE(r.overflow());
  return units;
}

TEST(HostDllEnd, AUnitWhoseDllFaultedDrivesNoMoreThoughItsForceIsThere) {
  struct Case {
    std::string dll;
    bool faults;
    std::string line;  // a part of the frame's text
  };
  const Case cases[] = {
      {"pe/rts104.dll", false, ""},
      {"pe/crash_read.dll", true, ": Run crashed (0xC0000005 at crash_read.dll+0x"},
      {"pe/crash_stack.dll", true, ": Run crashed (0xC00000FD at crash_stack.dll+0x"},
      {"crash_read.dll", true, ": Run crashed (0xC0000005 at crash_read.dll+0x"},
  };
  for (const Case& c : cases) {
    OneLocomotive consist(c.dll, {{"TARVELO_FAKE_DLL_FORCE", "125000"}});
    ASSERT_TRUE(consist.started) << c.dll;
    ASSERT_EQ(consist.load().status, 0) << c.dll;
    const Answer entered = consist.enter();
    ASSERT_EQ(entered.status, 0) << c.dll;
    ASSERT_EQ(unit_outputs(entered).size(), 1u);
    EXPECT_TRUE(unit_outputs(entered)[0].dll_ready) << c.dll;
    for (int frame = 0; frame < 2; ++frame) {
      const Answer a = consist.frame();
      ASSERT_TRUE(a.answered) << c.dll;
      EXPECT_EQ(a.status, 0) << c.dll;
      const auto units = unit_outputs(a);
      ASSERT_EQ(units.size(), 1u) << c.dll;
      // The byte itself: 1 for a DLL that runs, 2 for one switched off.
      EXPECT_EQ(a.reply.at(4), c.faults ? 2 : 1) << c.dll;
      EXPECT_EQ(units[0].dll_off, c.faults) << c.dll;
      EXPECT_EQ(units[0].dll_ready, !c.faults) << c.dll;
      EXPECT_EQ(units[0].block.force, c.faults ? 0.0f : 125000.0f) << c.dll << " frame " << frame;
      if (frame == 0 && !c.line.empty()) {
        EXPECT_NE(narrowed(a.text).find(c.line), std::string::npos) << narrowed(a.text);
      }
    }
  }
}

TEST(HostDllEnd, ARefusedDllLeavesItsUnitSwitchedOff) {
  OneLocomotive consist("pe/rts100.dll", {});
  ASSERT_TRUE(consist.started);
  EXPECT_EQ(consist.load().status, 0);
  const Answer entered = consist.enter();
  EXPECT_EQ(entered.status, -1);  // nothing to bind the unit to
  const auto units = unit_outputs(entered);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_TRUE(units[0].dll_off);
  EXPECT_FALSE(units[0].dll_ready);
}

// The names the client finds after the host died or while it is stuck, for the DLL's path and the
// entry that was running.
TEST(HostDllEnd, ADllThatNeverReturnsIsNamedWithItsEntryWhileTheHostWaitsInIt) {
  struct Case {
    std::string crash_point;  // where the DLL hangs
    std::u16string entry;
    int request;  // the request that does not come back
  };
  const Case cases[] = {
      {"Run", u"Run", 4},
      {"Init", u"Init", 3},
      {"DLLVersion(5)", u"DLLVersion(5)", 2},
      {"InitRTSLibrary", u"InitRTSLibrary", 2},
      {"DllMain", u"DllMain", 2},  // loading it
  };
  for (const Case& c : cases) {
    OneLocomotive consist("pe/hang.dll", {{"TARVELO_FAKE_DLL_CRASH", c.crash_point}});
    ASSERT_TRUE(consist.started);
    Answer stuck;
    if (c.request == 2) {
      stuck = consist.load(300);
    } else {
      ASSERT_EQ(consist.load().status, 0) << c.crash_point;
      // A call that returned leaves its DLL named and no entry.
      EXPECT_EQ(call_dll(consist.call()), consist.path);
      EXPECT_EQ(call_entry(consist.call()), u"");
      if (c.request == 3) {
        stuck = consist.enter(300);
      } else {
        ASSERT_EQ(consist.enter().status, 0);
        EXPECT_EQ(call_entry(consist.call()), u"");
        stuck = consist.frame(300);
      }
    }
    EXPECT_FALSE(stuck.answered) << c.crash_point;
    EXPECT_EQ(consist.entry_within(c.entry, 20000), c.entry);
    EXPECT_EQ(call_dll(consist.call()), consist.path);
    // Killed in there, it leaves the record as it was.
    consist.host.process->kill();
    EXPECT_EQ(consist.host.exit_code(10000), 128 + 9);
    EXPECT_EQ(call_entry(consist.call()), c.entry);
  }
}

// Names in the shared-memory folder that hold `part`.
std::set<std::string> shared_names(const std::string& part) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = entry.path().filename().string();
    if (name.find(part) != std::string::npos) names.insert(name);
  }
  return names;
}

TEST(HostDllEnd, ADllThatEndsTheHostInRunLeavesItsNameAndNothingInTheSharedFolder) {
  struct Case {
    std::string dll;
    int exit_code;
  };
  const Case cases[] = {
      {"pe/crash_exit.dll", 7},
      {"pe/crash_abort.dll", 3},
      {"pe/crash_throw.dll", 3},
  };
  for (const Case& c : cases) {
    std::string key;
    {
      OneLocomotive consist(c.dll, {});
      ASSERT_TRUE(consist.started);
      key = consist.host.key;
      ASSERT_EQ(consist.load().status, 0) << c.dll;
      ASSERT_EQ(consist.enter().status, 0) << c.dll;
      EXPECT_FALSE(consist.frame().answered) << c.dll;
      EXPECT_EQ(consist.host.exit_code(10000), c.exit_code) << c.dll;
      EXPECT_EQ(call_dll(consist.call()), consist.path) << c.dll;
      EXPECT_EQ(call_entry(consist.call()), u"Run") << c.dll;
      // The client's three objects, which it removes itself, and nothing that the host made.
      EXPECT_EQ(shared_names(key), (std::set<std::string>{key, key + ".req", key + ".rep"})) << c.dll;
    }
    EXPECT_EQ(shared_names(key), std::set<std::string>{}) << c.dll;
  }
}

}  // namespace
}  // namespace tarvelo::dllhost
