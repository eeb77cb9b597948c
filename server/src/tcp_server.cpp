#include "tarvelo/server/tcp_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "tarvelo/platform/tcp_listener.h"
#include "tarvelo/platform/tcp_socket.h"

namespace tarvelo::server {
namespace {

using Buffer = std::vector<std::uint8_t>;
constexpr std::size_t kKeptCapacity = 256u << 10;

struct Connection {
  explicit Connection(platform::UniqueFd s) : socket(std::move(s)) {}
  platform::UniqueFd socket;
  std::mutex mutex;
  std::condition_variable wake;
  // The packages queued since the writer last took them, back to back.
  Buffer outgoing;
  bool closing = false;
  // In the list of writers to wake, so that a send need not list it again.
  bool wake_listed = false;
  bool aborted = false;
  // Guarded by the shared mutex: its message events not yet polled, and the address whose count of
  // waiting logins it holds (empty from its first package or its end on).
  std::size_t queued = 0;
  std::string waiting_address;

  void abort() {
    {
      std::lock_guard lock(mutex);
      closing = aborted = true;
    }
    wake.notify_all();
    platform::shutdown_socket(socket.get());
  }
};

// Shared with every connection thread, so that a thread that outlives stop's wait still finds
// its queue and counter alive.
struct Shared {
  explicit Shared(const TransportLimits& l) : limits(l) {}
  const TransportLimits limits;
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<Connection>> table;
  std::vector<TransportEvent> events;
  std::atomic<int> active_threads{0};
  std::uint32_t next_id = 1;
  // Readers at their bound wait for the next poll, or for the stop.
  std::condition_variable drained;
  bool stopping = false;
  // Per address: the connections that have not sent their first package yet.
  std::map<std::string, int> waiting;
  // Per address: the refusals since its first of a burst, which alone has a line; the others are
  // counted in one line once the address has room again.
  std::map<std::string, int> refused;
  std::vector<std::string> log;

  // With the mutex held.
  void stop_waiting(Connection& c) {
    if (c.waiting_address.empty()) return;
    const auto it = waiting.find(c.waiting_address);
    if (it != waiting.end() && --it->second <= 0) waiting.erase(it);
    c.waiting_address.clear();
  }

  void push_closed(Connection& c, std::uint32_t id) {
    std::lock_guard lock(mutex);
    stop_waiting(c);
    events.push_back({TransportEvent::kClosed, id, 0, {}, {}});
  }
};

// The peer's address without its port: every port of one machine counts as one peer.
std::string address_of(const std::string& peer) {
  const std::size_t colon = peer.rfind(':');
  return colon == std::string::npos ? peer : peer.substr(0, colon);
}

void read_loop(std::shared_ptr<Shared> shared, std::shared_ptr<Connection> c, std::uint32_t id) {
  std::uint32_t limit = kFirstPackageLimit;
  const int fd = c->socket.get();
  for (;;) {
    std::uint8_t header[6];
    if (!platform::receive_exact(fd, header, 6, -1)) break;
    std::uint16_t tag;
    std::uint32_t total;
    std::memcpy(&tag, header, 2);
    std::memcpy(&total, header + 2, 4);
    if (total < 6 || total > limit) break;
    Buffer body(total - 6);
    if (!body.empty() && !platform::receive_exact(fd, body.data(), body.size(), -1)) break;
    {
      std::unique_lock lock(shared->mutex);
      shared->events.push_back({TransportEvent::kMessage, id, tag, std::move(body), {}});
      shared->stop_waiting(*c);
      // A peer that sends faster than the ticks take its packages waits in its own socket.
      ++c->queued;
      shared->drained.wait(lock,
                           [&] { return c->queued < shared->limits.queued_events || shared->stopping; });
    }
    limit = kPackageLimit;
  }
  {
    std::lock_guard lock(c->mutex);
    c->aborted = c->closing = true;
  }
  c->wake.notify_all();
  shared->push_closed(*c, id);
  c.reset();
  shared->active_threads.fetch_sub(1);
}

void write_loop(std::shared_ptr<Shared> shared, std::shared_ptr<Connection> c) {
  Buffer buffer;
  for (;;) {
    std::unique_lock lock(c->mutex);
    c->wake.wait(lock, [&] { return !c->outgoing.empty() || c->closing || c->aborted; });
    if (c->aborted || c->outgoing.empty()) break;
    // Everything queued goes out in one write: a busy game queues many small packages per tick.
    // The emptied buffer goes back, so that a steady stream reuses the same two.
    buffer.clear();
    buffer.swap(c->outgoing);
    lock.unlock();
    if (!platform::send_all(c->socket.get(), buffer.data(), buffer.size())) break;
    // A world snapshot's room is not kept for the small packages after it.
    if (buffer.capacity() > kKeptCapacity) buffer = Buffer();
  }
  platform::shutdown_socket(c->socket.get());
  c.reset();
  shared->active_threads.fetch_sub(1);
}

// A thread that cannot be created ends only its connection.
bool start_thread(Shared& shared, auto&& body) {
  shared.active_threads.fetch_add(1);
  try {
    std::thread(std::forward<decltype(body)>(body)).detach();
    return true;
  } catch (const std::system_error&) {
    shared.active_threads.fetch_sub(1);
    return false;
  }
}

}  // namespace

struct TcpServer::Impl {
  explicit Impl(const TransportLimits& limits) : shared(std::make_shared<Shared>(limits)) {}
  platform::UniqueFd listening;
  std::uint16_t port = 0;
  std::atomic<bool> running{false};
  std::thread accept_thread;
  std::shared_ptr<Shared> shared;
  // Writers with something queued: listed by send, handed over by flush and woken by a thread of
  // their own, so that the tick neither waits on each wake nor gives its processor to the writers.
  std::mutex wake_mutex;
  std::condition_variable wake_handed;
  std::vector<std::shared_ptr<Connection>> to_wake;  // since the last flush
  std::vector<std::shared_ptr<Connection>> handed;   // flushed, not woken yet
  bool waker_stop = false;
  std::thread waker;

  void wake_loop() {
    std::vector<std::shared_ptr<Connection>> woken;
    for (;;) {
      {
        std::unique_lock lock(wake_mutex);
        wake_handed.wait(lock, [&] { return !handed.empty() || waker_stop; });
        if (handed.empty()) return;
        woken.swap(handed);
      }
      for (const std::shared_ptr<Connection>& c : woken) {
        {
          std::lock_guard lock(c->mutex);
          c->wake_listed = false;
        }
        c->wake.notify_all();
      }
      woken.clear();
    }
  }

  std::shared_ptr<Connection> find(std::uint32_t id) {
    std::lock_guard lock(shared->mutex);
    const auto it = shared->table.find(id);
    return it == shared->table.end() ? nullptr : it->second;
  }

  void accept_loop() {
    while (running.load()) {
      platform::TcpAccepted accepted = platform::accept_tcp(listening.get());
      if (!accepted.socket) {
        if (!running.load()) break;
        // A burst of failures (no descriptors left) must not spin a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      std::string address = address_of(accepted.peer);
      std::lock_guard lock(shared->mutex);
      // Refused here, the connection takes neither an id nor a thread; its socket closes with
      // `accepted` as the loop turns.
      int& waiting = shared->waiting[address];
      if (waiting >= shared->limits.waiting_logins) {
        if (shared->refused[address]++ == 0)
          shared->log.push_back(accepted.peer + ": refused (" + std::to_string(waiting) +
                                " connections from this address wait for their login)");
        continue;
      }
      if (const auto burst = shared->refused.find(address); burst != shared->refused.end()) {
        if (burst->second > 1)
          shared->log.push_back(address + ": " + std::to_string(burst->second - 1) +
                                " more connections refused while the address was full");
        shared->refused.erase(burst);
      }
      ++waiting;
      auto c = std::make_shared<Connection>(std::move(accepted.socket));
      c->waiting_address = std::move(address);
      const std::uint32_t id = shared->next_id++;
      shared->table.emplace(id, c);
      shared->events.push_back({TransportEvent::kOpened, id, 0, {}, std::move(accepted.peer)});
      if (!start_thread(*shared, [s = shared, c, id] { read_loop(s, c, id); })) {
        c->abort();
        shared->stop_waiting(*c);
        shared->events.push_back({TransportEvent::kClosed, id, 0, {}, {}});
        continue;
      }
      if (!start_thread(*shared, [s = shared, c] { write_loop(s, c); })) c->abort();
    }
  }
};

TcpServer::TcpServer(TransportLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

TcpServer::~TcpServer() { stop(); }

bool TcpServer::start(std::uint16_t port, std::string& error, bool loopback_only) {
  if (impl_->running.load()) {
    error = "cannot listen";
    return false;
  }
  platform::TcpListener listener = platform::listen_tcp(port, loopback_only);
  if (!listener.socket) {
    error = listener.error;
    return false;
  }
  impl_->listening = std::move(listener.socket);
  impl_->port = listener.port;
  {
    std::lock_guard lock(impl_->shared->mutex);
    impl_->shared->stopping = false;
  }
  impl_->running.store(true);
  impl_->waker_stop = false;
  impl_->waker = std::thread([this] { impl_->wake_loop(); });
  impl_->accept_thread = std::thread([this] { impl_->accept_loop(); });
  return true;
}

void TcpServer::stop() {
  if (impl_->running.exchange(false)) platform::stop_listening(impl_->listening.get());
  if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
  if (impl_->waker.joinable()) {
    {
      std::lock_guard lock(impl_->wake_mutex);
      impl_->waker_stop = true;
    }
    impl_->wake_handed.notify_one();
    impl_->waker.join();
  }
  impl_->listening.reset();
  Shared& shared = *impl_->shared;
  {
    std::lock_guard lock(shared.mutex);
    for (auto& [id, c] : shared.table) c->abort();
    shared.stopping = true;
  }
  shared.drained.notify_all();
  for (int i = 0; i < 500 && shared.active_threads.load() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard lock(shared.mutex);
  shared.table.clear();
}

std::uint16_t TcpServer::port() const { return impl_->port; }

std::vector<TransportEvent> TcpServer::poll() {
  Shared& shared = *impl_->shared;
  std::lock_guard lock(shared.mutex);
  std::vector<TransportEvent> out = std::move(shared.events);
  shared.events.clear();
  for (auto it = shared.table.begin(); it != shared.table.end();) {
    it->second->queued = 0;
    bool ended;
    {
      std::lock_guard c_lock(it->second->mutex);
      ended = it->second->aborted;
    }
    it = ended ? shared.table.erase(it) : std::next(it);
  }
  shared.drained.notify_all();
  return out;
}

std::vector<std::string> TcpServer::take_log() {
  Shared& shared = *impl_->shared;
  std::lock_guard lock(shared.mutex);
  std::vector<std::string> out;
  out.swap(shared.log);
  return out;
}

void TcpServer::send(std::uint32_t connection, std::vector<std::uint8_t> bytes) {
  std::shared_ptr<Connection> c = impl_->find(connection);
  if (!c) return;
  bool overflow = false;
  bool list = false;
  {
    std::lock_guard lock(c->mutex);
    if (c->closing) return;
    overflow = c->outgoing.size() + bytes.size() > impl_->shared->limits.outgoing_bytes;
    if (!overflow) {
      // A large package moves in whole; small ones fill the buffer the writer gave back.
      if (c->outgoing.empty() && c->outgoing.capacity() < bytes.size())
        c->outgoing = std::move(bytes);
      else
        c->outgoing.insert(c->outgoing.end(), bytes.begin(), bytes.end());
      list = !c->wake_listed;
      c->wake_listed = true;
    }
  }
  if (overflow) return c->abort();
  // Waking a writer per package cost a system call each: after a flush each is woken once.
  if (list) {
    std::lock_guard lock(impl_->wake_mutex);
    impl_->to_wake.push_back(std::move(c));
  }
}

void TcpServer::flush() {
  {
    std::lock_guard lock(impl_->wake_mutex);
    if (impl_->to_wake.empty()) return;
    impl_->handed.insert(impl_->handed.end(), std::make_move_iterator(impl_->to_wake.begin()),
                         std::make_move_iterator(impl_->to_wake.end()));
    impl_->to_wake.clear();
  }
  impl_->wake_handed.notify_one();
}

void TcpServer::disconnect(std::uint32_t connection) {
  const std::shared_ptr<Connection> c = impl_->find(connection);
  if (!c) return;
  {
    std::lock_guard lock(c->mutex);
    c->closing = true;
  }
  c->wake.notify_all();
}

}  // namespace tarvelo::server
