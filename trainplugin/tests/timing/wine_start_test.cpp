// The host's first start on a machine without the Wine prefix makes it, once and with a line that
// says so, before the handshake's clock runs; the second start finds it and the lasting wineserver,
// and reaches its hello in under a second. Both times are printed as a benchmark figure.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarvelo/platform/wine_runtime.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/trainplugin/dll_host_client.h"

namespace tarvelo::trainplugin {
namespace {

using Clock = std::chrono::steady_clock;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(WineStart, TheFirstStartMakesThePrefixOnceAndTheSecondIsQuick) {
  const test_support::TempDir cache{"tarvelo-wine-start"};
  const std::string prefix = (cache / "tarvelo" / "wine").string();
  const char* shared = std::getenv("WINEPREFIX");
  const std::string kept = shared ? shared : "";
  ::unsetenv("WINEPREFIX");
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const std::filesystem::path host = test_support::built(TARVELO_DLLHOST_PROGRAM);

  const auto timed_start = [&](double* seconds) {
    std::string error;
    const Clock::time_point begin = Clock::now();
    auto client = DllHostClient::start(&error, host);
    *seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    EXPECT_TRUE(client) << error;
  };
  double first = 0, second = 0;
  ::testing::internal::CaptureStderr();
  timed_start(&first);
  timed_start(&second);
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::printf("wine start: first %.2f s (making the prefix), second %.3f s\n", first, second);

  EXPECT_EQ(count(said, "locomotive DLLs: making the Wine prefix " + prefix), 1u) << said;
  EXPECT_EQ(count(said, "making the Wine prefix"), 1u) << said;
  EXPECT_TRUE(std::filesystem::exists(prefix + "/drive_c")) << said;
  EXPECT_LT(second, 1.0);

  const std::string wine =
      "WINEPREFIX='" + prefix + "' TMPDIR='" + platform::wine_server_folder(prefix).string() + "' ";
  test_support::run(wine + "wineserver -k; " + wine + "wineserver -w");
  ::unsetenv("XDG_CACHE_HOME");
  if (shared) ::setenv("WINEPREFIX", kept.c_str(), 1);
}

}  // namespace
}  // namespace tarvelo::trainplugin
