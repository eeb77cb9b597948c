#pragma once
// A client of tarvelo-dllhost32 of its own, for the tests and the benchmark of the host: it makes
// the view and the two events, starts the host with the arguments it is given, and exchanges
// requests as raw bytes, so that headers and payloads the real client never sends can be tried.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <tarvelo/dllhost/object_names.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/platform/child_process.h>
#include <tarvelo/platform/fifo_event.h>
#include <tarvelo/platform/shared_memory.h>

namespace tarvelo::dllhost::test {

// Little-endian request bytes, put together by hand.
class Bytes {
 public:
  Bytes& u8(std::uint8_t v) { return raw(&v, 1); }
  Bytes& u32(std::uint32_t v) { return raw(&v, 4); }
  Bytes& i32(std::int32_t v) { return raw(&v, 4); }
  Bytes& zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  Bytes& wstr(std::u16string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    return raw(text.data(), text.size() * 2);
  }
  Bytes& raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    data.insert(data.end(), b, b + n);
    return *this;
  }
  std::vector<std::uint8_t> data;
};

struct Answer {
  bool answered = false;  // false: the host ended or did not answer in time
  std::int32_t status = 0;
  std::vector<std::uint8_t> reply;
  std::u16string text;
};

class RawHost {
 public:
  // The objects alone; start() then starts a host on them.
  RawHost() {
    static std::atomic<std::uint32_t> number{0};
    name = object_name(static_cast<std::uint32_t>(::getpid()), 50000 + number.fetch_add(1));
    key = object_key(name);
  }
  ~RawHost() {
    if (process) {
      process->kill();
      process->wait(-1);
    }
    remove_names();
  }
  RawHost(const RawHost&) = delete;
  RawHost& operator=(const RawHost&) = delete;

  bool make_view(std::size_t size = VIEW_SIZE) {
    view = platform::SharedMemory::create(view_object(key), size, nullptr);
    return view.has_value();
  }
  bool make_events() {
    request = platform::FifoEvent::create(request_fifo(key), nullptr);
    reply = platform::FifoEvent::create(reply_fifo(key), nullptr);
    return request && reply;
  }
  bool make_objects() { return make_view() && make_events(); }

  // Starts `program` with `args`; without args: --serve <name> --parent <this process>.
  bool start(const std::string& program, std::vector<std::string> args = {}) {
    if (args.empty()) args = {"--serve", name, "--parent", std::to_string(::getpid())};
    int error = 0;
    process = platform::ChildProcess::spawn(program, args, &error);
    return process.has_value();
  }

  // Writes the payload and a header (the given version and length, or the right ones), signals,
  // and waits for the reply.
  Answer exchange(std::uint32_t code, const std::vector<std::uint8_t>& payload,
                  std::optional<std::uint32_t> length = std::nullopt,
                  std::uint32_t version = PROTOCOL_VERSION, int timeout_ms = 10000) {
    Answer a;
    if (!payload.empty())
      std::memcpy(view_payload(view->data()), payload.data(),
                  std::min<std::size_t>(payload.size(), MAX_PAYLOAD));
    ViewHeader& h = *view_header(view->data());
    write_request_header(h, static_cast<Request>(code),
                         length.value_or(static_cast<std::uint32_t>(payload.size())), ++sequence);
    h.version = version;
    h.status = 0x5A5A5A5A;  // what the host does not write stays
    h.reply_length = 0xA5A5A5A5;
    if (!request->signal()) return a;
    if (reply->wait(process->pidfd(), timeout_ms) != platform::WaitResult::signalled) return a;
    a.answered = true;
    a.status = h.status;
    const std::uint8_t* p = view_payload(view->data());
    a.reply.assign(p, p + std::min(h.reply_length, MAX_PAYLOAD));
    a.text = std::u16string(host_text(h));
    return a;
  }

  // The host's exit code once it has ended, within `timeout_ms`.
  std::optional<int> exit_code(int timeout_ms) { return process ? process->wait(timeout_ms) : std::nullopt; }

  void remove_names() {
    platform::SharedMemory::unlink(view_object(key));
    platform::FifoEvent::unlink(request_fifo(key));
    platform::FifoEvent::unlink(reply_fifo(key));
  }

  std::string name;
  std::string key;
  std::optional<platform::SharedMemory> view;
  std::optional<platform::FifoEvent> request;
  std::optional<platform::FifoEvent> reply;
  std::optional<platform::ChildProcess> process;
  std::uint32_t sequence = 0;
};

}  // namespace tarvelo::dllhost::test
