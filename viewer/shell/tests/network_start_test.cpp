// The network start against a stand-in server on 127.0.0.1 that speaks the login and package
// layouts from a script of its own: refusals, the join's states, its failures and bounds, and the
// saved snapshot file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvelo/net/rts_connection.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/network/joining_scene.h"
#include "tarvelo/viewer/shell/network/network_start.h"
#include "tarvelo/viewer/shell/network/server_texts.h"
#include "tarvelo/viewer/shell/start/viewer_start.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// Tests the network start against a Python script run as a child process, whose mode word picks
// how it answers. A test starts the script, logs in with connect_to_server and, where the login
// succeeds, carries on over the same connection with join_session or a JoiningScene. Printed
// status lines and error texts are captured and compared word for word, and the script's own
// output tells which world it sent. The last two tests need no server: they check text cleaning,
// route folder names and the saved snapshot file.
class StandIn {
 public:
  explicit StandIn(const std::string& mode, const std::string& route = "Demo") {
    // With exec the shell is replaced by Python, so closing the pipe waits for the script itself.
    // The mode goes in unquoted and has to be one plain word; the path and the route are quoted.
    const std::string command =
        "exec python3 " +
        test_support::quote(test_support::source_dir() + "/viewer/shell/tests/tools/start_stand_in.py") +
        " " + mode + " " + test_support::quote(route);
    pipe_ = ::popen(command.c_str(), "r");
    // The script's first line is its port. Reading it blocks until the script has printed it, so
    // address() can be used once the constructor returns. A script that ends without a line leaves
    // port 0.
    if (const std::string line = next_line(); !line.empty()) port_ = std::stoi(line);
  }
  ~StandIn() {
    // pclose waits for the child to end, so the script must finish by itself or the test would
    // hang here.
    if (pipe_) ::pclose(pipe_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Blocks until the script prints a line. Gives "" at the end of its output or without a pipe,
  // and also for a blank line. A line over 4095 characters would come back in pieces.
  std::string next_line() {
    char line[4096] = {};
    if (!pipe_ || !std::fgets(line, sizeof line, pipe_)) return {};
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// Two lower-case digits a byte, high half first: 0x4b gives 4 and 11, so "4b". It has to match the
// form in which the script prints its world.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

struct Output {
  std::string out, err;
};

// Runs the call with both output streams redirected and returns what it printed. Google Test
// allows one capture per stream at a time, so calls must not be nested.
template <typename F>
Output captured(F&& run) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run();
  // Pushes out text still held in stdio's buffer while stdout is redirected.
  std::fflush(stdout);
  Output o;
  o.err = ::testing::internal::GetCapturedStderr();
  o.out = ::testing::internal::GetCapturedStdout();
  return o;
}

TEST(NetworkStart, FailedLoginsNameTheReasonAndTheirStatusWord) {
  StandIn refusing("refuse-4710");
  net::RtsConnection connection;
  // A code without a remark of its own shows it twice: lower case in the remark, four upper-case
  // digits in the status word.
  Output o = captured([&] { EXPECT_FALSE(connect_to_server(connection, refusing.address(), "bob", false)); });
  EXPECT_EQ(o.out, "status: connecting " + refusing.address() + "\nstatus: refused 0x4710\n");
  EXPECT_EQ(o.err, "Server " + refusing.address() + ": the server refused the login (code 0x4710)\n");

  // The same connection object is used again after the refusal, now against a port where no server
  // is expected to listen.
  o = captured([&] { EXPECT_FALSE(connect_to_server(connection, "127.0.0.1:1", "bob", false)); });
  EXPECT_EQ(o.out, "status: connecting 127.0.0.1:1\nstatus: unreachable\n");
  EXPECT_EQ(o.err, "Server 127.0.0.1:1: cannot connect to 127.0.0.1:1\n");
}

// A player waits through a stranger's assignment; a console asks at once. Both keep exactly the
// packages from the world's empty login to its end, and what followed in the same poll.
TEST(NetworkStart, TheJoinGathersTheWorldAndKeepsWhatCameAfterIt) {
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "console" : "player");
    StandIn server("world");
    net::RtsConnection connection;
    std::optional<net::LoginReply> login;
    Output o = captured([&] { login = connect_to_server(connection, server.address(), "bob", console); });
    ASSERT_TRUE(login) << o.err;
    // The description's line break and its "status: " text stay inside the login line.
    EXPECT_EQ(o.out, "status: connecting " + server.address() + "\nnet: logged in to " + server.address() +
                         " as bob; route Demo; season 3, weather 1; Route: Demo  status: playing\n");
    // Read before the join, outside the capture: the script announces in hex the world it will
    // send and the types of the packages after it.
    const std::string world_line = server.next_line();
    ASSERT_TRUE(world_line.starts_with("world ")) << world_line;
    std::vector<net::Message> leftovers;
    std::optional<std::vector<std::uint8_t>> world;
    o = captured(
        [&] { world = join_session(connection, server.address(), "bob", "Demo", leftovers, console); });
    ASSERT_TRUE(world) << o.err;
    // The gathered bytes must equal the announced ones exactly, so a package too many or too few
    // at either end fails here.
    EXPECT_EQ("world " + hex(*world) + " after 4611,4611", world_line);
    ASSERT_EQ(leftovers.size(), 2u);
    // Two packages of the same type, one empty and one with a body, show that both the order and
    // the contents survive.
    EXPECT_EQ(leftovers[0], (net::Message{0x4611, {}}));
    EXPECT_EQ(leftovers[1], (net::Message{0x4611, {'l', 'a', 't', 'e', 'r'}}));
    // The console goes straight to loading; the player first passes through the waiting state and
    // the assignment of train 7.
    EXPECT_EQ(o.out, console ? "net: the dispatcher's console; asking for the world\nstatus: loading\n"
                             : "net: waiting for a train: assign one to bob on the dispatcher console\n"
                               "status: waiting Demo\nnet: train 7 assigned; asking for the world\n"
                               "status: loading\n");
    EXPECT_EQ(o.err, "");
  }
}

TEST(NetworkStart, AJoinThatCannotHaveTheWorldFailsWithItsWord) {
  struct Case {
    std::string mode;
    // Seconds for the whole join, then the largest world in bytes; {} keeps the defaults.
    JoinLimits limits;
    std::string err;  // after "Server <address>"
    std::string word;
  };
  const std::vector<Case> cases = {
      {"no-world", {}, " will not send the world (0x4703)", "no-world"},
      {"close", {}, " closed the connection", "closed"},
      // A world above the bound is refused before it is held.
      {"world", {1800.0, 20}, ": the world is larger than 20 bytes", "no-world"},
      // The limit counts from the start of the join, the world asked for or not.
      {"no-world", {0.3, std::size_t(64) << 20}, ": no train assigned in 0.005 minutes", "timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.word);
    StandIn server(c.mode);
    net::RtsConnection connection;
    // The mode "no-world" occurs twice, so the expected word tells the cases apart. The timeout
    // case joins as a player, who has to wait for a train; a console would ask at once and be
    // refused instead.
    const bool console = c.word != "timeout";
    std::optional<net::LoginReply> login;
    captured([&] { login = connect_to_server(connection, server.address(), "bob", console); });
    ASSERT_TRUE(login);
    std::vector<net::Message> leftovers;
    const Output o = captured([&] {
      // In the timeout case the limit of 0.3 s is printed in minutes: 0.3 / 60 = 0.005.
      EXPECT_FALSE(join_session(connection, server.address(), "bob", "Demo", leftovers, console, c.limits));
    });
    EXPECT_EQ(o.err, "Server " + server.address() + c.err + "\n");
    // Only the last status is compared, because the lines before it differ between a player and a
    // console.
    EXPECT_TRUE(o.out.ends_with("status: " + c.word + "\n")) << o.out;
  }
}

// The scene made from the world: it drives a capture's steps as far as "stop" and tells why not.
class DrivingScene final : public ViewerScene {
 public:
  std::string_view display_name() const override { return "world"; }
  std::string attach(const SceneGpu&, ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(renderer::ModelRenderer&, ViewerCamera&, const SceneClock&, const SceneInput&) override {}
  void submit(renderer::ModelRenderer&, const FrameView&) override {}
  bool capture_driving(const std::string& plan, SceneInput& input) override {
    // Asked for on every call, "stop" included, so the key shows whether a step reached this scene
    // at all.
    input.keys.ask("throttle_up");
    // False tells the caller that the steps are done.
    return plan != "stop";
  }
  std::string capture_failure() const override { return "the train stood"; }
};

// A capture's driving steps wait while the join waits, then go to the scene that took over.
TEST(NetworkStart, AJoiningSceneHandsTheCaptureStepsToTheSceneItMade) {
  StandIn server("world");
  JoinRequest request;
  request.connection = std::make_shared<net::RtsConnection>();
  request.server = server.address();
  request.nickname = "bob";
  request.route = "Demo";
  request.console = true;
  // The login comes first: the joining scene takes over a connection that is already logged in.
  captured([&] { EXPECT_TRUE(connect_to_server(*request.connection, server.address(), "bob", true)); });
  // Called with the world's bytes and the packages that followed them; returns the new scene and
  // an error text, empty for success.
  JoiningScene scene(std::move(request), "joining", [](std::vector<std::uint8_t>, std::vector<net::Message>) {
    return std::make_pair(std::unique_ptr<ViewerScene>(std::make_unique<DrivingScene>()), std::string());
  });
  ViewerCamera camera;
  SceneInput input;
  ASSERT_EQ(scene.attach(SceneGpu{}, camera), "");
  // The made scene would answer false to "stop". True, with no key asked for, shows that the step
  // is held back while the join waits.
  EXPECT_TRUE(scene.capture_driving("stop", input));
  EXPECT_FALSE(input.keys.was_asked("throttle_up"));
  EXPECT_EQ(scene.capture_failure(), "");
  renderer::ModelRenderer renderer;
  captured([&] {
    // Ends as soon as the scene is made or the join gives an exit code. The bound of 500 updates
    // makes a stuck join fail the test instead of hanging it.
    for (int frame = 0; frame < 500 && !scene.inner() && !scene.exit_code(); ++frame)
      scene.update(renderer, camera, SceneClock{}, SceneInput{});
  });
  ASSERT_NE(scene.inner(), nullptr);
  EXPECT_TRUE(scene.capture_driving("run 5", input));
  EXPECT_TRUE(input.keys.was_asked("throttle_up"));
  // The same step that was held back above now reaches the made scene and ends the driving.
  EXPECT_FALSE(scene.capture_driving("stop", input));
  EXPECT_EQ(scene.capture_failure(), "the train stood");
  scene.detach();
}

TEST(NetworkStart, ServerTextsArePrintedWithoutControlsAndRoutesAreOneFolder) {
  // Carriage return and line feed become one space each. So do 0x7f and the two-byte control
  // character c2 85, which gives the two spaces before "z". The Cyrillic letter at the end stays.
  EXPECT_EQ(printable_server_text("a\r\nstatus: playing\x7f\xc2\x85z \xd0\x96"),
            "a  status: playing  z \xd0\x96");
  // Spaces, letters outside ASCII and a dot inside the name are allowed.
  for (const char* good : {"Demo", "My Route 2", "\xd0\x9c\xd0\xb0\xd1\x80", "a.b"})
    EXPECT_TRUE(is_route_folder_name(good)) << good;
  // Each of these is empty, names the current or parent folder, or holds a separator, a colon or a
  // line break, so it is not the plain name of one folder.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "a\nb", "/Demo"})
    EXPECT_FALSE(is_route_folder_name(bad)) << bad;
}

TEST(NetworkStart, TheSnapshotFileIsReplacedWholeOrLeftAlone) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "last_server_snapshot.bin";
  test_support::write_file(file, "old");
  const std::vector<std::uint8_t> bytes = {0x00, 0x46, 6, 0, 0, 0, 0x08, 0x46, 6, 0, 0, 0};
  EXPECT_EQ(save_snapshot_file(bytes, file), "");
  // Built from the iterators because the bytes contain zeros, at which a C string would end.
  EXPECT_EQ(test_support::read_file(file), std::string(bytes.begin(), bytes.end()));
  // One entry in the folder: the old file was replaced and no temporary file stayed beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A missing parent folder is reported with the system's own error text.
  EXPECT_EQ(save_snapshot_file(bytes, dir.path() / "missing" / "s.bin"), "No such file or directory");
}

}  // namespace
}  // namespace tarvelo::viewer
