// Trains as the server describes them: placed on our track, labelled, their cars named; and the
// position record of one of ours.
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/train.h"

#include <cmath>
#include <cstdio>

namespace tarvelo::simulation {
namespace {

constexpr float kLongestCar = 1000;  // m; a longer car is no car

std::optional<TrackLocation> fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return std::nullopt;
}

std::string printed(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", double{value});
  return text;
}

// A part of a path that would leave the trainset folder, or could not be a file name.
bool unsafe_part(std::string_view part) {
  // A colon can begin a drive path on Windows, which would ignore the folder put in front of it.
  if (part == "." || part == ".." || part.find(':') != std::string_view::npos) return true;
  for (const char c : part)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

}  // namespace

// Starts at the sent position, which is the train's rear, and travels the train's length to find
// its front. The numbers are checked first, so the traveller gets finite input only. With two 20 m
// cars and no car positions, the front is 40 m beyond the offset.
std::optional<TrackLocation> place_train_at(const TrackNetwork& network, const net::TrainRecord& train,
                                            std::string* error) {
  if (!train.position) return fail(error, "no position");
  const net::TrainPosition& p = *train.position;
  const NetworkNode* node = network.node(p.node);
  if (!node || node->kind != formats::kTrackVectorNode)
    return fail(error, "node " + std::to_string(p.node) + " is no vector node");
  // The offset comes from another machine: NaN would slip past both bounds.
  if (!std::isfinite(p.offset) || p.offset < -0.5f || p.offset > node->length + 0.5)
    return fail(error, "offset " + printed(p.offset) + " is off node " + std::to_string(p.node));
  // The range is written negated so that a NaN length fails too, as both comparisons are false for
  // it.
  for (const net::TrainCar& car : train.cars)
    if (!(car.length >= 0 && car.length <= kLongestCar))
      return fail(error, "car length " + printed(car.length) + " is out of range");
  for (const net::CarPosition& car : p.cars)
    if (!std::isfinite(car.distance)) return fail(error, "a car's distance is not finite");
  const double front = net::train_front_distance(train);
  if (!std::isfinite(front)) return fail(error, "the train's length is not finite");
  // An overshoot of up to 0.5 was let through above, so the offset is pulled back onto the node:
  // -0.3 becomes 0. Direction 0 is forward, as snapshot_train_rear writes it.
  TrackTraveller t(network, p.node, std::clamp(double{p.offset}, 0.0, node->length), p.direction == 0);
  if (t.move(front, JunctionMode::plain, kNoHolder).stop != MoveStop::none)
    return fail(error, "the track ends before the train's front");
  return TrackLocation{t.node, t.offset, t.forward};
}

// Takes the first there is of a non-empty name, an assignment number and the id; number 0 counts
// as unassigned.
std::string train_label(const net::TrainRecord& train) {
  if (train.names && !train.names->name.empty()) return net::utf16_to_utf8(train.names->name);
  if (train.assignment && train.assignment->number != 0) return std::to_string(train.assignment->number);
  return "train " + std::to_string(train.id);
}

// Splits at the first separator: "Set/loco.ENG" gives folder "Set", name "loco" and is_engine
// true. A refused reference comes back with folder and name unset, but is_engine still tells
// whether the car has traction.
CarReference split_car_reference(const net::TrainCar& car) {
  std::string text = net::utf16_to_utf8(car.reference);
  for (char& c : text)
    if (c == '/') c = '\\';
  CarReference out;
  out.is_engine = car.traction != 0;
  // A reference must stay inside the trainset folder; anything else names no car.
  if (!text.empty() && text.front() == '\\') return out;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\\', start), text.size());
    if (unsafe_part(std::string_view(text).substr(start, end - start))) return out;
    start = end + 1;
  }
  const size_t split = text.find('\\');
  if (split == std::string::npos) {
    out.name = text;
  } else {
    out.folder = text.substr(0, split);
    out.name = text.substr(split + 1);
  }
  if (const size_t dot = out.name.find('.'); dot != std::string::npos) {
    std::string extension = out.name.substr(dot + 1);
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // An extension outranks the traction value set above: only "eng", in any letter case, makes an
    // engine.
    out.is_engine = extension == "eng";
    out.name.resize(dot);
  }
  return out;
}

std::optional<net::TrainPosition> snapshot_train_rear(const Train& train) {
  const auto rear = train.rear();
  const auto cars = train.cars();
  if (!rear || cars.empty() || !cars.back().type) return std::nullopt;
  net::TrainPosition p;
  p.speed = cars.front().speed;
  p.motion = cars.front().acceleration;
  p.node = rear->node;
  // Rounding to float may put the offset just past the node's end; place_train_at tolerates that
  // and clamps it.
  p.offset = static_cast<float>(rear->offset);
  p.direction = rear->forward ? 0 : 1;
  // Turns car positions into distances from the train's rear end to each car's centre: a last car
  // 20 m long at position 0 is sent as 10. train_front_distance counts on this when it adds half
  // the first car.
  const double half_last = cars.back().length() / 2;
  for (const TrainCar& car : cars) p.cars.push_back({car.position + half_last, car.speed, car.acceleration});
  return p;
}

}  // namespace tarvelo::simulation
