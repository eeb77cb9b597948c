#pragma once
// The members of the host's state, in the order they are declared (and destroyed in reverse).

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

struct DllSession::Impl {
  // Copies handed to the DLL call now running: (unit, kind 1 or 2 for a LOCO copy, 256 for CABIN).
  std::vector<std::pair<UnitRecord*, std::uint32_t>> write_backs;
  std::vector<std::unique_ptr<DllRecord>> dlls;  // only ever added to, so their addresses stay
  DllRecord* last_valid_dll = nullptr;           // the handle checked last, asked again most times
  std::vector<std::unique_ptr<UnitRecord>> units;
  std::vector<std::unique_ptr<TrainRecord>> trains;
  std::uint32_t train_count = 0;
  std::unordered_map<std::uint32_t, std::unique_ptr<UnitRecord>> parked_units;
  std::unordered_map<const void*, UnitRecord*> loco_handles;
  std::unordered_map<const void*, UnitRecord*> cab_handles;
  std::unordered_map<const void*, UnitRecord*> object_handles;
  // Appending never moves the earlier texts, so the pointers the DLLs got stay valid.
  std::deque<std::u16string> string_pool;
  std::u16string dll_directory;
  std::u16string pending_text;
  FrameValues frame;
  std::int32_t entered_unit = -1;
  std::vector<std::uint32_t> watched_flags;
  std::deque<NamedBlock> named_blocks;
  std::unordered_set<const void*> named_block_addresses;
  // TRACKITEM records and signal-unit objects by id, kept until the next request 2.
  std::unordered_map<std::uint32_t, std::unique_ptr<std::uint8_t[]>> track_items;
  std::unordered_map<std::uint32_t, std::unique_ptr<std::uint8_t[]>> signal_units;
  std::vector<ItemAhead> items_ahead;
  std::vector<ItemAhead> track_item_results;
  std::vector<std::u16string> trace_keys;
  CallRecord* call_record = nullptr;
  NameCache name_cache;
  bool name_check = false;
  std::uint32_t report_frames = 0;

  // Drops every handle that lies inside the unit, then the unit.
  void destroy_unit(std::unique_ptr<UnitRecord> unit);
  bool has_control(std::uint32_t unit, std::uint32_t control) const {
    return unit < units.size() && control < units[unit]->objects.switches.size();
  }
  UnitRecord* unit_at(std::int64_t index) const {
    return index >= 0 && static_cast<std::uint64_t>(index) < units.size()
               ? units[static_cast<std::size_t>(index)].get()
               : nullptr;
  }
  void set_named_blocks_from(const std::vector<NamedBlock>& blocks, bool append);
  // The named block at `index` of the list, null when there is none.
  const NamedBlock* named_block(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < named_blocks.size() ? &named_blocks[index]
                                                                               : nullptr;
  }
  void empty_name_cache() { name_cache.clear(); }
  // The unit's LOCO+28 bits that say whether it is linked to its neighbours.
  void refresh_watched_flags();
};

}  // namespace tarvelo::dllhost

namespace tarvelo::dllhost {

// A count or id-sized count that makes an object array, cut at MOST_OBJECTS with a line that
// names the car and what was cut.
std::uint32_t capped_count(DllSession& session, const UnitRecord& unit, const char* what,
                           std::uint64_t count);

inline DllRecord* DllSession::known_dll(const void* dll) const {
  return dll == impl_->last_valid_dll ? impl_->last_valid_dll : valid_dll_handle(dll);
}

inline NameHead name_head(std::int32_t kind, const void* owner, const void* dll, std::int32_t type,
                          std::int32_t extra) {
  NameHead k;
  k.kind = kind;
  k.owner = address_of(owner);
  k.dll = dll;
  k.type = type;
  k.extra = extra;
  return k;
}

[[gnu::always_inline]] inline void* DllSession::get_loco_object_by_name(const void* dll, const void* loco,
                                                                        std::int32_t type,
                                                                        const char16_t* name,
                                                                        std::int32_t extra) {
  // The handle goes as the DLL gave it; only a call that goes further checks it.
  if (void* const* kept =
          impl_->name_cache.expected_answer(1, dll, NameAsk{address_of(loco), type, name, extra}))
    return *kept;
  return loco_object_by_name_further(dll, loco, type, name, extra);
}

[[gnu::always_inline]] inline void* DllSession::get_cab_object_by_name(const void* dll, const void* cab,
                                                                       std::int32_t type,
                                                                       const char16_t* name,
                                                                       std::int32_t extra) {
  if (void* const* kept =
          impl_->name_cache.expected_answer(2, dll, NameAsk{address_of(cab), type, name, extra}))
    return *kept;
  return cab_object_by_name_further(dll, cab, type, name, extra);
}

[[gnu::always_inline]] inline void* DllSession::current_loco_object_by_name(const ByNameAsk& ask) {
  if (void* const* kept = NameCache::current_expected_answer(1, ask.dll, ask.key)) [[likely]]
    return *kept;
  return current_loco_object_by_name_further(ask);
}

[[gnu::always_inline]] inline void* DllSession::current_cab_object_by_name(const ByNameAsk& ask) {
  if (void* const* kept = NameCache::current_expected_answer(2, ask.dll, ask.key)) [[likely]]
    return *kept;
  return current_cab_object_by_name_further(ask);
}

}  // namespace tarvelo::dllhost
