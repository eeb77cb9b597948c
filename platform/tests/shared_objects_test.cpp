// The shared view and the FIFO events: made exclusively for the owner alone, refused to an opener
// unless they are this user's and of their kind, and a wait that sees a signal, the peer's end or
// its time.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "tarvelo/platform/fifo_event.h"
#include "tarvelo/platform/pidfd.h"
#include "tarvelo/platform/shared_memory.h"

namespace tarvelo::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Names of this test process alone, removed again whatever the test did.
class SharedObjects : public ::testing::Test {
 protected:
  std::string key = "tarvelo-test-" + std::to_string(::getpid());
  std::string shm = "/" + key;
  std::string fifo = "/dev/shm/" + key + ".req";
  void TearDown() override {
    SharedMemory::unlink(shm);
    FifoEvent::unlink(fifo);
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }
};

TEST_F(SharedObjects, AreMadeExclusivelyForTheOwnerAloneWhateverTheUmask) {
  const mode_t old = ::umask(0277);
  std::string error;
  auto view = SharedMemory::create(shm, 1 << 20, &error);
  auto event = FifoEvent::create(fifo, &error);
  ::umask(old);
  ASSERT_TRUE(view && event) << error;
  EXPECT_EQ(mode_of("/dev/shm/" + key), S_IFREG | 0600);
  EXPECT_EQ(mode_of(fifo), S_IFIFO | 0600);
  EXPECT_FALSE(SharedMemory::create(shm, 1 << 20, &error));
  EXPECT_NE(error.find("file exists"), std::string::npos) << error;
  EXPECT_FALSE(FifoEvent::create(fifo, &error));
}

TEST_F(SharedObjects, AnOpenerTakesOnlyItsOwnObjectsOfTheirKindAndSize) {
  std::string error;
  {
    auto small = SharedMemory::create(shm, 4096, &error);
    ASSERT_TRUE(small);
    EXPECT_FALSE(SharedMemory::open(shm, 8192, &error));
    EXPECT_NE(error.find("smaller than 8192 bytes"), std::string::npos) << error;
    EXPECT_TRUE(SharedMemory::open(shm, 4096, &error)) << error;
  }
  // A plain file where the FIFO should be, and a FIFO where the view should be.
  std::ofstream(fifo) << "x";
  EXPECT_FALSE(FifoEvent::open(fifo, &error));
  EXPECT_NE(error.find("not of the expected kind"), std::string::npos) << error;
  SharedMemory::unlink(shm);
  ASSERT_EQ(::mkfifo(("/dev/shm/" + key).c_str(), 0600), 0);
  EXPECT_FALSE(SharedMemory::open(shm, 4096, &error));
  EXPECT_NE(error.find("not of the expected kind"), std::string::npos) << error;
  SharedMemory::unlink(shm);
  // Another user's objects, where this test may give them away.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand an object to another user";
  FifoEvent::unlink(fifo);
  ASSERT_TRUE(SharedMemory::create(shm, 4096, &error));
  ASSERT_TRUE(FifoEvent::create(fifo, &error));
  ASSERT_EQ(::chown(("/dev/shm/" + key).c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(fifo.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(SharedMemory::open(shm, 4096, &error));
  EXPECT_NE(error.find("owned by another user"), std::string::npos) << error;
  EXPECT_FALSE(FifoEvent::open(fifo, &error));
  EXPECT_NE(error.find("owned by another user"), std::string::npos) << error;
}

TEST_F(SharedObjects, BothMappingsSeeTheSameBytes) {
  std::string error;
  auto made = SharedMemory::create(shm, 1 << 20, &error);
  auto opened = SharedMemory::open(shm, 1 << 20, &error);
  ASSERT_TRUE(made && opened) << error;
  std::memcpy(static_cast<char*>(made->data()) + 4096, "TDLH", 4);
  EXPECT_EQ(std::memcmp(static_cast<char*>(opened->data()) + 4096, "TDLH", 4), 0);
}

TEST_F(SharedObjects, AWaitTakesOneSignalSeesThePeersEndOrItsTime) {
  std::string error;
  auto client = FifoEvent::create(fifo, &error);
  auto host = FifoEvent::open(fifo, &error);
  ASSERT_TRUE(client && host) << error;

  // Each signal wakes exactly one wait, as an auto-reset event does.
  ASSERT_TRUE(client->signal());
  EXPECT_EQ(host->wait(-1, 1000), WaitResult::signalled);
  const auto start = Clock::now();
  EXPECT_EQ(host->wait(-1, 60), WaitResult::timed_out);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));

  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  UniqueFd peer = open_pidfd(child);
  ASSERT_TRUE(peer);
  EXPECT_EQ(host->wait(peer.get(), 5000), WaitResult::peer_ended);
  // A signal that came with the peer's end is still read first.
  ASSERT_TRUE(client->signal());
  EXPECT_EQ(host->wait(peer.get(), 5000), WaitResult::signalled);
  EXPECT_EQ(host->wait(peer.get(), 5000), WaitResult::peer_ended);
  int status;
  ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace tarvelo::platform
