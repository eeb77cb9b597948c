/*
 * Reads a .con into wagons, units and train specs that share one index per car, and builds trains
 * from groups of those indices. Loading comes first, then make_trains, then the DLL set-up, and
 * attach_controllers last, as it needs the results of both.
 */
#include "probe_consist.h"

#include <tarvelo/formats/stock/consist.h>
#include <tarvelo/formats/stock/consist_stock.h>
#include <tarvelo/simulation/trains/locomotive_controller.h>

namespace tarvelo::tools::dll_probe {

std::vector<const simulation::Train*> ProbeConsist::train_list() const {
  std::vector<const simulation::Train*> list;
  for (const auto& train : trains) list.push_back(train.get());
  return list;
}

std::unique_ptr<ProbeConsist> load_probe_consist(const core::Vfs& vfs, std::string_view name,
                                                 std::string& error) {
  const formats::ConsistDefinition definition = formats::load_consist(vfs, name);
  if (!definition.error.empty()) {
    error = "consist " + std::string(name) + ": " + definition.error;
    return nullptr;
  }
  if (definition.entries.empty()) {
    error = "consist " + std::string(name) + ": no cars";
    return nullptr;
  }
  auto consist = std::make_unique<ProbeConsist>();
  for (const auto& entry : definition.entries) {
    // The unit and the spec keep the wagon's address. A deque leaves earlier elements in place
    // when it grows at the end; a vector could move them and leave those pointers dangling.
    formats::WagonDefinition& wagon = consist->wagons.emplace_back(formats::load_entry_stock(vfs, entry));
    if (!wagon.error.empty()) {
      error = "car " + formats::entry_name_as_written(entry) + ": " + wagon.error;
      return nullptr;
    }
    trainplugin::LegacyConsist::UnitInfo unit;
    unit.wagon = &wagon;
    unit.file = formats::trainset_file_path(entry.folder, entry.file, entry.engine);
    unit.car_uid = static_cast<std::uint32_t>(entry.uid);
    // Taken before the push, so the first car gets id 1.
    unit.car_id = static_cast<std::uint32_t>(consist->cars.size() + 1);
    consist->cars.push_back(std::move(unit));
    consist->specs.push_back({&wagon, static_cast<std::uint8_t>(entry.flip ? 1 : 0), 0, {}});
  }
  return consist;
}

bool make_trains(ProbeConsist& consist, const simulation::TrackNetwork& network,
                 std::vector<std::vector<std::size_t>> groups, std::string& error) {
  // The new trains are built aside, so the old ones are still whole if placing fails. The caller
  // must give at least one group, and indices within consist.specs.
  std::vector<std::unique_ptr<simulation::Train>> trains;
  for (const auto& group : groups) {
    std::vector<simulation::Train::CarSpec> specs;
    for (std::size_t car : group) specs.push_back(consist.specs[car]);
    trains.push_back(std::make_unique<simulation::Train>(std::move(specs), simulation::TrainSettings{}));
  }
  // The old trains give the track up for the new first one.
  for (const auto& old : consist.trains) old->release_track();
  if (!trains[0]->put_on_track(&network, consist.node, consist.offset, consist.forward, &error)) {
    // The old trains take their track back, which undoes the release above and leaves the consist
    // as it was.
    for (const auto& old : consist.trains) old->occupy_track();
    return false;
  }
  consist.trains = std::move(trains);
  consist.groups = std::move(groups);
  return true;
}

void attach_controllers(ProbeConsist& consist) {
  if (!consist.dlls || consist.trains.empty()) return;
  simulation::Train& first = *consist.trains[0];
  // The index j is the place in the first group, which is also the place in the first train, as
  // make_trains keeps the group's order.
  for (std::size_t j = 0; j < first.cars().size(); ++j)
    if (consist.dlls->group_flag(0, j)) first.set_controller(j, consist.dlls->make_first_group_controller(j));
}

}  // namespace tarvelo::tools::dll_probe
