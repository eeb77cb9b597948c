// One step of the DLLs: the frame request (4) with the trains and the world, and its reply.

#include <tarvelo/formats/route/route_signal_database.h>
#include <tarvelo/formats/route/track_database.h>

#include "legacy_consist_impl.h"
#include "tarvelo/trainplugin/legacy_world.h"
#include "tarvelo/trainplugin/track_item.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

// An aux sound's record goes to the host's number of that aux library; one the host lacks, none.
bool map_trigger_source(dllhost::BlockUpdate& r, const std::vector<std::vector<std::int16_t>>& maps) {
  if (r.source < 0) return true;
  if (r.unit >= maps.size()) return false;
  const auto& map = maps[r.unit];
  const auto n = static_cast<std::size_t>(r.source);
  if (n >= map.size() || map[n] < 0) return false;
  r.source = map[n];
  return true;
}

dllhost::SignalUnit describe(std::uint32_t index, const formats::SignalUnit& u) {
  return dllhost::SignalUnit{index,
                             static_cast<std::uint16_t>(u.tile_x),
                             static_cast<std::uint16_t>(u.tile_z),
                             static_cast<float>(-u.x),
                             static_cast<float>(u.y),
                             static_cast<float>(u.z),
                             utf8_to_utf16(u.name)};
}

}  // namespace

bool LegacyConsist::exchange(double step, std::span<const simulation::Train* const> trains,
                             const LegacyWorld& world) {
  Impl& c = *impl_;
  if (!c.running()) {
    if (c.host)
      c.stop();
    else
      c.outputs->received = false;
    return false;
  }
  dllhost::FrameState& f = c.frame;
  f.time_of_day = world.time_of_day;
  f.step = static_cast<float>(step);
  f.world_value = world.world_value;
  f.night = world.night ? 1 : 0;
  f.direction = 1;
  c.fill_car_states(f.cars, trains, &world);
  f.speed_limits = world.speed_limits;
  f.signals = world.signals;
  f.next_limit = world.next_limit;
  f.next_limit_distance = world.next_limit_distance;
  f.items_ahead = world.items_ahead;
  f.look_ahead = world.look_ahead;
  f.control_holder = world.control_holder;

  f.block_updates.clear();
  for (dllhost::BlockUpdate r : world.sound_triggers)
    if (map_trigger_source(r, c.aux_sound_maps)) f.block_updates.push_back(r);

  // Each item and each signal unit is described once per consist; later frames name them only.
  f.track_items.clear();
  if (const formats::TrackDatabase* tdb = world.track_database)
    for (const dllhost::ItemAhead& a : f.items_ahead)
      if (a.item < tdb->items.size() && c.sent_track_items.insert(a.item).second)
        f.track_items.push_back(make_track_item(tdb->items[a.item], world.default_limit));
  f.signal_units.clear();
  if (const std::vector<formats::SignalUnit>* units = world.signal_units)
    for (const auto& list : f.signals)
      for (const dllhost::SignalRecord& s : list) {
        const std::int32_t d = s.signal_unit;
        if (d >= 0 && static_cast<std::size_t>(d) < units->size() && c.sent_signal_units.insert(d).second)
          f.signal_units.push_back(describe(static_cast<std::uint32_t>(d), (*units)[d]));
      }

  c.values = {};
  const bool ok = c.host->request_frame(f, c.reply, c.values);
  c.take_host_text();
  if (!ok) {
    // A reply that came (a status other than 0) still carries what each unit does; a host that
    // ended or hung does not.
    if (!c.host->running()) {
      c.stop();
      return false;
    }
    c.outputs->received = false;
    return false;
  }
  // The reply's record becomes the shared one's units; the old storage is reused next frame.
  std::swap(c.outputs->units, c.reply.units);
  c.note_ran();
  c.outputs->received = true;
  c.look_ahead_request = c.values.track_item_distance;
  if (c.values.tape_changed) c.control_change = {true, c.values.tape_started != 0, c.values.tape_unit};
  return true;
}

}  // namespace tarvelo::trainplugin
