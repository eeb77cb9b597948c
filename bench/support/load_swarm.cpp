/*
 * Plays many network players against a server and measures how late their train positions reach
 * the others. The calls go in order: log_in and take_worlds talk to the server over blocking
 * sockets, one player after another, then drive starts threads that share out the players and run
 * them in 50 ms steps. Each thread sends its players' sounds, cameras and positions, reads
 * whatever the server passes on, and matches a received position to its sending time by train and
 * content. Threads gather counts of their own and merge them under a lock, from where take_counts
 * fetches them.
 */
#include "load_swarm.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/platform/tcp_socket.h"

namespace tarvelo::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStep = std::chrono::milliseconds(50);
constexpr int kSoundSteps = 4;      // 0.2 s
constexpr int kCameraSteps = 5;     // 0.25 s
constexpr int kPositionSteps = 30;  // 1.5 s
constexpr float kSpeed = 4.0f;      // m/s: 6 m between two positions, 1 m between two cameras
constexpr int kTimeoutMs = 20000;
// At one position every 1.5 s, 16 entries reach back 24 s; an echo later than that finds no
// sending time and counts as unmatched.
constexpr std::size_t kRing = 16;
// Bounds what a length field from the stream can make the swarm allocate or wait for.
constexpr std::uint32_t kLargestPackage = 1u << 24;

// Sending and receiving happen in the same process, so differences of this steady clock are true
// delays.
std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Copied rather than cast, since packages lie at any alignment in the receive buffer. The value is
// in the host's byte order.
std::uint32_t u32_at(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A train_pos body told apart from its driver's other recent ones by its speed and offset.
std::uint64_t position_key(const std::uint8_t* body) {
  // Reads up to byte 20 of the body, so a caller must check the length first. Raw bits are
  // compared, so a match needs the server to pass these bytes on unchanged.
  return std::uint64_t(u32_at(body + 16)) << 32 | u32_at(body + 4);
}

net::Bytes package_of(std::uint16_t tag, const net::Bytes& body) {
  net::Writer w;
  w.package(tag, net::view_of(body));
  return w.take();
}

// When each of a driver's last positions left.
struct Sendings {
  // The driver's own thread adds while the threads of other players look up, hence the lock.
  std::mutex mutex;
  std::array<std::pair<std::uint64_t, std::int64_t>, kRing> ring{};
  std::size_t next = 0;

  void add(std::uint64_t key, std::int64_t at) {
    std::lock_guard lock(mutex);
    ring[next++ % kRing] = {key, at};
  }
  std::int64_t find(std::uint64_t key) {
    std::lock_guard lock(mutex);
    // A time of 0 marks an entry never written, and returning 0 likewise means not found.
    for (const auto& [k, at] : ring)
      if (at != 0 && k == key) return at;
    return 0;
  }
};

// Once driving, a player is touched by one thread only and needs no lock. The first in_used bytes
// of `in` are received data and the rest is room; `out` holds bytes the socket has not yet taken.
struct Player {
  int index = 0;
  platform::UniqueFd socket;
  std::uint32_t train = 0;
  net::TrainPosition base;
  Sendings* sendings = nullptr;
  int reports = 0;
  bool closed = false;
  bool stalled = false;
  std::vector<std::uint8_t> in;
  std::size_t in_used = 0;
  std::vector<std::uint8_t> out;
};

// For the blocking phase before drive. A package is a two-byte tag, a four-byte length and the
// body; the length includes these six bytes, so 6 means an empty body and anything less is
// refused.
bool read_package(int fd, std::uint16_t& tag, net::Bytes& body) {
  std::uint8_t head[6];
  if (!platform::receive_exact(fd, head, 6, kTimeoutMs)) return false;
  tag = static_cast<std::uint16_t>(head[0] | head[1] << 8);
  const std::uint32_t total = u32_at(head + 2);
  if (total < 6 || total > kLargestPackage) return false;
  body.resize(total - 6);
  return body.empty() || platform::receive_exact(fd, body.data(), body.size(), kTimeoutMs);
}

// The login answer travels without a package header: code, version, description, season,
// weather, route, four counts.
bool skip_login_answer(int fd) {
  std::uint8_t raw[64];
  auto text = [&] {
    std::uint16_t units = 0;
    if (!platform::receive_exact(fd, &units, 2, kTimeoutMs)) return false;
    // A text is a count of two-byte units, and unless that is zero, the units and two bytes more:
    // 5 units are followed by 12 bytes. They are read in pieces of at most 64 bytes and dropped.
    for (std::size_t left = units == 0 ? 0 : units * 2u + 2; left > 0;) {
      const std::size_t n = std::min(left, sizeof raw);
      if (!platform::receive_exact(fd, raw, n, kTimeoutMs)) return false;
      left -= n;
    }
    return true;
  };
  // Every byte of the answer has to be consumed here, as the next read expects a package header.
  return platform::receive_exact(fd, raw, 4, kTimeoutMs) && raw[0] == 0x00 && raw[1] == 0x46 && text() &&
         platform::receive_exact(fd, raw, 2, kTimeoutMs) && text() &&
         platform::receive_exact(fd, raw, 16, kTimeoutMs);
}

}  // namespace

struct LoadSwarm::Impl {
  std::vector<Player> players;
  // No thread adds or removes entries while driving, so take_in searches the map without a lock.
  std::unordered_map<std::uint32_t, std::unique_ptr<Sendings>> sendings;  // by train, fixed once driving
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  std::atomic<int> stalled{-1};
  std::atomic<int> closed{0};
  Clock::time_point start;

  std::mutex counts_mutex;
  SwarmCounts counts;

  // Called with what a thread gathered since its last merge: totals add up, worst values keep the
  // larger.
  void merge(const SwarmCounts& c) {
    std::lock_guard lock(counts_mutex);
    counts.sent += c.sent;
    counts.received += c.received;
    counts.positions += c.positions;
    counts.unmatched += c.unmatched;
    counts.worst_delay_ms = std::max(counts.worst_delay_ms, c.worst_delay_ms);
    counts.worst_late_ms = std::max(counts.worst_late_ms, c.worst_late_ms);
  }

  net::Bytes position_report(Player& p) {
    const int n = p.reports++;
    // Forward, then back; a small drift keeps every report of the last 24 s apart.
    net::TrainPosition at = p.base;
    at.speed = n % 2 == 0 ? kSpeed : -kSpeed;
    // Each pair of reports shares one drift: reports 0 and 1 are at the base and 6 m on, reports 2
    // and 3 are 0.002 m further each. The drift starts over after 1000 reports, 25 minutes, long
    // after the ring has dropped the old ones.
    at.offset = p.base.offset + (n % 2 == 0 ? 0.0f : 6.0f) + 0.002f * static_cast<float>((n / 2) % 500);
    for (net::CarPosition& car : at.cars) car.speed = at.speed;
    return package_of(net::tag::kTrainPos, net::encode_train_pos(p.train, at));
  }

  net::Bytes sound(const Player& p, int step) {
    net::SoundValueArray values{};
    for (std::size_t i = 0; i < 9; ++i) values[i] = static_cast<float>((step + i) % 50) * 0.1f;
    values[9] = 1.0f;
    return package_of(net::tag::kSoundValues,
                      net::encode_sound_values(p.train, 0, net::kCarSoundKind, values));
  }

  net::Bytes camera(const Player& p, int step) {
    net::PlayerPos pos;
    pos.train = p.train;
    // Half the players look at one tile, the other half each at a place of their own, ten tiles
    // apart: of 100 players, number 60 is at tile 600, 40.
    const bool near = p.index < static_cast<int>(players.size()) / 2;
    pos.tile_x = near ? 0 : static_cast<std::int16_t>(10 * p.index);
    pos.tile_z = near ? 0 : 40;
    pos.x = static_cast<float>(p.index) + static_cast<float>((step / kCameraSteps) % 40);
    return package_of(net::tag::kPlayerPos, net::encode_player_pos(pos));
  }

  // Sends as much as the socket takes without waiting. The rest stays in `out` for the next step,
  // ahead of newer packages, because a package cut short would leave the server reading the stream
  // from the wrong place.
  void flush(Player& p) {
    std::size_t done = 0;
    while (done < p.out.size()) {
      const ssize_t n = ::send(p.socket.get(), p.out.data() + done, p.out.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      close(p);
      return;
    }
    p.out.erase(p.out.begin(), p.out.begin() + static_cast<std::ptrdiff_t>(done));
  }

  // Marks and counts the player once, however often it is called; the descriptor itself stays open
  // here.
  void close(Player& p) {
    if (p.closed) return;
    p.closed = true;
    closed.fetch_add(1);
  }

  void step(Player& p, int step, SwarmCounts& c) {
    // The index shifts each player's timetable so that they do not all send in the same step:
    // player 0 sends its first position at step 0, player 1 at step 29.
    const int s = step + p.index;
    auto put = [&](const net::Bytes& b) {
      p.out.insert(p.out.end(), b.begin(), b.end());
      ++c.sent;
    };
    if (s % kSoundSteps == 0) put(sound(p, step));
    if (s % kCameraSteps == 0) put(camera(p, step));
    if (s % kPositionSteps == 0) {
      const net::Bytes report = position_report(p);
      // Noted before the bytes leave, or another thread could receive the echo first and find no
      // match. The delay therefore includes any time spent waiting in `out`. The 6 skips the
      // package header.
      p.sendings->add(position_key(report.data() + 6), now_ns());
      put(report);
    }
    flush(p);
  }

  void take_in(Player& p, SwarmCounts& c) {
    for (;;) {
      // At least 64 KiB of room for each recv; the buffer grows for larger packages and is never
      // shrunk.
      if (p.in.size() - p.in_used < 65536) p.in.resize(p.in_used + 65536);
      const ssize_t n = ::recv(p.socket.get(), p.in.data() + p.in_used, p.in.size() - p.in_used, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return close(p);
      if (n < 0) break;
      p.in_used += static_cast<std::size_t>(n);
    }
    // One time serves all packages of this pass, taken once the socket is drained, so a delay is
    // never understated by the reading.
    const std::int64_t at = now_ns();
    std::size_t pos = 0;
    while (p.in_used - pos >= 6) {
      const std::uint8_t* head = p.in.data() + pos;
      const std::uint32_t total = u32_at(head + 2);
      if (total < 6 || total > kLargestPackage) return close(p);
      if (p.in_used - pos < total) break;
      ++c.received;
      const std::uint16_t tag = static_cast<std::uint16_t>(head[0] | head[1] << 8);
      // 21 body bytes cover the train id and all that position_key reads.
      if (tag == net::tag::kTrainPos && total >= 6 + 21) {
        const auto found = sendings.find(u32_at(head + 6));
        const std::int64_t sent = found == sendings.end() ? 0 : found->second->find(position_key(head + 6));
        if (sent == 0) {
          ++c.unmatched;
        } else {
          ++c.positions;
          c.worst_delay_ms = std::max(c.worst_delay_ms, double(at - sent) / 1e6);
        }
      }
      pos += total;
    }
    // What is left is the start of an unfinished package; it moves to the front and the next pass
    // completes it.
    std::memmove(p.in.data(), p.in.data() + pos, p.in_used - pos);
    p.in_used -= pos;
  }

  void run(int thread, int thread_count) {
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Player*> mine;
    for (Player& p : players) {
      // Players are dealt out by remainder: with 4 threads, thread 1 has players 1, 5, 9 and so
      // on. Epoll keeps their addresses, so the players vector must not be resized while threads
      // run.
      if (p.index % thread_count != thread) continue;
      mine.push_back(&p);
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.ptr = &p;
      ::epoll_ctl(epoll, EPOLL_CTL_ADD, p.socket.get(), &e);
    }
    std::array<epoll_event, 64> events;
    SwarmCounts c;
    for (int n = 0; !stopping.load(std::memory_order_relaxed);) {
      const int quiet = stalled.load(std::memory_order_relaxed);
      for (Player* p : mine)
        if (p->index == quiet && !p->stalled) {
          // A stalled player is neither read nor written from now on while its connection stays
          // open, so what the server sends it piles up. The mark is never taken back, even when
          // another player is stalled later.
          p->stalled = true;
          ::epoll_ctl(epoll, EPOLL_CTL_DEL, p->socket.get(), nullptr);
        }
      // Counted from the common start and not from the last step, so delays do not add up. A
      // thread that falls behind takes the missed steps one after another, with no wait between
      // them, until it has caught up.
      const auto due = start + kStep * (n + 1);
      // Rounded down to whole milliseconds: in the last part of a millisecond the wait is 0 and
      // the loop polls until the step is due.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
      const int got = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()),
                                   static_cast<int>(std::clamp<long long>(wait, 0, 50)));
      for (int i = 0; i < got; ++i) {
        Player& p = *static_cast<Player*>(events[i].data.ptr);
        if (p.closed || p.stalled) continue;
        take_in(p, c);
        if (p.closed) ::epoll_ctl(epoll, EPOLL_CTL_DEL, p.socket.get(), nullptr);
      }
      const auto now = Clock::now();
      if (now < due) continue;
      c.worst_late_ms =
          std::max(c.worst_late_ms, std::chrono::duration<double, std::milli>(now - due).count());
      for (Player* p : mine)
        if (!p->closed && !p->stalled) step(*p, n, c);
      ++n;
      // Handed over every step and then cleared, so nothing counts twice and take_counts lags by
      // about one step.
      merge(c);
      c = {};
    }
    // Brings in what was received after the last full step.
    merge(c);
    ::close(epoll);
  }
};

LoadSwarm::LoadSwarm(int players) : impl_(std::make_unique<Impl>()) {
  impl_->players.resize(static_cast<std::size_t>(players));
  for (int i = 0; i < players; ++i) impl_->players[static_cast<std::size_t>(i)].index = i;
}

// The threads use impl_ and must be joined before it goes; destroying a thread still joinable
// would end the program.
LoadSwarm::~LoadSwarm() { stop(); }

namespace {

// The server takes at most 64 players from one address: the swarm's players come from loopback
// addresses of their own, 127.0.0.2 upwards, 50 to an address.
constexpr int kPlayersPerAddress = 50;

platform::UniqueFd connect_from_loopback(int index, std::uint16_t port) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<std::uint32_t>(index / kPlayersPerAddress));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding first fixes the source address the server sees; the port is left at 0 for the system
  // to choose.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
    return platform::UniqueFd();
  return fd;
}

}  // namespace

bool LoadSwarm::log_in(std::uint16_t port, std::string& error) {
  for (Player& p : impl_->players) {
    p.socket = connect_from_loopback(p.index, port);
    net::Writer w;
    w.begin_package(net::tag::kLogin);
    w.u16(101);
    w.text16(net::utf8_to_utf16("p" + std::to_string(p.index)));
    w.end_package();
    const net::Bytes login = w.take();
    // One login at a time: the server closes an address's connections beyond a few that wait.
    if (!p.socket || !platform::send_all(p.socket.get(), login.data(), login.size()) ||
        !skip_login_answer(p.socket.get())) {
      error = "player p" + std::to_string(p.index) + " could not log in";
      return false;
    }
  }
  return true;
}

bool LoadSwarm::take_worlds(std::string& error) {
  const net::Bytes ask = package_of(net::tag::kSnapshot, {});
  std::uint16_t tag = 0;
  net::Bytes body;
  for (Player& p : impl_->players) {
    const std::string who = "player p" + std::to_string(p.index);
    const int fd = p.socket.get();
    // Whatever else the server sends before the train assignment is read and dropped.
    while (read_package(fd, tag, body) && (tag != net::tag::kTrainAssign || body.size() < 4)) {
    }
    if (tag != net::tag::kTrainAssign) {
      error = who + " got no train";
      return false;
    }
    p.train = u32_at(body.data());
    bool has_position = false;
    if (!platform::send_all(fd, ask.data(), ask.size())) {
      error = who + " could not ask for the world";
      return false;
    }
    // The player's own position arrives among the packages before the closing snapshot; if several
    // come, the last one becomes the base of its reports.
    while (read_package(fd, tag, body) && tag != net::tag::kSnapshot) {
      if (tag != net::tag::kTrainPos || body.size() < 4 || u32_at(body.data()) != p.train) continue;
      if (const auto pos = net::decode_train_pos(net::view_of(body))) {
        p.base = pos->position;
        has_position = true;
      }
    }
    if (tag != net::tag::kSnapshot || !has_position) {
      error = who + "'s world did not come whole, or without its train's position";
      return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Each player needs a train of its own: a repeated id would replace the Sendings an earlier
    // player still points to.
    auto& s = impl_->sendings[p.train];
    s = std::make_unique<Sendings>();
    p.sendings = s.get();
  }
  return true;
}

// Needs log_in and take_worlds to have succeeded, and at least one thread. The start time is set
// before any thread exists, since all read it without a lock.
void LoadSwarm::drive(int threads) {
  impl_->start = Clock::now();
  for (int t = 0; t < threads; ++t) impl_->threads.emplace_back(&Impl::run, impl_.get(), t, threads);
}

// Returns what was merged since the last call and resets it, worst values included, so each call
// covers an interval of its own.
SwarmCounts LoadSwarm::take_counts() {
  std::lock_guard lock(impl_->counts_mutex);
  return std::exchange(impl_->counts, {});
}

// Takes effect at the owning thread's next turn, within about 50 ms. Only one index is held, so a
// second call made sooner can displace the first.
void LoadSwarm::stall(int player) { impl_->stalled.store(player); }

int LoadSwarm::closed() const { return impl_->closed.load(); }

// A thread notices after at most one epoll wait of 50 ms. Calling it again does nothing, as no
// threads are left; the flag stays set, so threads driven afterwards would end at once.
void LoadSwarm::stop() {
  impl_->stopping.store(true);
  for (std::thread& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace tarvelo::bench
