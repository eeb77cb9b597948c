// Requests 2, 3 and 8: loading a consist's DLLs, entering a unit and following a change of layout.

#include <algorithm>
#include <cstring>

#include "dll_calls.h"
#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/object_fields.h"
#include "tarvelo/dllhost/host/rts_dll_loader.h"

namespace tarvelo::dllhost {

namespace {

void register_address(std::unordered_map<const void*, UnitRecord*>& map, const void* address,
                      UnitRecord* unit) {
  // Registering an address again replaces its earlier unit, so index_units can run repeatedly over
  // the same maps.
  map[address] = unit;
}

std::unique_ptr<UnitRecord> new_unit(const UnitSettings& settings) {
  auto unit = std::make_unique<UnitRecord>();
  unit->settings = settings;
  return unit;
}

}  // namespace

// Rebuilds the trains' unit lists and the handle maps from s.units. The callers must first have
// set each unit's position and the trains' first_unit, because the slots below are computed from
// them.
void DllSession::index_units() {
  Impl& s = *impl_;
  s.empty_name_cache();
  // The loop below appends, so without this a second run would list units twice.
  for (std::uint32_t t = 0; t < s.train_count && t < s.trains.size(); ++t) s.trains[t]->units.clear();
  for (const auto& owned : s.units) {
    UnitRecord* unit = owned.get();
    TrainRecord* train = unit->train_index < s.trains.size() ? s.trains[unit->train_index].get() : nullptr;
    unit->train = train;
    if (train) train->units.push_back(unit);
    register_address(s.loco_handles, unit->loco, unit);
    register_address(s.loco_handles, unit->engine, unit);
    // The addresses of a unit's layout copies lead to the same unit as its own objects do.
    for (LayoutCopy& copy : unit->copies) {
      register_address(s.loco_handles, copy.loco, unit);
      register_address(s.cab_handles, copy.cabin, unit);
    }
    if (unit->has_cab()) register_address(s.cab_handles, unit->cabin, unit);
  }
  // The trains' lists are complete: a locomotive learns where its own entry lies.
  for (const auto& owned : s.units) {
    UnitRecord* unit = owned.get();
    if (!unit->is_locomotive() || unit->train == nullptr) continue;
    // The units of a train lie side by side in s.units, so the difference is the place in the
    // train's list: index 6 in a train starting at 4 is slot 2. An index below first_unit wraps to
    // a huge number and fails the next test.
    const std::uint32_t slot = unit->unit_index - unit->train->first_unit;
    if (slot >= unit->train->units.size()) continue;
    // This is the address of a vector element, not of the unit. It could only be taken once the
    // list stopped growing, and it has to be written again whenever the list is rebuilt.
    const auto entry =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&unit->train->units[slot]));
    unit->set_loco_u32(LOCO_FIRST_LINK, entry);
    unit->set_loco_u32(LOCO_LAST_LINK, entry);
  }
}

// Starts from nothing: the units of the earlier consist, parked ones included, are dropped, and
// the new ones are put together without binding them to their DLLs. bind_unit does that on first
// use.
bool DllSession::load(const LoadRequest& request, std::vector<LoadedDll>& reply) {
  Impl& s = *impl_;
  s.empty_name_cache();
  s.write_backs.clear();
  s.units.clear();
  s.parked_units.clear();
  s.watched_flags.clear();
  // These maps hold plain pointers to units, so they must not outlive the units cleared above.
  s.loco_handles.clear();
  s.cab_handles.clear();
  s.object_handles.clear();
  s.string_pool.clear();
  s.entered_unit = -1;
  // The record of train 0 is kept from one load to the next and only reset, as is the rest of the
  // list, which never shrinks here.
  if (s.trains.empty()) s.trains.push_back(std::make_unique<TrainRecord>());
  s.train_count = 1;
  TrainRecord& first = *s.trains[0];
  std::memset(first.area, 0, sizeof first.area);
  first.set_kind(request.train_kind);
  first.first_unit = 0;
  first.unit_count = static_cast<std::uint32_t>(request.units.size());
  s.dll_directory = request.dll_folder;
  // An empty folder leaves the one of an earlier request in force.
  set_dll_directory(request.dll_folder);
  s.track_items.clear();
  s.signal_units.clear();
  s.items_ahead.clear();
  s.track_item_results.clear();
  s.set_named_blocks_from(request.named_blocks, false);
  for (std::size_t i = 0; i < request.units.size(); ++i) {
    auto unit = new_unit(request.units[i]);
    // The index is set before the objects are built, as in set_layout.
    unit->unit_index = static_cast<std::uint32_t>(i);
    build_unit_objects(*unit);
    s.units.push_back(std::move(unit));
  }
  index_units();
  for (const auto& unit : s.units) {
    // The DLLs are handed over in consist order, with a unit's own DLL ahead of its aux libraries.
    add_loaded_dll_entry(reply, *this, unit->settings.dll_path);
    for (const AuxLibrary& aux : unit->settings.aux_libraries)
      add_loaded_dll_entry(reply, *this, aux.module_path);
  }
  return true;
}

bool DllSession::enter(const EnterRequest& request, OutputsRecord& outputs) {
  Impl& s = *impl_;
  // The request is refused before any state changes, and the outputs are left untouched.
  if (request.unit >= s.units.size() || !s.units[request.unit]->is_locomotive()) {
    append_text(u"enter: car " + decimal(request.unit) + u" is not a locomotive");
    return false;
  }
  s.frame.enter_flag = request.flag ? 1 : 0;
  s.frame.enter_value = request.value;
  apply_car_states(request.cars);
  // The mark is taken off all units first, so that only the one entered below carries it.
  for (const auto& unit : s.units) {
    unit->set_loco_u32(LOCO_FLAGS, unit->loco_u32(LOCO_FLAGS) & ~FLAG_ENTERED);
    if (unit->is_locomotive()) unit->set_loco_u32(LOCO_STATE, unit->loco_u32(LOCO_STATE) & ~FLAG_ENTERED);
  }
  s.entered_unit = static_cast<std::int32_t>(request.unit);
  UnitRecord& entered = *s.units[request.unit];
  entered.set_loco_u32(LOCO_FLAGS, entered.loco_u32(LOCO_FLAGS) | FLAG_ENTERED);
  entered.set_loco_u32(LOCO_STATE, entered.loco_u32(LOCO_STATE) | 0x10 | 0x40);
  // Every exit from here on goes through this, so the outputs are read even when the result is
  // false.
  const auto fill = [&](bool result) {
    read_outputs(outputs);
    read_brake_values(outputs);
    return result;
  };
  // With either of these state bits already set, the binding, the init and the change of
  // locomotive are skipped.
  if (entered.loco_u32(LOCO_STATE) & 0x88) return fill(true);
  // bind_unit returns false both for a unit without a DLL and for a DLL that cannot be used. Only
  // the first counts as success.
  if (!bind_unit(entered)) return fill(entered.settings.dll_path.empty());
  if (!init_unit(entered, init_state(*this, entered, true))) return fill(false);
  // The value at 64 is put 0.2 below the one at 100 but never under zero: 0.5 gives 0.3 and 0.1
  // gives 0. It is read after init_unit, so it follows what the field holds by then.
  put_f32(entered.loco, 64, std::max(0.0f, get_f32(entered.loco, 100) - 0.2f));
  const UnitRecord* master = nullptr;
  // Looks for another locomotive that has this one in its worked_with list. There is no early
  // exit, so the last match wins, and master stays null when there is none.
  for (const auto& other : s.units) {
    if (other.get() == &entered || !other->is_locomotive()) continue;
    if ((other->loco_u32(LOCO_STATE) & 0x11) == 0) continue;
    const auto& list = other->objects.worked_with;
    // The count is read from the object's memory, so it is capped at the real length of the list.
    const auto end = list.begin() + std::min<std::size_t>(other->loco_u32(LOCO_WORKED_COUNT), list.size());
    if (std::find(list.begin(), end, address_of(entered.loco)) != end) master = other.get();
  }
  call_main_change_loco(entered, master);
  work_with_pass(entered, 1);
  return fill(true);
}

bool DllSession::set_layout(const LayoutRequest& request, OutputsRecord& outputs) {
  Impl& s = *impl_;
  s.empty_name_cache();
  s.set_named_blocks_from(request.named_blocks, true);
  // The entered unit is remembered by address because its index may change. Units are owned
  // through unique_ptr, so moving them between lists leaves the address as it is.
  const UnitRecord* entered = s.entered_unit >= 0 && static_cast<std::size_t>(s.entered_unit) < s.units.size()
                                  ? s.units[s.entered_unit].get()
                                  : nullptr;
  std::vector<std::unique_ptr<UnitRecord>> previous = std::move(s.units);
  s.units.clear();
  while (s.trains.size() < request.trains.size()) s.trains.push_back(std::make_unique<TrainRecord>());
  // The train list only grows; this count tells how many of its records are in use.
  s.train_count = static_cast<std::uint32_t>(request.trains.size());
  for (std::size_t t = 0; t < request.trains.size(); ++t) {
    const TrainLayout& layout = request.trains[t];
    TrainRecord& train = *s.trains[t];
    train.set_kind(layout.kind);
    train.first_unit = static_cast<std::uint32_t>(s.units.size());
    train.unit_count = static_cast<std::uint32_t>(layout.units.size());
    for (const LayoutUnit& entry : layout.units) {
      std::unique_ptr<UnitRecord> unit;
      // A source of 0 or more is an index into the old list, and -2 asks for a parked car by its
      // id. Whatever finds no unit gets a new one.
      if (entry.source >= 0 && static_cast<std::size_t>(entry.source) < previous.size()) {
        // Taking a unit leaves null behind, so a second entry naming the same source gets a new
        // unit.
        unit = std::move(previous[entry.source]);
      } else if (entry.source == -2 && entry.settings.car_id != 0) {
        if (auto parked = s.parked_units.find(entry.settings.car_id); parked != s.parked_units.end()) {
          unit = std::move(parked->second);
          s.parked_units.erase(parked);
        }
      }
      const bool fresh = !unit;
      if (fresh) unit = new_unit(entry.settings);
      // Indexes run on across trains: with trains of 3 and 2 units the second starts at 3.
      unit->unit_index = static_cast<std::uint32_t>(s.units.size());
      unit->train_index = static_cast<std::uint32_t>(t);
      if (fresh) build_unit_objects(*unit);
      s.units.push_back(std::move(unit));
    }
  }
  // What is still here has no place in the new layout. It is parked under its id, so that it can
  // come back with its state, or destroyed if it has none.
  for (auto& unit : previous) {
    if (!unit) continue;
    unit->set_loco_u32(LOCO_FLAGS, unit->loco_u32(LOCO_FLAGS) & ~FLAG_ENTERED);
    if (const std::uint32_t id = unit->park_id(); id != 0) {
      // A unit already parked under this id makes way for the newer one.
      if (auto it = s.parked_units.find(id); it != s.parked_units.end())
        s.destroy_unit(std::move(it->second));
      s.parked_units[id] = std::move(unit);
    } else {
      s.destroy_unit(std::move(unit));
    }
  }
  s.entered_unit = -1;
  // A unit that left the layout is not found, which leaves -1. New units were made before old ones
  // were destroyed, so none of them can have taken over the old address.
  for (std::size_t i = 0; i < s.units.size(); ++i)
    if (s.units[i].get() == entered) s.entered_unit = static_cast<std::int32_t>(i);
  index_units();
  apply_car_states(request.cars);
  s.frame.enter_flag = request.moving ? 1 : 0;
  s.refresh_watched_flags();
  check_lost_masters();
  read_outputs(outputs);
  return true;
}

}  // namespace tarvelo::dllhost
