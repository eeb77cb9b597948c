// The play client's frame with 64 remote trains of 10 cars on the demo network, each reporting
// its place every 1.5 s and moved every frame, against the same report bodies decoded and the
// same track paths and train moves in one loop over a plain list. And the reports of 16 of our
// moving trains sent to a loopback server that drops them, against the same packages built and
// sent from a plain list.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_own_home.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/network/net_client.h"
#include "tarvelo/viewer/scenes/signals/snapshot_application.h"
#include "tarvelo/viewer/train/train_view.h"

namespace {

using namespace tarvelo;

constexpr std::uint32_t kTrains = 64;
constexpr std::size_t kCars = 10;
constexpr int kFramesPerReport = 30;  // 1.5 s of 0.05 s frames
constexpr double kFrame = 0.05;

// Builds a train of one 12 m locomotive and nine 10 m cars. Ids are the train's id times 100 plus
// the index, so train 3 has cars 300 to 309; they stay distinct while kCars is at most 100.
net::TrainRecord record(std::uint32_t id) {
  net::TrainRecord r;
  r.id = id;
  r.kind = net::kKindPlayer;
  std::vector<net::TrainCar> cars(kCars);
  std::vector<net::CarPosition> entries;
  // Starts at the train's full length, 102, and walks backwards. Each entry is the middle of a car
  // measured from the rear: 96 for the locomotive, then 85, 75 and so on down to 5 for the last
  // car.
  double front = 12.0 + 10.0 * (kCars - 1);
  for (std::size_t i = 0; i < kCars; ++i) {
    cars[i].reference = i == 0 ? u"DemoLoco/DemoLoco.eng" : u"DemoBoxcar/DemoBoxcar.wag";
    cars[i].id = id * 100 + static_cast<std::uint32_t>(i);
    cars[i].length = i == 0 ? 12.0f : 10.0f;
    entries.push_back({front - cars[i].length / 2, 0, 0});
    front -= cars[i].length;
  }
  r.cars = net::PooledList<net::TrainCar>(cars);
  net::TrainPosition position;
  position.node = 2;
  position.cars = net::PooledList<net::CarPosition>(entries);
  r.position = std::move(position);
  return r;
}

// Report k of train `id`: its rear running 2 m a report up and down the first 60 m of node 2.
net::Message report(const net::TrainRecord& r, int k) {
  // A copy, so the shared record keeps its place and only offset and speed differ between reports.
  net::TrainPosition position = *r.position;
  const int step = k % 60;
  // Rises from 0 to 30 and falls back to 1 over 60 reports. For train 10 and report 40, along is
  // 20 and the offset 20 + 2 * 5 + 2 * 20 = 70; the report before gave 72, so the speed is
  // negative.
  const int along = step < 30 ? step : 60 - step;
  position.offset = static_cast<float>(20 + (r.id % 8) * 5 + 2 * along);
  // 2 m in the 1.5 s between reports is about 1.33 m/s.
  position.speed = step < 30 ? 1.33f : -1.33f;
  return {net::tag::kTrainPos, net::encode_train_pos(r.id, position)};
}

// What the benchmarks share: the demo installation on disk, its track network, the train records
// and the prepared reports. Making it once keeps loading and encoding out of the timed loops.
struct World {
  World() : root("bench-net-client") {
    vfs = std::make_shared<core::Vfs>();
    core::mount_installation(*vfs, root.root(), core::read_vfs_config(root.root()));
    folder = *core::VirtualPath::parse("ROUTES/Demo");
    network = simulation::load_track_network(*vfs, folder, nullptr);
    // Ids run from 1 in list order, so train id sits at index id - 1, which the plain loop and
    // OwnGame rely on.
    for (std::uint32_t id = 1; id <= kTrains; ++id) records.push_back(record(id));
    // Each frame's reports, made once: the trains report in turn, a thirtieth of them a frame.
    for (int frame = 0; frame < kFramesPerReport * 60; ++frame) {
      std::vector<net::Message> now;
      // Train 1 reports in frames 1, 31, 61 and so on, together with trains 31 and 61. A frame
      // thus carries two or three reports, 64 over 30 frames.
      for (const net::TrainRecord& r : records)
        if (static_cast<int>(r.id) % kFramesPerReport == frame % kFramesPerReport)
          now.push_back(report(r, frame / kFramesPerReport));
      // The 1800 frames cover the 60 steps of report() once, so going from the last frame back to
      // the first continues the movement without a jump.
      frames.push_back(std::move(now));
    }
  }
  // Each benchmark gets its own view, as it puts its trains in it. The view is handed a plain
  // pointer to the network, which World keeps alive.
  std::unique_ptr<viewer::TrainView> make_view() const {
    return std::make_unique<viewer::TrainView>(vfs, folder, formats::RoutePosition{}, network.get());
  }

  // Declared first and so destroyed last, after the file system and the network that were loaded
  // from it.
  demo::ScratchDemoRoot root;
  std::shared_ptr<core::Vfs> vfs;
  core::VirtualPath folder;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::vector<net::TrainRecord> records;
  std::vector<std::vector<net::Message>> frames;
};

World& world() {
  static World shared;
  return shared;
}

void remote_trains_64(benchmark::State& state) {
  World& w = world();
  std::unique_ptr<viewer::TrainView> view = w.make_view();
  // There is no connection here: the messages are handed straight to apply_message, so no socket
  // work is measured.
  viewer::NetClient client(nullptr, {}, {}, false);
  const viewer::PlayerPosition player{0, 0, 0, 0, 0, true};
  // Text already buffered has to go out before stdout is redirected, or it would end up in
  // /dev/null.
  std::fflush(stdout);
  const int out = dup(1);
  std::freopen("/dev/null", "w", stdout);  // the client's lines are not what is measured
  for (const net::TrainRecord& r : w.records)
    client.apply_message(net::Message{net::tag::kTrainAdd, net::encode_train_add_body(r)}, *w.network,
                         nullptr, *view, client.now());
  // Every train is added, given a first report and put through one update before timing starts, so
  // the loop does not pay for the set-up.
  for (const net::TrainRecord& r : w.records)
    client.apply_message(report(r, 0), *w.network, nullptr, *view, client.now());
  client.update(*w.network, nullptr, *view, player);
  std::size_t frame = 0;
  for (auto _ : state) {
    // The clock moves by a fixed 0.05 s a frame however fast the loop runs, so the reports arrive
    // at their 1.5 s spacing in the client's time.
    client.advance_clock(kFrame);
    for (const net::Message& m : w.frames[frame])
      client.apply_message(m, *w.network, nullptr, *view, client.now());
    client.update(*w.network, nullptr, *view, player);
    frame = (frame + 1) % w.frames.size();
  }
  // Flushed while stdout still leads to /dev/null; only then is the saved descriptor put back, so
  // the benchmark's own results are printed again.
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
  std::size_t placed = 0;
  // Counts the remote trains that have a local one. A figure below 64 means the loop moved fewer
  // trains than plain_remote_64 does.
  for (const auto& [id, train] : client.remote_trains()) placed += train.local_train != 0;
  state.counters["placed"] = static_cast<double>(placed);
}

// The baseline does the same decoding, path sampling and train moves directly on a vector, without
// the client's own handling around them.
void plain_remote_64(benchmark::State& state) {
  World& w = world();
  std::unique_ptr<viewer::TrainView> view = w.make_view();
  struct Plain {
    net::TrainRecord record;
    simulation::Train* train = nullptr;
    simulation::RemotePath path;
  };
  std::vector<Plain> trains;
  double now = 0;
  for (const net::TrainRecord& r : w.records) {
    Plain p;
    p.record = r;
    // The first position also goes through encoding and decoding, so it has the same form as the
    // ones that arrive in the loop.
    p.record.position = net::decode_train_pos(net::view_of(report(r, 0).body))->position;
    const auto front = simulation::place_train_at(*w.network, p.record);
    viewer::TrainToPlace place;
    place.place = front;
    place.cars = *viewer::snapshot_cars(r, nullptr);
    std::string error;
    const std::uint64_t id = view->add_remote_train(place, &error);
    p.train = view->find_train(id);
    // All trains must be there, because the loop finds them by index and the comparison needs the
    // full 64.
    if (!p.train) throw std::runtime_error("plain_remote_64: " + error);
    p.path.append_sample(*w.network, now, *front, 0);
    trains.push_back(std::move(p));
  }
  std::size_t frame = 0;
  for (auto _ : state) {
    now += kFrame;
    for (const net::Message& m : w.frames[frame]) {
      const auto decoded = net::decode_train_pos(net::view_of(m.body));
      Plain& p = trains[decoded->train - 1];
      p.record.position = decoded->position;
      const auto front = simulation::place_train_at(*w.network, p.record);
      // A report whose place is not found on the network adds no sample, and the train goes on
      // along the samples it has.
      if (front) p.path.append_sample(*w.network, now, *front, decoded->position.speed);
    }
    for (Plain& p : trains) {
      p.path.advance_clock(now);
      const auto target = p.path.location_at(*w.network, now);
      const auto at = p.train->front();
      if (target && at) {
        // The way is signed, so a train can be moved back as well as forward. When none is found
        // within 300, or it is next to nothing, the train stays where it is for this frame.
        const auto way = simulation::find_way_either_direction(
            *w.network, {at->node, at->offset, at->forward}, *target, 300.0);
        if (way && std::abs(*way) > 0.0001) p.train->advance(*way);
      }
      // add_speed takes a difference: with 1.33 on the path and 1.0 on the first car, 0.33 is
      // added.
      const double speed = p.path.speed_at(now) - p.train->cars()[0].speed;
      if (std::abs(speed) > 0.001) p.train->add_speed(static_cast<float>(speed));
    }
    frame = (frame + 1) % w.frames.size();
  }
}

// A server on the loopback that logs one client in and drops whatever it sends.
class DroppingServer {
 public:
  DroppingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    // Port 0 was bound, so the system picked a free one; getsockname tells which, for connect() to
    // use.
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started after listen(), so a client can connect even before the thread reaches accept().
    thread_ = std::thread([this] { serve(); });
  }
  ~DroppingServer() {
    // Closing the client's end makes recv in serve() return, without which join would wait
    // forever. This needs connect() to have been called, as connection is null until then.
    connection->close();
    thread_.join();
    ::close(listener_);
  }
  std::shared_ptr<net::RtsConnection> connect() {
    connection = std::make_shared<net::RtsConnection>();
    const net::ConnectResult result =
        connection->connect("127.0.0.1:" + std::to_string(port_), u"bench", 5000, false);
    if (!result.reply) throw std::runtime_error("the loopback server did not log the bench in");
    return connection;
  }
  std::shared_ptr<net::RtsConnection> connection;

 private:
  // Writes the count of UTF-16 units, the units and a closing zero, all low byte first. The count
  // leaves out the zero: "Demo" gives 4 and takes 2 + 8 + 2 = 12 bytes, while an empty text is
  // just its zero count.
  static void text16(net::Bytes& out, std::u16string_view text) {
    const auto put16 = [&](std::uint16_t v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(static_cast<std::uint16_t>(text.size()));
    for (const char16_t c : text) put16(c);
    if (!text.empty()) put16(0);
  }
  void serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::uint8_t header[6];
    std::uint32_t total = 0;
    if (::recv(fd, header, 6, MSG_WAITALL) == 6) {
      std::memcpy(&total, header + 2, 4);
      // The length at byte 2 includes the 6 header bytes, so a total of 50 leaves 44 to read; 6 or
      // less leaves none.
      std::vector<std::uint8_t> login(total > 6 ? total - 6 : 0);
      ::recv(fd, login.data(), login.size(), MSG_WAITALL);
      net::Bytes reply = {0x00, 0x46, 101, 0};
      text16(reply, u"bench");
      reply.push_back(1);
      reply.push_back(0);
      text16(reply, u"Demo");
      reply.resize(reply.size() + 16, 0);
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      std::vector<std::uint8_t> sink(1 << 16);
      // Reading on until the connection closes keeps the socket buffers from filling up, which
      // would stall the sender and distort its times.
      while (::recv(fd, sink.data(), sink.size(), 0) > 0) {
      }
    }
    ::close(fd);
  }
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

constexpr std::uint32_t kOwnTrains = 16;

// Our 16 trains, placed by the client's first frame, each running at 2 m/s.
struct OwnGame {
  explicit OwnGame(World& w) : view(w.make_view()) {
    net::Snapshot snapshot;
    for (std::uint32_t id = 1; id <= kOwnTrains; ++id) {
      // A copy, so the new offsets, from 20 for the first to 95 for the sixteenth, do not reach
      // the shared records.
      net::TrainRecord r = w.records[id - 1];
      r.position->offset = static_cast<float>(20 + 5 * (id - 1));  // side by side, as the remote ones
      r.assignment = net::TrainAssignment{true, id, net::kClassFreight, net::kKindPlayer};
      snapshot.trains.push_back(std::move(r));
    }
    std::fflush(stdout);
    const int out = dup(1);
    std::freopen("/dev/null", "w", stdout);
    client = std::make_unique<viewer::NetClient>(server.connect(), std::move(snapshot),
                                                 std::vector<net::Message>{}, false);
    client->update(*w.network, nullptr, *view, viewer::PlayerPosition{});
    std::fflush(stdout);
    dup2(out, 1);
    close(out);
    for (const auto& [id, own] : client->own_trains())
      if (simulation::Train* train = view->find_train(own.local_train)) {
        train->set_asleep(false);
        train->add_speed(2.0f);
        trains.push_back(train);
      }
    if (trains.size() != kOwnTrains) throw std::runtime_error("own_trains_16: not every train was placed");
  }
  // Members are destroyed in reverse order: the client goes before the view it worked on, and the
  // server closes the connection last. The pointers in trains come from the view and are valid
  // only while it lives.
  DroppingServer server;
  std::unique_ptr<viewer::TrainView> view;
  std::unique_ptr<viewer::NetClient> client;
  std::vector<simulation::Train*> trains;
};

void own_trains_16(benchmark::State& state) {
  OwnGame game(world());
  viewer::NetClient& client = *game.client;
  // Nothing moves the trains here, as update() is not called; the loop measures only the search
  // for consist changes and the sending.
  for (auto _ : state) {
    client.advance_clock(kFrame);
    client.send_consist_changes(*game.view);
    client.send_own_trains(*game.view, client.now());
  }
}

void plain_own_16(benchmark::State& state) {
  OwnGame game(world());
  net::RtsConnection& connection = *game.server.connection;
  struct Plain {
    std::uint32_t id;
    simulation::Train* train;
    // The same for all, so the 16 trains report in the same frame, about every 30th, and the
    // frames between only compare times.
    double next = 0;
  };
  std::vector<Plain> trains;
  for (std::uint32_t i = 0; i < kOwnTrains; ++i) trains.push_back({i + 1, game.trains[i]});
  double now = game.client->now();
  for (auto _ : state) {
    now += kFrame;
    for (Plain& p : trains) {
      if (now < p.next) continue;
      p.next = now + 1.5;
      if (const auto rear = simulation::snapshot_train_rear(*p.train))
        connection.send(net::tag::kTrainPos, net::view_of(net::encode_train_pos(p.id, *rear)));
    }
  }
}

BENCHMARK(remote_trains_64)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_remote_64)->Unit(benchmark::kMicrosecond);
// Without UseRealTime the CPU time of the benchmark's thread decides, so the server thread's
// reading is not counted.
BENCHMARK(own_trains_16)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_own_16)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tarvelo::bench::run_in_own_home(argc, argv, "bench-net-client"); }
