// The host client against the real tarvelo-dllhost32 and the fake DLLs of the host's kit: start
// and handshake, a load with accepted and refused DLLs and their lines, frames, a failed request
// that keeps the host serving, and a clean end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "stand_in.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/trainplugin/dll_host_client.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

const std::filesystem::path kHost = test_support::built(TARVELO_DLLHOST_PROGRAM);
const std::string kKit = test_support::built(TARVELO_DLLHOST_KIT);

dllhost::UnitSettings unit(std::uint8_t kind, const std::string& dll, const std::string& kit = kKit) {
  dllhost::UnitSettings s;
  s.engine_kind = kind;
  s.dll_path = utf8_to_utf16(dll.empty() ? dll : kit + "/" + dll);
  return s;
}

// The kit's folder: the stand-ins, or the Windows DLLs.
class RealDllHostKit : public ::testing::TestWithParam<const char*> {};

TEST_P(RealDllHostKit, LoadsTheDllsOfAConsistAndServesUntilItIsShutDown) {
  const std::string kit = kKit + GetParam();
  std::string error;
  auto client = DllHostClient::start(&error, kHost);
  ASSERT_TRUE(client) << error;

  dllhost::LoadRequest request;
  request.units = {unit(1, "rts102.dll", kit), unit(0, ""), unit(2, "rts101_38.dll", kit)};
  std::vector<dllhost::LoadedDll> loaded;
  ASSERT_TRUE(client->request_load(request, loaded)) << client->last_error();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].status, 0);
  EXPECT_EQ(loaded[0].info.slots[1], 102u);
  EXPECT_EQ(loaded[1].status, -1);
  EXPECT_EQ(client->take_log(), "DLL " + kit +
                                    "/rts101_38.dll: layout differs and the DLL is not adapter-compliant: "
                                    "TS_VERSION 101 (host 104); \n");

  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  dllhost::FrameState frame;
  frame.control_holder = 2;
  EXPECT_TRUE(client->request_frame(frame, outputs, values)) << client->last_error();
  EXPECT_EQ(values.tape_unit, 2);

  dllhost::EnterRequest enter;
  enter.unit = 1;
  EXPECT_FALSE(client->request_enter(enter, outputs, values));
  EXPECT_EQ(client->last_error(), "host status -1");
  EXPECT_EQ(client->take_log(), "enter: car 1 is not a locomotive\n");
  EXPECT_TRUE(client->running());
  EXPECT_TRUE(client->request_frame(frame, outputs, values));

  client.reset();
  EXPECT_TRUE(test::names_left().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealDllHostKit, ::testing::Values("", "/pe"),
                         [](const auto& test) { return test.index == 0 ? "Linux" : "Windows"; });

// Without Wine on the PATH no host starts: the simulator is told why, once in its log however
// often it tries, and leaves nothing behind.
TEST(RealDllHost, WithoutWineTheStartFailsAndSaysSoOnce) {
  const test_support::TempDir empty{"tarvelo-no-wine"};
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", empty.path().c_str(), 1);
  ::testing::internal::CaptureStderr();
  std::string first, second;
  const bool started = DllHostClient::start(&first, kHost) || DllHostClient::start(&second, kHost);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(started);
  const std::string line =
      "locomotive DLLs: Wine is not installed (no wine program on the PATH); the train is driven by keyboard";
  EXPECT_EQ(first, line);
  EXPECT_EQ(second, line);
  EXPECT_EQ(said, line + "\n");
  EXPECT_TRUE(test::names_left().empty());
}

}  // namespace
}  // namespace tarvelo::trainplugin
