/*
 * Turns a consist, whether named in the content or handed in as entries, into two parallel lists:
 * cars that point at loaded wagon definitions, and net::TrainCar records. load_consist reads the
 * file and passes its entries on to build_consist_cars, which gets each wagon through the route's
 * cache. Failures come back as text in the result's error.
 */
#include <algorithm>
#include <set>

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/stock/consist_stock.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/server/route_services.h"

namespace tarvelo::server {
namespace {

// The cache holds pointers, so the returned reference stays valid while more wagons are added. A
// wagon that failed to load is kept with its error and not read again.
const formats::WagonDefinition& cached_wagon(ServerRoute& route,
                                             const formats::ConsistDefinition::Entry& entry,
                                             const std::string& key) {
  auto& slot = route.wagon_cache[key];
  if (!slot) slot = std::make_unique<formats::WagonDefinition>(formats::load_entry_stock(route.vfs, entry));
  return *slot;
}

// From the first dot on, so that "a.b.con" is no consist; empty for a leading dot.
std::string_view full_extension(std::string_view file) {
  const std::size_t dot = file.find('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view{} : file.substr(dot);
}

// An engine type above 1 gives 0, the same as a wagon with no engine at all.
std::uint16_t traction_of(const formats::WagonDefinition& wagon) {
  if (!wagon.engine) return 0;
  if (wagon.engine->type == 0) return 1;
  return wagon.engine->type == 1 ? 2 : 0;
}

}  // namespace

std::vector<std::string> list_consists(const ServerRoute& route) {
  // The set merges the two folders: a name stored in both appears once, and the result comes out
  // sorted.
  std::set<std::string> names;
  for (const char* folder : {"TRAINS/CONSISTS_RTS", "TRAINS/CONSISTS"}) {
    const auto path = core::VirtualPath::parse(folder);
    if (!path) continue;
    for (const core::VfsListEntry& e : route.vfs.list(*path)) {
      const std::string_view file = e.path.file_name();
      if (e.is_directory || core::to_lower_utf8(full_extension(file)) != ".con") continue;
      // The whole extension matched, so exactly four bytes go: "Freight.CON" gives "Freight".
      names.emplace(file.substr(0, file.size() - 4));
    }
  }
  return {names.begin(), names.end()};
}

ConsistCars load_consist(ServerRoute& route, const std::string& name, std::uint32_t train_number) {
  const formats::ConsistDefinition consist = formats::load_consist(route.vfs, name);
  if (!consist.error.empty()) {
    ConsistCars out;
    out.error = "consist " + name + ": " + consist.error;
    return out;
  }
  return build_consist_cars(route, consist.entries, consist.max_velocity, train_number);
}

// Car i of train t gets the id i | t << 18: car 2 of train 3 is 786434. Ids stay distinct only
// while the index is below 262144 and the train number below 16384.
ConsistCars build_consist_cars(ServerRoute& route,
                               const std::vector<formats::ConsistDefinition::Entry>& entries, float speed,
                               std::uint32_t train_number) {
  ConsistCars out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const formats::ConsistDefinition::Entry& entry = entries[i];
    const std::string file = entry.folder + "\\" + entry.file + (entry.engine ? ".eng" : ".wag");
    // A remote console names its own cars: none may lead out of the content.
    const core::VirtualPath path = formats::trainset_file_path(entry.folder, entry.file, entry.engine);
    if (path.above_root || path.text.empty()) {
      out.error = file + ": the name leads out of the content";
      out.cars.clear();
      out.network_cars.clear();
      return out;
    }
    // The key is in lower case, so that different spellings of one file share a definition.
    const formats::WagonDefinition& wagon = cached_wagon(route, entry, core::to_lower_utf8(file));
    if (!wagon.error.empty()) {
      out.error = file + ": " + wagon.error;
      out.cars.clear();
      return out;
    }
    const float hand_brake =
        entry.has_hand_brake_percent ? std::clamp(entry.hand_brake_percent / 100.0f, 0.0f, 1.0f) : 0.0f;
    out.cars.push_back({&wagon, static_cast<std::uint8_t>(entry.flip ? 1 : 0), hand_brake, {}});
    net::TrainCar car;
    car.traction = traction_of(wagon);
    car.reference = net::utf8_to_utf16(file);
    // The low 18 bits number the car within its train.
    car.id = static_cast<std::uint32_t>(i) | (train_number << 18);
    // Bit 0 is the flip and bit 1 a cold engine, so a flipped cold engine gives 3; cold on a plain
    // wagon is ignored.
    car.flags = (entry.flip ? 1u : 0u) | (entry.engine && entry.cold ? 2u : 0u);
    car.mass = wagon.mass;
    car.width = wagon.width;
    car.length = wagon.length;
    car.height = wagon.height;
    car.hand_brake = hand_brake;
    car.value_e = wagon.brakes.max_hand_brake_force;
    car.rest.assign(8, 0);  // an empty byte list, then a u32 0
    out.network_cars.push_back(std::move(car));
    if (out.speed <= 0 && wagon.engine && wagon.engine->max_velocity > 0)
      out.speed = wagon.engine->max_velocity;
  }
  // A given speed above 0 wins. Otherwise the first engine with a positive limit has set it:
  // limits of 0, 30 and 25 give 30.
  if (speed > 0) out.speed = speed;
  if (out.cars.empty()) out.error = "no cars";
  return out;
}

}  // namespace tarvelo::server
