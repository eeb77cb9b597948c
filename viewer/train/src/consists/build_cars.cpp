// A Unit's cars and simulation train from consist entries.
#include <algorithm>
#include <set>

#include "core/train_model.h"
#include "smoke/exhaust_textures.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/consist_stock.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/units/car_ids.h"

namespace tarvelo::viewer {
namespace {

// The first of the car's folder, TRAINS/OBJECTS and GLOBAL/SHAPES that holds the shape; empty
// when none does.
core::VirtualPath freight_shape_path(const core::Vfs& vfs, const std::string& folder,
                                     const std::string& shape) {
  // An empty name would leave only the folders themselves to look up, so it gives the empty path
  // at once.
  if (shape.empty()) return {};
  for (const std::string& candidate :
       {"TRAINS/TRAINSET/" + folder + "/" + shape, "TRAINS/OBJECTS/" + shape, "GLOBAL/SHAPES/" + shape}) {
    const auto path = core::VirtualPath::parse(candidate);
    if (path && vfs.exists(*path)) return *path;
  }
  return {};
}

// Saved ids by position, with 0 where a fresh id is due: a repeat within the train would give
// two cars one id. The counter is raised past every saved id, so no fresh id meets one later.
std::vector<std::uint32_t> usable_saved_ids(const std::vector<std::uint32_t>& saved, std::size_t count) {
  // Positions past the end of a shorter saved list keep 0, and saved ids past `count` are not
  // read. Saved 7, 7, 0 for four cars gives 7, 0, 0, 0: the first 7 stays and the other three cars
  // get fresh ids.
  std::vector<std::uint32_t> ids(count, 0);
  std::set<std::uint32_t> used;
  for (std::size_t i = 0; i < count && i < saved.size(); ++i) {
    if (saved[i] == 0) continue;
    keep_car_ids_above(saved[i]);
    if (used.insert(saved[i]).second) ids[i] = saved[i];
  }
  return ids;
}

}  // namespace

// Cars and specs gather in local lists and `unit` is written only after every entry has loaded, so
// a failure leaves it as it was. The train built here has no place, role or number yet; callers
// such as add_consist and load_startup_consist see to those.
std::string TrainModel::build_cars(const std::string& name,
                                   const std::vector<formats::ConsistDefinition::Entry>& entries, Unit& unit,
                                   WagonStore& store, const std::vector<std::uint32_t>& saved_ids) {
  if (!route.vfs()) return "no content";
  // The store may already hold other trains' definitions. With 3 in it on entry, a failure cuts it
  // back to those 3.
  const std::size_t store_mark = store.size();
  const std::vector<std::uint32_t> ids = usable_saved_ids(saved_ids, entries.size());
  std::vector<Car> cars;
  std::vector<simulation::Train::CarSpec> specs;
  bool no_carriage = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const formats::ConsistDefinition::Entry& entry = entries[i];
    // Each entry has a definition of its own, so the freight mass added below stays with this car
    // even when two entries name the same wagon.
    auto definition =
        std::make_unique<formats::WagonDefinition>(formats::load_entry_stock(*route.vfs(), entry));
    if (!definition->error.empty()) {
      // Nothing of the failed train stays behind, its definitions neither.
      store.erase(store.begin() + static_cast<std::ptrdiff_t>(store_mark), store.end());
      return formats::entry_name_as_written(entry) + ": " + definition->error;
    }
    // One carriage makes the train a passenger one; engines alone count as freight.
    if (definition->type == formats::WagonType::carriage) no_carriage = false;
    // A negative load counts as 0: loads of 12 and -3 add 12. The mass must be complete before the
    // simulation train is built from the spec that points here.
    for (const formats::FreightAnimation& load : entry.freight_animations)
      definition->mass += std::max(0.0f, load.mass);

    Car car;
    car.definition = definition.get();
    car.id = ids[i] != 0 ? ids[i] : next_car_id();
    car.uid = static_cast<std::uint32_t>(entry.uid);
    car.folder = entry.folder;
    car.file = entry.file;
    car.file_as_written = entry.file_as_written.empty() ? entry.file : entry.file_as_written;
    car.engine = entry.engine;
    car.flipped = entry.flip;
    car.cold = entry.cold;
    car.freight_loads = entry.freight_animations;
    // One path is added per load, empty where no file was found, so freight_shapes and
    // freight_loads share their indices.
    for (const formats::FreightAnimation& load : entry.freight_animations)
      car.freight_shapes.push_back(freight_shape_path(*route.vfs(), entry.folder, load.shape));
    if (auto shape = core::VirtualPath::parse("TRAINS/TRAINSET/" + entry.folder + "/" + definition->shape))
      car.shape_path = *shape;
    make_exhaust_textures(car);

    simulation::Train::CarSpec spec;
    spec.wagon = definition.get();
    spec.flipped = entry.flip ? 1 : 0;
    // Percent becomes a share from 0 to 1: 50 gives 0.5 and 150 is held at 1. Without the entry's
    // flag the percent is ignored and the brake is off.
    spec.hand_brake =
        entry.has_hand_brake_percent ? std::clamp(entry.hand_brake_percent / 100.0f, 0.0f, 1.0f) : 0.0f;
    spec.shoe_kind = {static_cast<std::uint8_t>(entry.brake_shoes[0]),
                      static_cast<std::uint8_t>(entry.brake_shoes[1])};
    specs.push_back(spec);
    // The store owns the definition from here and the local pointer is null, so every read of it
    // comes before. The object itself does not move, which keeps the pointers in the car and the
    // spec good as the store grows.
    store.push_back(std::move(definition));
    cars.push_back(std::move(car));
  }

  unit.name = name;
  unit.freight = no_carriage;
  unit.cars = std::move(cars);
  simulation::TrainSettings simulated;
  simulated.coupler_substeps = 1;
  simulated.coupler_break_events = true;
  simulated.derailment = true;
  simulated.realistic_air = 0;
  simulated.body_motion = 1;
  simulated.track_roughness = 1.0f;
  simulated.distributor_stability = settings.distributor_stability();
  unit.train = std::make_unique<simulation::Train>(std::move(specs), simulated);
  // Every entry has made exactly one car, so the entry's index is the car's index in the train.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].place_drag != 0) unit.train->set_car_flags(i, 3, entries[i].place_drag, true);
  // Held to at least 1 before the cast, as a negative setting would turn into a huge unsigned
  // count.
  unit.train->set_coupler_substeps(static_cast<std::uint32_t>(std::max(1, settings.coupler_substeps())));
  if (settings.realistic_air()) unit.train->set_realistic_air(1);
  return {};
}

}  // namespace tarvelo::viewer
