/*
 * Runs the client's end of a connection: connect() logs in on the calling thread, then starts a
 * thread that cuts the incoming stream into packages and queues them for take_messages(). The
 * queue and the sending side have a mutex each, so queueing a message does not wait for a send in
 * progress. The receive thread works on a plain descriptor while Impl owns the socket, so close()
 * must join the thread before it releases the socket. When the thread ends it queues a kServerDown
 * message.
 */
#include "tarvelo/net/rts_connection.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "login_fields.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/platform/tcp_socket.h"

namespace tarvelo::net {
namespace {

constexpr std::size_t kMaxNickname = 15;

ConnectResult failure(std::string error, std::uint16_t refusal = 0) {
  ConnectResult r;
  r.refusal = refusal;
  r.error = std::move(error);
  return r;
}

template <class T>
bool receive_value(int socket, T& value, int timeout_ms) {
  // The bytes land in the value as they arrive, so the host's byte order must be that of the wire.
  return platform::receive_exact(socket, &value, sizeof value, timeout_ms);
}

// Fields read straight from the socket: the login reply has no length before them.
class SocketFields {
 public:
  SocketFields(int socket, int timeout_ms) : socket_(socket), timeout_ms_(timeout_ms) {}
  void u8(std::uint8_t& v) { take(v); }
  void u16(std::uint16_t& v) { take(v); }
  void u32(std::uint32_t& v) { take(v); }
  void text16(std::u16string& text) { ok_ = ok_ && receive_text16(socket_, text, timeout_ms_); }
  bool ok() const { return ok_; }

 private:
  template <class T>
  void take(T& value) {
    // After the first failure no further read is tried, so a reply cut short does not cost one
    // timeout per remaining field.
    ok_ = ok_ && receive_value(socket_, value, timeout_ms_);
  }

  int socket_;
  int timeout_ms_;
  bool ok_ = true;
};

}  // namespace

bool send_all(int socket, ByteView bytes) { return platform::send_all(socket, bytes.data(), bytes.size()); }

bool receive_text16(int socket, std::u16string& text, int timeout_ms) {
  std::uint16_t count = 0;
  if (!receive_value(socket, count, timeout_ms)) return false;
  text.clear();
  if (count == 0) return true;
  // One unit more for the terminator: a count of 5 reads 12 bytes. An empty text, which returned
  // above, has none.
  std::u16string units(std::size_t(count) + 1, u'\0');
  if (!platform::receive_exact(socket, units.data(), 2 * units.size(), timeout_ms)) return false;
  units.pop_back();  // the terminator, whatever its value
  text = std::move(units);
  return true;
}

struct RtsConnection::Impl {
  platform::UniqueFd socket;
  std::atomic<bool> connected{false};
  std::mutex queue_mutex;
  std::vector<Message> queue;
  std::mutex send_mutex;
  std::thread thread;

  void push(Message message) {
    const std::lock_guard lock(queue_mutex);
    queue.push_back(std::move(message));
  }

  void receive_loop(int fd) {
    for (;;) {
      std::uint8_t header[6];
      if (!platform::receive_exact(fd, header, 6, -1)) break;
      Message m;
      std::uint32_t total;
      std::memcpy(&m.tag, header, 2);
      std::memcpy(&total, header + 2, 4);
      // Below 6 wraps round to a huge length, so one compare bounds both ends.
      const std::uint32_t length = total - 6u;
      // A total of 6 is an empty body; 5 gives 4294967295 and ends the loop.
      if (length > kMaxPackageTotal - 6) break;
      m.body.resize(length);
      if (length > 0 && !platform::receive_exact(fd, m.body.data(), length, -1)) break;
      push(std::move(m));
    }
    connected.exchange(false);
    // Reached however the loop ends, close() included, so this is the last message a connection
    // queues.
    push(Message{tag::kServerDown, {}});
  }
};

RtsConnection::RtsConnection() : impl_(std::make_unique<Impl>()) {}

RtsConnection::~RtsConnection() { close(); }

ConnectResult RtsConnection::connect(std::string_view address, std::u16string_view nickname, int timeout_ms,
                                     bool console) {
  // Assigning to a std::thread that is still joinable would end the program, so an earlier one is
  // joined first.
  close();
  const std::optional<ServerAddress> parsed = parse_server_address(address);
  if (!parsed) return failure("bad server address " + std::string(address));
  if (nickname.empty() || nickname.size() > kMaxNickname) return failure("a nickname has 1 to 15 characters");
  platform::TcpConnection tcp = platform::connect_tcp(parsed->host, parsed->port);
  if (tcp.failure == platform::TcpConnectFailure::kResolve) return failure("cannot resolve " + parsed->host);
  if (!tcp.socket) return failure("cannot connect to " + std::string(address));
  const int fd = tcp.socket.get();
  platform::set_no_delay(fd);

  LoginRequest request;
  request.nickname = nickname;
  if (!send_all(fd, encode_login(request, console))) return failure("the server closed the connection");

  std::uint16_t code = 0;
  if (!receive_value(fd, code, timeout_ms)) return failure("no reply to the login");
  // Whatever code stands in place of the login tag is handed back as the refusal.
  if (code != tag::kLogin) return failure("the server refused the login", code);
  LoginReply reply;
  SocketFields fields(fd, timeout_ms);
  transfer(fields, reply);
  if (!fields.ok()) return failure("the login reply was cut short");

  impl_->socket = std::move(tcp.socket);
  // Set before the thread starts: a thread that ended at once could otherwise clear the flag first
  // and leave it true.
  impl_->connected.exchange(true);
  impl_->thread = std::thread([impl = impl_.get(), fd] { impl->receive_loop(fd); });
  ConnectResult result;
  result.reply = std::move(reply);
  return result;
}

std::vector<Message> RtsConnection::take_messages() {
  std::vector<Message> out;
  const std::lock_guard lock(impl_->queue_mutex);
  // Swapping takes the whole queue without copying messages, so the receive thread is held up only
  // briefly.
  out.swap(impl_->queue);
  return out;
}

bool RtsConnection::send(std::uint16_t tag, ByteView body) {
  if (!impl_->connected.load()) return false;
  Writer w;
  w.reserve(6 + body.size());
  w.package(tag, body);
  // Held for the whole package, so that two senders cannot mix their bytes.
  const std::lock_guard lock(impl_->send_mutex);
  // close() may have taken the socket since the flag was read.
  return impl_->socket && send_all(impl_->socket.get(), w.data());
}

bool RtsConnection::close() {
  // Taken first: the shut-down below ends the thread, which clears the flag itself.
  const bool was_connected = impl_->connected.exchange(false);
  if (impl_->socket) platform::shutdown_socket(impl_->socket.get());
  if (impl_->thread.joinable()) impl_->thread.join();
  {
    // Waits for a send in progress, which still uses the descriptor.
    const std::lock_guard lock(impl_->send_mutex);
    impl_->socket.reset();
  }
  return was_connected;
}

bool RtsConnection::connected() const { return impl_->connected.load(); }

}  // namespace tarvelo::net
