/*
 * Drives a helper process under Wine that calls locomotive DLLs on the simulator's behalf. start()
 * prepares Wine, makes a shared memory view and two FIFO events, spawns the host and accepts it
 * only after a hello exchange. The request methods then give Impl::exchange an encoder for the
 * payload and a decoder for the reply. Both use the same view and nothing here locks it, so one
 * request must finish before the next begins. Once the host ends or falls silent, running stays
 * false and later requests fail at once. The destructor asks for a shutdown and collects the
 * process.
 */
#include "tarvelo/trainplugin/dll_host_client.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <tarvelo/dllhost/object_names.h>
#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/platform/child_process.h>
#include <tarvelo/platform/fifo_event.h>
#include <tarvelo/platform/shared_memory.h>
#include <tarvelo/platform/wine_runtime.h>

#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {

namespace {

// Gives every host of this process its own object names, whichever thread starts it.
std::atomic<std::uint32_t> next_host_number{0};

constexpr std::string_view LAYOUT_DIFFERS =
    "protocol layout differs between the game and tarvelo-dllhost32.exe (rebuild both)";

// The host runs under Wine: the prefix is made (seconds, once) before the host starts, so that
// its handshake's time limit counts the host alone. Without Wine the simulator says so once.
bool prepare_wine(std::string& error) {
  if (platform::wine_program().empty()) {
    error =
        "locomotive DLLs: Wine is not installed (no wine program on the PATH); the train is driven by "
        "keyboard";
    // The flag limits only the line on stderr to one per process; later starts without Wine still
    // fail and still get the text in error.
    static std::once_flag said;
    std::call_once(said, [&] { std::fprintf(stderr, "%s\n", error.c_str()); });
    return false;
  }
  std::string why;
  if (platform::prepare_wine_prefix(
          platform::wine_prefix_folder(),
          [](const std::string& line) { std::fprintf(stderr, "locomotive DLLs: %s\n", line.c_str()); }, &why))
    return true;
  error = "locomotive DLLs: " + why;
  return false;
}

// "drive.dll._Run" for the DLL call the host was in when it ended or stopped answering; empty
// when it was in none.
std::string call_in_progress(const dllhost::CallRecord& call) {
  // The call record lies in the shared view, which this process keeps mapped, so it can be read
  // even after the host has ended.
  const std::u16string_view entry = dllhost::call_entry(call);
  if (entry.empty()) return {};
  std::u16string_view dll = dllhost::call_dll(call);
  // Cuts the folder at the last slash of either kind: C:\trains\drive.dll becomes drive.dll, and a
  // bare file name passes unchanged.
  if (const std::size_t slash = dll.find_last_of(u"\\/"); slash != std::u16string_view::npos)
    dll.remove_prefix(slash + 1);
  // The loader's call of the DLL's start-up code is no export of it.
  if (entry == u"DllMain") return utf16_to_utf8(dll) + " (its DllMain)";
  return utf16_to_utf8(dll) + "._" + utf16_to_utf8(entry);
}

// What ended the host, from its exit code as the process layer gives it.
std::string end_cause(int exit_code) {
  // The Windows C runtime ends with code 3 on abort(), which an uncaught exception reaches through
  // std::terminate.
  if (exit_code == 3) return "abort() or an uncaught C++ exception";
  // Follows the 128 plus signal number convention: 139 gives signal 11. Codes 128 and 160 lie
  // outside the range and give no cause.
  if (exit_code > 128 && exit_code < 160) return "killed by signal " + std::to_string(exit_code - 128);
  return {};
}

}  // namespace

// Owns everything that belongs to one host. The process object stays after the host has been
// killed, because it is still needed to collect it.
struct DllHostClient::Impl {
  std::string key;
  std::optional<platform::SharedMemory> view;
  std::optional<platform::FifoEvent> request_event;
  std::optional<platform::FifoEvent> reply_event;
  // There is one flag per name because a start can fail halfway: with the view made but no request
  // FIFO, only view_named is set.
  bool view_named = false;
  bool request_named = false;
  bool reply_named = false;
  std::optional<platform::ChildProcess> process;
  // Raised just before it is written, so the first request carries 1. A request too large to send
  // uses up no number.
  std::uint32_t sequence = 0;
  // True while the host may be sent requests, which is narrower than the process existing: kill()
  // clears it before the process is collected.
  bool running = false;
  std::string last_error;
  std::string log;

  // Once the host holds the objects, nobody else needs to find them; and a failed start leaves
  // nothing behind. Only names that this client made are removed.
  void remove_names() {
    if (view_named) platform::SharedMemory::unlink(dllhost::view_object(key));
    if (request_named) platform::FifoEvent::unlink(dllhost::request_fifo(key));
    if (reply_named) platform::FifoEvent::unlink(dllhost::reply_fifo(key));
    // Clearing the flags makes a second call do nothing. start() calls this after the hello and
    // the destructor calls it again.
    view_named = request_named = reply_named = false;
  }

  void kill(std::string text) {
    last_error = std::move(text);
    running = false;
    if (process) process->kill();
  }

  // One exchange: the payload straight into the view, then the header, the signal and the wait.
  template <class Encode, class Decode>
  bool exchange(dllhost::Request code, std::uint32_t timeout_ms, Encode&& encode, Decode&& decode) {
    // last_error is left alone here, so it still tells why the host was lost.
    if (!running) return false;
    dllhost::Writer writer(dllhost::view_payload(view->data()), dllhost::MAX_PAYLOAD);
    encode(writer);
    // Caught before the header is written or the host is woken, so the host remains usable and a
    // smaller request can follow.
    if (writer.overflow()) {
      last_error = "request too large";
      return false;
    }
    dllhost::ViewHeader& header = *dllhost::view_header(view->data());
    // Written after the payload, because the length is known only once the encoder has run.
    dllhost::write_request_header(header, code, writer.length(), ++sequence);
    dllhost::CallRecord& call = *dllhost::view_call(view->data());
    // Without this, a timeout could blame a DLL call left in the record by an earlier request.
    dllhost::clear_call(call);
    // The call record is read when this runs, not where it is defined, since the host fills it in
    // while this side waits.
    const auto timed_out = [&] {
      const std::string text = "tarvelo-dllhost32 did not answer in " + std::to_string(timeout_ms) + " ms";
      const std::string calling = call_in_progress(call);
      return calling.empty() ? text + " (a DLL hung?)"
                             : text + ": " + calling + " did not return (the DLL hung)";
    };
    if (!request_event->signal()) {
      kill(timed_out());
      return false;
    }
    // Waiting on the pidfd as well lets a crash of the host end the wait at once instead of using
    // up the whole time limit.
    switch (reply_event->wait(process->pidfd(), static_cast<int>(timeout_ms))) {
      case platform::WaitResult::signalled:
        break;
      case platform::WaitResult::peer_ended: {
        const int exit_code = process->wait(-1).value_or(0);
        running = false;
        // A host that ends is an expected outcome of a shutdown request, so it counts as success
        // and older error text is dropped.
        if (code == dllhost::Request::shutdown) {
          last_error.clear();
          return true;
        }
        last_error =
            "tarvelo-dllhost32 ended (exit code " + std::to_string(static_cast<unsigned>(exit_code)) + ")";
        const std::string calling = call_in_progress(call);
        const std::string cause = end_cause(exit_code);
        // Ended inside a DLL: the DLL's own doing, which the exit code tells.
        if (!calling.empty()) last_error += " while calling " + calling + (cause.empty() ? "" : ": " + cause);
        return false;
      }
      case platform::WaitResult::timed_out:
      case platform::WaitResult::failed:
        // The host cannot be kept after this: a late reply to this request could be taken for the
        // answer to the next one.
        kill(timed_out());
        return false;
    }
    // Taken before the status is judged, so the host's own explanation of a failure reaches the
    // log too.
    if (const std::u16string_view text = dllhost::host_text(header); !text.empty())
      log += utf16_to_utf8(text);
    const std::int32_t status = header.status;
    // Decoding is bounded by the length the host reported. It also runs when the status is an
    // error, so callers must not use their output arguments after a false return.
    dllhost::Reader reader(dllhost::view_payload(view->data()), header.reply_length);
    decode(reader);
    // A refused request or a malformed reply does not clear running; the host has answered in time
    // and further requests may follow.
    if (status != 0) {
      last_error = "host status " + std::to_string(status);
      return false;
    }
    if (reader.overflow()) {
      last_error = "malformed reply";
      return false;
    }
    return true;
  }
};

DllHostClient::DllHostClient() : impl_(std::make_unique<Impl>()) {}

// Returns null on failure and puts the reason in error if the caller gave one. Once the client
// object exists, its destructor undoes a half-finished start: it unlinks the names made so far and
// releases the process.
std::unique_ptr<DllHostClient> DllHostClient::start(std::string* error,
                                                    const std::filesystem::path& host_path) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return std::unique_ptr<DllHostClient>();
  };
  const std::filesystem::path path = host_path.empty() ? default_dllhost_path() : host_path;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::status(path, ec)) || ec)
    return fail("tarvelo-dllhost32.exe not found: " + path.string());

  if (std::string why; !prepare_wine(why)) return fail(why);

  const std::uint32_t own_pid = static_cast<std::uint32_t>(::getpid());
  // The process id separates running games and the counter separates the hosts within one game;
  // the first host of a process gets number 0.
  const std::string name = dllhost::object_name(own_pid, next_host_number.fetch_add(1));
  std::unique_ptr<DllHostClient> client(new DllHostClient());
  Impl& c = *client->impl_;
  c.key = dllhost::object_key(name);

  c.view = platform::SharedMemory::create(dllhost::view_object(c.key), dllhost::VIEW_SIZE, nullptr);
  if (!c.view) return fail("CreateFileMapping failed");
  c.view_named = true;
  c.request_event = platform::FifoEvent::create(dllhost::request_fifo(c.key), nullptr);
  c.request_named = c.request_event.has_value();
  if (c.request_event) c.reply_event = platform::FifoEvent::create(dllhost::reply_fifo(c.key), nullptr);
  c.reply_named = c.reply_event.has_value();
  if (!c.request_event || !c.reply_event) return fail("shared memory setup failed");

  int spawn_error = 0;
  // The objects exist before the spawn, so the host can open them as soon as it runs. It receives
  // the plain name, from which the key was derived above.
  c.process = platform::ChildProcess::spawn(
      path.string(), {"--serve", name, "--parent", std::to_string(own_pid)}, &spawn_error);
  if (!c.process)
    return fail("cannot start tarvelo-dllhost32.exe (error " + std::to_string(spawn_error) + ")");
  // Must come before the hello, because exchange() refuses to send anything while this is false.
  c.running = true;

  dllhost::HelloReply hello;
  const bool answered = client->hello(hello);
  // Done whether or not the hello succeeded. Open mappings and FIFOs go on working after their
  // names are unlinked.
  c.remove_names();
  if (!answered) return fail("dllhost: " + c.last_error);
  // The sizes are compared as well as the version, because some requests cross the view as raw
  // structures and both sides must agree on their layout.
  if (hello.version != dllhost::PROTOCOL_VERSION || hello.sizes != dllhost::HELLO_SIZES) {
    c.kill(std::string(LAYOUT_DIFFERS));
    return fail(std::string(LAYOUT_DIFFERS));
  }
  return client;
}

DllHostClient::~DllHostClient() {
  Impl& c = *impl_;
  if (c.running) {
    // A host that answers gets a further SHUTDOWN_TIMEOUT_MS to exit before it is killed. One that
    // ended during the request has already been waited for, and a silent one was killed inside
    // exchange().
    request_shutdown();
    if (c.process && !c.process->collected() && !c.process->wait(SHUTDOWN_TIMEOUT_MS)) c.process->kill();
  }
  c.view.reset();
  c.request_event.reset();
  c.reply_event.reset();
  // Names are left to remove only if the start failed before the hello exchange.
  c.remove_names();
  // A host that was killed is collected here, so none is left as a zombie.
  c.process.reset();
}

bool DllHostClient::hello(dllhost::HelloReply& reply) {
  return impl_->exchange(
      dllhost::Request::hello, HELLO_TIMEOUT_MS, [](dllhost::Writer&) {},
      [&](dllhost::Reader& r) { dllhost::read_hello_reply(r, reply); });
}

// Returns true both for a reply and for a host that ends without one, so the destructor still has
// to check the process.
bool DllHostClient::request_shutdown() {
  return impl_->exchange(
      dllhost::Request::shutdown, SHUTDOWN_TIMEOUT_MS, [](dllhost::Writer&) {}, [](dllhost::Reader&) {});
}

// Load, enter and layout requests use LONG_TIMEOUT_MS, while frames and switch requests use
// DEFAULT_TIMEOUT_MS. Exceeding either costs the host, since exchange() then kills it.
bool DllHostClient::request_load(const dllhost::LoadRequest& request,
                                 std::vector<dllhost::LoadedDll>& loaded) {
  return impl_->exchange(
      dllhost::Request::load, LONG_TIMEOUT_MS,
      [&](dllhost::Writer& w) { dllhost::write_load_request(w, request); },
      [&](dllhost::Reader& r) { dllhost::read_load_reply(r, loaded); });
}

// Enter, frame and layout replies share one format: read_outputs() fills the units and the consist
// values from the same reader.
bool DllHostClient::request_enter(const dllhost::EnterRequest& request, LegacyConsist::Outputs& outputs,
                                  dllhost::ConsistValues& values) {
  return impl_->exchange(
      dllhost::Request::enter, LONG_TIMEOUT_MS,
      [&](dllhost::Writer& w) { dllhost::write_enter_request(w, request); },
      [&](dllhost::Reader& r) { dllhost::read_outputs(r, outputs.units, values); });
}

bool DllHostClient::request_frame(const dllhost::FrameState& request, LegacyConsist::Outputs& outputs,
                                  dllhost::ConsistValues& values) {
  return impl_->exchange(
      dllhost::Request::frame, DEFAULT_TIMEOUT_MS,
      [&](dllhost::Writer& w) { dllhost::write_frame_request(w, request); },
      [&](dllhost::Reader& r) { dllhost::read_outputs(r, outputs.units, values); });
}

// The return value tells only whether the exchange worked. The host's yes or no is in answer,
// which must not be used after a false return.
bool DllHostClient::request_can_switch(const dllhost::SwitchQuery& query, bool& answer) {
  return impl_->exchange(
      dllhost::Request::can_switch, DEFAULT_TIMEOUT_MS, [&](dllhost::Writer& w) { w.raw(query); },
      [&](dllhost::Reader& r) { answer = r.boolean(); });
}

bool DllHostClient::request_switch(const dllhost::SwitchCommand& command, std::uint8_t& moved,
                                   dllhost::ControlRecord& control) {
  return impl_->exchange(
      dllhost::Request::switch_control, DEFAULT_TIMEOUT_MS, [&](dllhost::Writer& w) { w.raw(command); },
      [&](dllhost::Reader& r) {
        dllhost::SwitchReply reply;
        dllhost::read_switch_reply(r, reply);
        moved = reply.moved;
        control = reply.control;
      });
}

bool DllHostClient::request_layout(const dllhost::LayoutRequest& request, LegacyConsist::Outputs& outputs,
                                   dllhost::ConsistValues& values) {
  return impl_->exchange(
      dllhost::Request::layout, LONG_TIMEOUT_MS,
      [&](dllhost::Writer& w) { dllhost::write_layout_request(w, request); },
      [&](dllhost::Reader& r) { dllhost::read_outputs(r, outputs.units, values); });
}

void DllHostClient::kill(std::string text) { impl_->kill(std::move(text)); }

// Leaves an empty log behind, so the same host text is not handed out twice.
std::string DllHostClient::take_log() { return std::exchange(impl_->log, {}); }

bool DllHostClient::running() const { return impl_->running; }

// Read this after a request has returned false; an ordinary success leaves older text in place.
// The reference lasts as long as the client, but its text changes with the next failure.
const std::string& DllHostClient::last_error() const { return impl_->last_error; }

}  // namespace tarvelo::trainplugin
