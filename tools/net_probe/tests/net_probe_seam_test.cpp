// The probe in this process with a play client of the test's own behind its seam: what the
// client is made from, the order of its updates against the camera and the signal system, and
// which requests reach it; a snapshot copy that cannot be written does not stop the game. The
// world comes from the start's stand-in server.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/tools/net_probe.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"

namespace tarvelo::tools {
namespace {

struct RecordingClient final : NetProbeClient {
  std::vector<std::string>& calls;
  explicit RecordingClient(std::vector<std::string>& c) : calls(c) {}
  void update(NetProbeWorld& w) override {
    calls.push_back(std::string("update ") + (w.signals ? "signals " : "none ") +
                    std::to_string(w.camera.tile_x) + " " + std::to_string(w.camera.tile_z) + " " +
                    fixed3(w.camera.x) + " " + fixed3(w.camera.y) + " " + fixed3(w.camera.z));
  }
  std::optional<std::string> answer(const std::vector<std::string_view>& f, NetProbeWorld&) override {
    if (f[0] == "trains") return "trains ours - remote -";
    return std::nullopt;
  }
  bool remote_train(std::uint64_t) const override { return false; }
};

TEST(NetProbeSeam, TheClientIsMadeFromTheStartAndRunsBeforeEachFrame) {
  const test_support::TempDir data("net-probe-data");
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);  // the saved snapshot stays in the test's folder
  const demo::ScratchDemoRoot demo("net_probe_seam_test");
  ASSERT_TRUE(demo.ok());
  FILE* server = ::popen(
      ("exec python3 " +
       test_support::quote(test_support::source_dir() + "/viewer/shell/tests/tools/start_stand_in.py") +
       " world Demo")
          .c_str(),
      "r");
  ASSERT_NE(server, nullptr);
  char port[32] = {};
  ASSERT_TRUE(std::fgets(port, sizeof port, server));

  std::vector<std::string> calls;
  std::string made;
  const NetProbeClientMaker maker = [&](viewer::SceneSetup& setup) -> std::unique_ptr<NetProbeClient> {
    made = std::string(setup.connection && setup.connection->connected() ? "connected" : "offline") +
           (setup.snapshot && setup.snapshot->started && setup.snapshot->ended ? " world" : " no world") +
           " leftovers " + std::to_string(setup.leftovers.size()) + (setup.console ? " console" : " player");
    return std::make_unique<RecordingClient>(calls);
  };
  // A copy that cannot be written is reported and the game goes on.
  const std::filesystem::path missing = data.path() / "missing" / "copy.bin";
  std::istringstream in("camera -1 2 3.5 4 5\nrun 0.1\ntrains\ntime\nsignals\nrun 0.05\n");
  std::ostringstream out, err;
  ::testing::internal::CaptureStdout();
  const int code = run_net_probe(
      {"--mp-connect", "127.0.0.1:" + std::string(port, std::strlen(port) - 1), "--mp-nick", "dispatcher",
       "--mp-console", "--root", demo.root().string(), "--mp-save-snapshot", missing.string()},
      in, out, err, maker);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ::pclose(server);
  ASSERT_EQ(code, 0) << printed << err.str();
  EXPECT_EQ(made, "connected world leftovers 2 console");
  std::istringstream answers(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(answers, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << out.str();
  EXPECT_EQ(lines[0], "ok");
  EXPECT_EQ(lines[1], "ran 2");
  EXPECT_EQ(lines[2], "trains ours - remote -");
  EXPECT_EQ(lines[3], "error the play client does not answer time");
  EXPECT_TRUE(lines[4].starts_with("signals ")) << lines[4];
  EXPECT_EQ(lines[5], "ran 1");
  // The signal system reaches the client only once "signals" handed it over.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "update none -1 2 3.500 4.000 5.000", "update none -1 2 3.500 4.000 5.000",
                       "update " + std::string(lines[4] == "signals none" ? "none" : "signals") +
                           " -1 2 3.500 4.000 5.000"}));
  EXPECT_NE(printed.find("\nstatus: playing\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nnet: cannot save the snapshot to " + missing.string() +
                         ": No such file or directory\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\nnet: snapshot saved to " +
                         (data.path() / "Tarvelo" / "last_server_snapshot.bin").string() + "\n"),
            std::string::npos)
      << printed;
}

}  // namespace
}  // namespace tarvelo::tools
