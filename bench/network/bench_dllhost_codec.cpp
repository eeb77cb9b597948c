// The DLL host exchange and codec against plain baselines in the same run:
// - a hello round trip over the shared view and the FIFO events, between two processes, against a
//   one-byte ping-pong over two pipes between two processes (aim: at most twice the ping-pong);
// - encoding request 4 with 2000 car records against a memcpy of its bytes (aim: at most twice).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tarvelo/dllhost/object_names.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/platform/fifo_event.h>
#include <tarvelo/platform/pidfd.h>
#include <tarvelo/platform/shared_memory.h>

namespace dh = tarvelo::dllhost;
namespace pf = tarvelo::platform;

namespace {

// The baseline: a forked child echoes each byte until its read meets the end of the pipe. Each
// side closes the ends it does not use; if the child kept the write end of there open, it would
// never see that end and waitpid would hang.
void pipe_ping_pong(benchmark::State& state) {
  int there[2], back[2];
  if (::pipe(there) != 0 || ::pipe(back) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(there[1]);
    ::close(back[0]);
    char byte;
    while (::read(there[0], &byte, 1) == 1) ::write(back[1], &byte, 1);
    ::_exit(0);
  }
  ::close(there[0]);
  ::close(back[1]);
  char byte = 1;
  for (auto _ : state) {
    if (::write(there[1], &byte, 1) != 1 || ::read(back[0], &byte, 1) != 1) {
      state.SkipWithError("pipe");
      break;
    }
  }
  ::close(there[1]);
  ::close(back[0]);
  ::waitpid(child, nullptr, 0);
}
// Half of each trip runs in the other process, so only wall time covers it.
BENCHMARK(pipe_ping_pong)->UseRealTime();

// What the host does for request 1, on the host's side of the objects, until request 6.
[[noreturn]] void serve_hello(const std::string& key) {
  // The child opens the objects by name, as a separate program would, and does not use the handles
  // it inherited through fork.
  auto view = pf::SharedMemory::open(dh::view_object(key), dh::VIEW_SIZE, nullptr);
  auto request = pf::FifoEvent::open(dh::request_fifo(key), nullptr);
  auto reply = pf::FifoEvent::open(dh::reply_fifo(key), nullptr);
  // Lets the wait below also end when the benchmark process dies, so that no child is left behind.
  pf::UniqueFd parent = pf::open_pidfd(::getppid());
  // _exit skips the exit handlers and stream buffers copied from the parent, which must not run or
  // be flushed twice.
  if (!view || !request || !reply) ::_exit(3);
  dh::ViewHeader& header = *dh::view_header(view->data());
  while (request->wait(parent.get(), -1) == pf::WaitResult::signalled) {
    if (!dh::request_header_valid(header)) ::_exit(1);
    if (header.request == static_cast<std::uint32_t>(dh::Request::shutdown)) {
      // Shutdown is answered too, because the parent waits for a last reply before it collects the
      // child.
      dh::write_reply_header(header, 0, 0, {});
      reply->signal();
      ::_exit(0);
    }
    // The order matters: the payload gives the length, the header carries it, and the signal comes
    // last, since the parent reads both as soon as it wakes.
    dh::Writer w(dh::view_payload(view->data()));
    dh::write_hello_reply(w, static_cast<std::uint32_t>(::getpid()));
    dh::write_reply_header(header, 0, w.length(), {});
    reply->signal();
  }
  ::_exit(0);
}

void hello_round_trip(benchmark::State& state) {
  // The process id in the name keeps runs at the same time from sharing objects.
  const std::string key = dh::object_key(dh::object_name(static_cast<std::uint32_t>(::getpid()), 9000));
  auto view = pf::SharedMemory::create(dh::view_object(key), dh::VIEW_SIZE, nullptr);
  auto request = pf::FifoEvent::create(dh::request_fifo(key), nullptr);
  auto reply = pf::FifoEvent::create(dh::reply_fifo(key), nullptr);
  if (!view || !request || !reply) {
    state.SkipWithError("cannot make the objects");
    return;
  }
  // The objects exist before the fork, so the child can open them at once.
  const pid_t child = ::fork();
  if (child == 0) serve_hello(key);
  // With the child's pidfd, the wait for a reply need not last its full time if the child has
  // died.
  pf::UniqueFd host = pf::open_pidfd(child);
  dh::ViewHeader& header = *dh::view_header(view->data());
  std::uint32_t sequence = 0;
  for (auto _ : state) {
    dh::write_request_header(header, dh::Request::hello, 0, ++sequence);
    request->signal();
    if (reply->wait(host.get(), 3000) != pf::WaitResult::signalled) {
      state.SkipWithError("no reply");
      break;
    }
    // The reader is bounded by the length in the reply header, and overflow() is checked before
    // the sizes are believed.
    dh::Reader r(dh::view_payload(view->data()), header.reply_length);
    dh::HelloReply hello;
    dh::read_hello_reply(r, hello);
    if (r.overflow() || hello.sizes != dh::HELLO_SIZES) {
      state.SkipWithError("bad reply");
      break;
    }
  }
  // Also reached after a break, as the child has to be told to leave before waitpid. The names are
  // removed last, once nobody needs them.
  dh::write_request_header(header, dh::Request::shutdown, 0, ++sequence);
  request->signal();
  reply->wait(host.get(), 3000);
  ::waitpid(child, nullptr, 0);
  pf::SharedMemory::unlink(dh::view_object(key));
  pf::FifoEvent::unlink(dh::request_fifo(key));
  pf::FifoEvent::unlink(dh::reply_fifo(key));
}
BENCHMARK(hello_round_trip)->UseRealTime();

dh::FrameState frame_of_2000_cars() {
  dh::FrameState f;
  f.time_of_day = 43200;
  f.step = 0.05f;
  f.world_value = 20.0f;
  f.direction = 1;
  f.cars.resize(2000);
  // Cars stand 10 apart, from 0 to 19990. The other lists get a few entries too, so the encoder
  // passes through more than the car records.
  for (std::size_t i = 0; i < f.cars.size(); ++i) {
    f.cars[i].position = 10.0 * static_cast<double>(i);
    f.cars[i].brake_pipe = 5.0f;
  }
  f.speed_limits.fill(-1.0f);
  f.signals[1].resize(3);
  f.block_updates.resize(8);
  f.items_ahead.resize(40);
  f.look_ahead = 5000.0f;
  return f;
}

void encode_frame_2000_cars(benchmark::State& state) {
  const dh::FrameState frame = frame_of_2000_cars();
  // Allocated once outside the loop, so only the encoding is timed; a new Writer in each pass
  // starts again at the front.
  std::vector<std::uint8_t> payload(dh::MAX_PAYLOAD);
  std::uint32_t length = 0;
  for (auto _ : state) {
    dh::Writer w(payload.data());
    dh::write_frame_request(w, frame);
    length = w.length();
    benchmark::DoNotOptimize(payload.data());
    // Together with DoNotOptimize this makes the compiler treat the written bytes as read, or it
    // could drop the writes.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * length);
}
BENCHMARK(encode_frame_2000_cars);

void memcpy_frame_2000_cars(benchmark::State& state) {
  const dh::FrameState frame = frame_of_2000_cars();
  std::vector<std::uint8_t> encoded(dh::MAX_PAYLOAD);
  dh::Writer w(encoded.data());
  // Encoded once beforehand, so that the loop copies exactly as many bytes as
  // encode_frame_2000_cars writes and the two rates compare directly.
  dh::write_frame_request(w, frame);
  std::vector<std::uint8_t> payload(dh::MAX_PAYLOAD);
  for (auto _ : state) {
    std::memcpy(payload.data(), encoded.data(), w.length());
    benchmark::DoNotOptimize(payload.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.length());
}
BENCHMARK(memcpy_frame_2000_cars);

}  // namespace

BENCHMARK_MAIN();
