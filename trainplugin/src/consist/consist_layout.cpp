// A new division of the consist's units into trains (request 8): units that stayed keep their
// host unit, units that left earlier come back from the parked ones, new ones are read afresh.

#include <cmath>
#include <unordered_map>

#include <tarvelo/simulation/trains/train.h>

#include "legacy_consist_impl.h"
#include "tarvelo/trainplugin/settings/dll_settings.h"

namespace tarvelo::trainplugin {

// Rebuilds the per-unit lists for a new grouping and tells the host where each unit comes from:
// its old index if it stayed, -2 if it was parked, -1 if its settings are read now. Units are
// matched by car id, and an id of 0 matches nothing. Old units that no new one claimed are parked
// before the lists are replaced. The request goes out after that, so a failure cannot be undone
// here and ends the consist's driving.
bool LegacyConsist::send_layout(const core::Vfs& vfs, std::vector<std::vector<UnitInfo>> groups,
                                std::span<const simulation::Train* const> trains) {
  Impl& c = *impl_;
  if (!c.running() || groups.empty()) return false;

  std::unordered_map<std::uint32_t, std::size_t> old_by_id;
  // If two units share an id, emplace keeps the first one's index.
  for (std::size_t k = 0; k < c.units.size(); ++k)
    if (c.units[k].car_id != 0) old_by_id.emplace(c.units[k].car_id, k);
  std::vector<bool> claimed(c.units.size(), false);

  std::vector<UnitInfo> units;
  // Groups of 2 and 3 units give the offsets 0, 2, 5, so group g covers the units from offsets[g]
  // up to offsets[g + 1].
  std::vector<std::uint64_t> offsets{0};
  for (auto& group : groups) {
    for (UnitInfo& u : group) units.push_back(std::move(u));
    offsets.push_back(units.size());
  }
  const std::size_t n = units.size();

  dllhost::LayoutRequest request;
  request.trains.resize(groups.size());
  // A group beyond the kinds given to set_train_kinds() gets 1 if it is the first and 3 otherwise.
  for (std::size_t g = 0; g < groups.size(); ++g)
    request.trains[g].kind =
        g < c.train_kinds.size() ? static_cast<std::uint8_t>(c.train_kinds[g]) : (g == 0 ? 1 : 3);
  SoundSetTable sounds;
  // The index is lent to the table while settings are read and comes back below, so names met in
  // earlier requests stay known.
  sounds.index = std::move(c.sound_set_index);
  sounds.base = c.sound_set_count;
  std::string messages;
  std::vector<formats::InteriorDetails> interiors(n);
  std::vector<bool> has_dll(n, false);
  std::vector<std::vector<std::int16_t>> aux_maps(n);

  // The host hands the entered unit on to the unit that takes over its host unit.
  std::uint64_t new_entered = NO_UNIT;
  // The unit index runs on across the groups and is not reset, as units is one flat list.
  for (std::size_t g = 0, i = 0; g < groups.size(); ++g)
    for (; i < offsets[g + 1]; ++i) {
      UnitDllSettings s;
      s.car_uid = units[i].car_uid;
      s.car_id = units[i].car_id;
      std::int32_t source = -1;
      const auto old = units[i].car_id != 0 ? old_by_id.find(units[i].car_id) : old_by_id.end();
      // An old unit can be claimed once; a second unit with the same id goes on to the parked ones
      // or is read afresh.
      if (old != old_by_id.end() && !claimed[old->second]) {
        const std::size_t k = old->second;
        claimed[k] = true;
        source = static_cast<std::int32_t>(k);
        interiors[i] = c.cab_interiors[k];
        has_dll[i] = c.has_dll[k];
        aux_maps[i] = c.aux_sound_maps[k];
        // The entered unit survives only in the first group; in another group, or parked, it
        // leaves NO_UNIT.
        if (k == c.entered_unit && g == 0) new_entered = i;
      } else if (auto parked =
                     units[i].car_id != 0 ? c.parked_units.find(units[i].car_id) : c.parked_units.end();
                 parked != c.parked_units.end()) {
        source = -2;
        interiors[i] = std::move(parked->second.interior);
        has_dll[i] = parked->second.has_dll;
        aux_maps[i] = std::move(parked->second.aux_sound_map);
        if (has_dll[i]) ++c.resumed_with_dll;
        c.parked_units.erase(parked);
      } else {
        c.read_settings(s, vfs, c.extract_folder, units[i], c.route_folder, sounds, messages);
        interiors[i] = std::move(s.interior);
        has_dll[i] = s.dll_found;
        aux_maps[i] = std::move(s.aux_index);
      }
      // Only the UnitSettings part goes to the host. For units that stayed or were parked it holds
      // just the two car ids set above.
      request.trains[g].units.push_back({source, std::move(static_cast<dllhost::UnitSettings&>(s))});
    }

  for (std::size_t k = 0; k < c.units.size(); ++k) {
    // Without an id a unit could not be found again, so it is dropped instead of parked.
    if (claimed[k] || c.units[k].car_id == 0) continue;
    c.parked_units[c.units[k].car_id] = ParkedUnit{std::move(c.units[k]), std::move(c.cab_interiors[k]),
                                                   c.has_dll[k], std::move(c.aux_sound_maps[k])};
  }

  request.named_blocks = std::move(sounds.sets);
  c.sound_set_count += static_cast<std::int32_t>(request.named_blocks.size());
  c.sound_set_index = std::move(sounds.index);
  c.units = std::move(units);
  c.cab_interiors = std::move(interiors);
  c.has_dll = std::move(has_dll);
  c.aux_sound_maps = std::move(aux_maps);
  c.group_offsets = std::move(offsets);

  const simulation::Train* first = trains.empty() ? nullptr : trains[0];
  // The absolute value makes a train rolling backwards count as moving as well.
  request.moving = first && !first->cars().empty() && std::abs(first->cars()[0].speed) > 0.01f;
  c.fill_car_states(request.cars, trains, nullptr);

  Outputs reply;
  dllhost::ConsistValues values;
  const bool ok = c.host->request_layout(request, reply, values);
  c.log += messages;
  c.take_host_text();
  if (!ok) {
    c.stop();
    // A non-empty text makes running() false, so later requests return early although the host may
    // still be alive.
    c.broken = "layout change failed: " + c.host->last_error();
    return false;
  }
  c.entered_unit = new_entered;
  c.outputs->units = std::move(reply.units);
  c.note_ran();
  c.outputs->received = true;
  return true;
}

}  // namespace tarvelo::trainplugin
