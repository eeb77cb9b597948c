/*
 * Turns a list of cars and a place on the track into a NewTrain for the game server.
 * train_at_path_start and train_at_node load a consist by name and hand the train back to the
 * caller, while console_add_train builds the cars from a console's request, places the train
 * itself and answers in text. All three refuse cars that carry an error and a place without track
 * before make_new_train and placed_at fill the train in. make_new_train takes the cars over, so
 * their length has to be measured before it.
 */
#include "tarvelo/server/train_placing.h"

#include <cmath>
#include <cstdio>

#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {
namespace {

// A car without a wagon counts as 0 m.
double cars_length(const ConsistCars& consist) {
  double length = 0;
  for (const simulation::Train::CarSpec& car : consist.cars) length += car.wagon ? car.wagon->length : 0;
  return length;
}

NewTrain placed_at(NewTrain train, std::uint32_t node, double offset, bool forward) {
  train.node = node;
  train.offset = offset;
  train.direction = forward ? 1 : 0;
  return train;
}

// Both ends count as on the node: 0 and n->length pass. Only this one point is checked, not
// whether the cars behind it fit on the track.
bool node_place_ok(const ServerRoute& route, std::uint32_t node, double offset) {
  const simulation::NetworkNode* n = route.network ? route.network->node(node) : nullptr;
  return n && n->kind == formats::kTrackVectorNode && std::isfinite(offset) && offset >= 0 &&
         offset <= n->length;
}

std::string with_number(std::uint32_t number) { return "\u2116" + std::to_string(number); }

}  // namespace

// One carriage outweighs freight wagons: engine, freight and carriage give class 1, engine and
// freight 2, an engine alone 0. Node, offset and direction are left for placed_at.
NewTrain make_new_train(ConsistCars consist, std::uint32_t number) {
  NewTrain t;
  bool carriage = false, freight = false;
  for (const simulation::Train::CarSpec& car : consist.cars) {
    if (!car.wagon) continue;
    carriage = carriage || car.wagon->type == formats::WagonType::carriage;
    freight = freight || car.wagon->type == formats::WagonType::freight;
  }
  t.train_class = carriage ? 1 : freight ? 2 : 0;
  t.cars = std::move(consist.cars);
  t.network_cars = std::move(consist.network_cars);
  t.top_speed = consist.speed;
  t.number = number;
  return t;
}

// Trains sharing a path start are spaced by index: a 200 m consist with index 2 gets a shift of
// (200 + 30) * 2 = 460 m, and index 0 gets none. error is written only on failure.
std::optional<NewTrain> train_at_path_start(ServerRoute& route, std::string_view consist,
                                            std::string_view path, std::uint32_t number, std::string& error,
                                            std::uint32_t index) {
  const formats::TrackPath* found = find_path(route, std::string(path));
  if (!found) {
    error = "no path " + std::string(path) + " (see: paths)";
    return std::nullopt;
  }
  ConsistCars cars = load_consist(route, std::string(consist), number);
  if (!cars.error.empty()) {
    error = cars.error;
    return std::nullopt;
  }
  const double length = cars_length(cars);
  const auto start = path_start_place(route, *found, length, (length + 30) * index);
  if (!start) {
    error = "no track at the start of path " + found->name;
    return std::nullopt;
  }
  return placed_at(make_new_train(std::move(cars), number), start->node, start->offset, start->forward);
}

std::optional<NewTrain> train_at_node(ServerRoute& route, std::string_view consist, const TrackPlace& place,
                                      std::uint32_t number, std::string& error) {
  ConsistCars cars = load_consist(route, std::string(consist), number);
  if (!cars.error.empty()) {
    error = cars.error;
    return std::nullopt;
  }
  if (!node_place_ok(route, place.node, place.offset)) {
    // A huge finite offset prints more digits than fit here; snprintf then cuts the text and still
    // ends it with a null.
    char offset[64];
    std::snprintf(offset, sizeof offset, "%f", place.offset);
    error = "no track at node " + std::to_string(place.node) + ", " + offset + " m";
    return std::nullopt;
  }
  return placed_at(make_new_train(std::move(cars), number), place.node, place.offset, place.forward);
}

std::string console_add_train(GameServer& game, ServerRoute& route, const net::ConsolePlace& request) {
  std::vector<formats::ConsistDefinition::Entry> entries;
  for (const net::ConsolePlaceCar& car : request.cars) {
    formats::ConsistDefinition::Entry e;
    e.engine = car.engine;
    e.folder = net::utf16_to_utf8(car.folder);
    e.file = net::utf16_to_utf8(car.file);
    e.flip = car.flipped;
    e.cold = car.cold;
    // A negative percentage means none was given; 0 is a real value and sets the flag.
    if (car.hand_brake_percent >= 0) {
      e.hand_brake_percent = car.hand_brake_percent;
      e.has_hand_brake_percent = true;
    }
    entries.push_back(std::move(e));
  }
  // Number 0 asks for a free one. It is settled here because both the cars and the train are made
  // with it.
  const std::uint32_t number = request.number != 0 ? request.number : game.free_train_number();
  ConsistCars cars = build_consist_cars(route, entries, request.max_speed, number);
  const std::string name = net::utf16_to_utf8(request.consist);
  if (!cars.error.empty()) return "error: " + name + ": " + cars.error;
  TrackPlace place{request.node, request.offset, request.forward};
  // A path wins over the node and offset in the request, which are then neither used nor checked.
  if (!request.path.empty()) {
    const std::string path = net::utf16_to_utf8(request.path);
    const formats::TrackPath* found = find_path(route, path);
    if (!found) return "error: no path " + path;
    const auto start = path_start_place(route, *found, cars_length(cars), 0);
    if (!start) return "error: no track at the start of path " + found->name;
    place = {start->node, start->offset, start->forward};
  } else if (!node_place_ok(route, place.node, place.offset)) {
    return "error: no track at node " + std::to_string(place.node);
  }
  std::string error;
  const PlacedTrain placed = game.place_train(
      placed_at(make_new_train(std::move(cars), number), place.node, place.offset, place.forward), error);
  if (!placed.placed) return "error: " + name + ": " + error;
  const std::string id = std::to_string(placed.id);
  return "train " + id + " (" + with_number(number) + ", " + name + ", " +
         std::to_string(request.cars.size()) + " cars) stands there; give it to a player: assign " + id +
         " <nick>";
}

}  // namespace tarvelo::server
