#pragma once
// The client over the demo route's train view: trains as the server describes them, messages
// as it sends them, and a client with or without a stand-in server.

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../train/tests/train_view_fixture.h"
#include "stand_in_server.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/viewer/network/net_client.h"

namespace tarvelo::viewer::testing {

inline constexpr float kLocoLength = 12.0f, kWagonLength = 10.0f;

// A train of an engine and `wagons` box cars; with a rear offset on node 2, lying along it.
inline net::TrainRecord demo_record(std::uint32_t id, std::size_t wagons, std::optional<double> rear = {},
                                    bool ours = false) {
  net::TrainRecord record;
  record.id = id;
  record.kind = net::kKindPlayer;
  record.train_class = net::kClassFreight;
  record.state = 1;
  std::vector<net::TrainCar> cars;
  for (std::size_t i = 0; i <= wagons; ++i) {
    net::TrainCar car;
    car.traction = i == 0 ? 2 : 0;
    car.reference = i == 0 ? u"DemoLoco/DemoLoco.eng" : u"DemoBoxcar/DemoBoxcar.wag";
    car.id = id * 100 + static_cast<std::uint32_t>(i);
    car.length = i == 0 ? kLocoLength : kWagonLength;
    car.mass = 20000;
    cars.push_back(std::move(car));
  }
  record.cars = net::PooledList<net::TrainCar>(cars);
  if (rear) {
    net::TrainPosition position;
    position.node = 2;
    position.offset = static_cast<float>(*rear);
    std::vector<net::CarPosition> entries;
    double total = 0;
    for (const net::TrainCar& car : cars) total += car.length;
    double front = total;
    for (const net::TrainCar& car : cars) {
      entries.push_back({front - car.length / 2, 0, 0});
      front -= car.length;
    }
    position.cars = net::PooledList<net::CarPosition>(entries);
    record.position = std::move(position);
  }
  if (ours) record.assignment = net::TrainAssignment{true, 101, net::kClassFreight, net::kKindPlayer};
  return record;
}

// The position of a record moved to another rear offset.
inline net::Message position_message(const net::TrainRecord& record, double rear, float speed = 0,
                                     std::uint16_t tag = net::tag::kTrainPos) {
  net::TrainPosition position = *record.position;
  position.offset = static_cast<float>(rear);
  position.speed = speed;
  return {tag, net::encode_train_pos(record.id, position)};
}

inline net::Message add_message(const net::TrainRecord& record) {
  return {net::tag::kTrainAdd, net::encode_train_add_body(record)};
}

// A demo view and a client for a snapshot; with a server, the client is connected to it.
struct ClientRig {
  explicit ClientRig(net::Snapshot snapshot = {}, StandInServer* server = nullptr,
                     std::vector<net::Message> leftovers = {}) {
    client = std::make_unique<NetClient>(server ? server->connect() : nullptr, std::move(snapshot),
                                         std::move(leftovers), false);
    client->hold_clock();  // the frames' own seconds alone, however slow the machine
  }
  // One frame with the camera at a place on the route's start tile.
  void step(double seconds = 0.05, glm::dvec3 at = {0, 0, 0}) {
    client->advance_clock(seconds);
    client->update(*demo.network, nullptr, *demo.train_view, PlayerPosition{0, 0, at.x, at.y, at.z, true});
  }
  void apply(const net::Message& message) {
    client->apply_message(message, *demo.network, nullptr, *demo.train_view, client->now());
  }
  // The output of one frame or message.
  std::string step_output(double seconds = 0.05) {
    ::testing::internal::CaptureStdout();
    step(seconds);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string apply_output(const net::Message& message) {
    ::testing::internal::CaptureStdout();
    apply(message);
    return ::testing::internal::GetCapturedStdout();
  }
  // Frames 5 ms apart until `done` or ten seconds pass: what the server sends reaches the client
  // on its own thread. Gives what the frames printed.
  template <class Done>
  std::string frames_until(Done done, double seconds = 0.0, glm::dvec3 at = {0, 0, 0}) {
    ::testing::internal::CaptureStdout();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      step(seconds, at);
    }
    return ::testing::internal::GetCapturedStdout();
  }
  const NetClient::RemoteTrain& remote(std::uint32_t id) const { return client->remote_trains().at(id); }

  DemoView demo;
  std::unique_ptr<NetClient> client;
};

inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace tarvelo::viewer::testing
