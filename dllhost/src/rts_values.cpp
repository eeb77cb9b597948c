// The RTS callbacks that answer values: integers, named sound values, the track items ahead, the
// sound-trigger states, and the two values a DLL sets (the code-6 value and the tape).

#include <algorithm>
#include <climits>
#include <cmath>

#include "dll_session_impl.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {

namespace {

// Truncated towards zero, saturating.
std::int32_t truncated(double v) {
  // NaN is the one value unequal to itself. It would slip past both range tests below and reach
  // the cast, whose result is undefined for anything an int cannot hold.
  if (!(v == v)) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

// Units of the unit's train before it (argument < 0), after it (> 0) or all (0).
std::int32_t count_in_train(const UnitRecord& unit, std::int32_t argument, bool with_locomotives) {
  // A unit whose train_index matched no train has a null train, and its count is 0.
  if (unit.train == nullptr) return 0;
  std::int32_t n = 0;
  for (const UnitRecord* u : unit.train->units) {
    if (!with_locomotives && u->is_locomotive()) continue;
    // The unit itself is counted only when the argument is 0. For a unit with index 5, -1 keeps
    // the indexes below 5 and 1 keeps those above 5.
    if ((argument < 0 && u->unit_index >= unit.unit_index) ||
        (argument > 0 && u->unit_index <= unit.unit_index))
      continue;
    ++n;
  }
  return n;
}

}  // namespace

// Codes 1 and 3 come from the frame values and need no unit. The others answer 0 for a handle that
// leads to no unit, except code 7, which can still answer 1.
std::int32_t DllSession::get_integer(const void* loco, std::int32_t code, std::int32_t argument) {
  const UnitRecord* unit = unit_of_loco(loco);
  const FrameValues& f = impl_->frame;
  switch (code) {
    case 1:
      return truncated(f.time_of_day);
    case 2:
      return unit ? count_in_train(*unit, argument, false) : 0;
    case 3:
      return f.night_flag ? 1 : 0;
    case 4:
      return unit ? count_in_train(*unit, argument, true) : 0;
    case 6:
      if (!unit) return 0;
      // The answer is 1 when the unit's orientation agrees with the frame's direction flag. A
      // reversed unit gives 1 for flag 1 and -1 for flag 0.
      return (unit->reversed() ? 1 : 0) == f.direction_flag ? 1 : -1;
    case 7:
      // A negative tape_unit means that no unit holds the tape. Otherwise the holder gets 3 and
      // any other caller gets 1.
      if (f.tape_unit < 0) return 0;
      return unit && unit->unit_index == static_cast<std::uint32_t>(f.tape_unit) ? 3 : 1;
    default:
      trace_once(u"integer" + decimal(static_cast<std::uint32_t>(code)),
                 u"RTSGetInteger code " + decimal(static_cast<std::uint32_t>(code)) + u": 0 (not answered)");
      return 0;
  }
}

std::int32_t DllSession::get_named_integer(const void* block, std::int32_t type, const char16_t* name) {
  if (type != 5 || name == nullptr) return 0;
  const std::u16string asked(name);
  std::int32_t answer = 0;
  // The block address is supplied by the caller, so it is looked up among the known blocks before
  // it is cast and read. An unknown block leaves the answer at 0, the same as a name that is not
  // found.
  if (knows_named_block(block)) {
    const auto& b = *static_cast<const NamedBlock*>(block);
    // Names and numbers are parallel lists. The shorter length keeps the index valid in both.
    const std::size_t n = std::min(b.trigger_names.size(), b.trigger_numbers.size());
    for (std::size_t i = 0; i < n; ++i)
      if (equal_ignoring_case(b.trigger_names[i], asked)) {
        // The first match wins when a name occurs twice.
        answer = b.trigger_numbers[i];
        break;
      }
  }
  trace_once(u"named", u"RTSGetNamedInteger \"" + asked + u"\" = " + signed_decimal(answer) +
                           (block == nullptr ? u" (no script)" : u""));
  return answer;
}

std::int32_t DllSession::get_track_items(const void* loco, std::int32_t mask, float distance, void** result,
                                         std::int32_t* count) {
  // Both outputs are touched before anything changes: a bad pointer faults with the state intact.
  *static_cast<volatile std::int32_t*>(count) = 0;
  // The volatile access keeps the compiler from dropping the write of a value back onto itself.
  auto* const out = static_cast<void* volatile*>(result);
  *out = *out;
  Impl& s = *impl_;
  const UnitRecord* unit = unit_of_loco(loco);
  // Only units of train 0 get items; for the others the result is null with a count of 0.
  if (unit == nullptr || unit->train_index != 0) {
    *result = nullptr;
    return 0;
  }
  // Written as a negation so that NaN gets the default distance too, along with zero and negative
  // values.
  if (!(distance > 0)) distance = 5000.0f;
  // The frame keeps the largest distance asked for: 1000 followed by 3000 leaves 3000, and a later
  // 500 changes nothing.
  s.frame.track_item_distance = std::max(s.frame.track_item_distance, distance);
  trace_once(u"items" + decimal(static_cast<std::uint32_t>(mask)),
             u"RTSGetTrackItems code " + decimal(static_cast<std::uint32_t>(mask)) + u" distance " +
                 signed_decimal(truncated(distance)) + u", " +
                 decimal(static_cast<std::uint32_t>(s.items_ahead.size())) + u" items in the list");
  const bool backwards = unit->reversed();
  // For a reversed unit the kinds 1 and 2 trade places. The mask changes only when exactly one of
  // the two bits is set: 1 becomes 2 and 5 becomes 6, while 3 already asks for both.
  if (backwards && ((mask & 1) != 0) != ((mask & 2) != 0)) mask ^= 3;
  // The caller receives a pointer into this list, so the items of one call last only until the
  // next call refills it.
  s.track_item_results.clear();
  for (const ItemAhead& e : s.items_ahead) {
    const auto* record = pointer_from<const std::uint8_t>(e.item);
    // Kind 4 is exempt from the distance limit. Items with a null record, or with 1 in the
    // record's first word, are left out.
    if ((e.kind & mask) == 0 || !(e.kind == 4 || e.distance <= distance) || record == nullptr ||
        get_u32(record, 0) == 1)
      continue;
    // The changes for a reversed unit are made on a copy, since items_ahead also serves later
    // calls from units facing the other way.
    ItemAhead copy = e;
    if (backwards) {
      if (copy.kind == 1 || copy.kind == 2) copy.kind = static_cast<std::uint16_t>(3 - copy.kind);
      if (copy.kind != 4) copy.value = -copy.value;
    }
    s.track_item_results.push_back(copy);
  }
  // Here *count still holds the 0 written at the start and *result keeps the caller's old value,
  // so the count has to be looked at first.
  if (s.track_item_results.empty()) return 0;
  *result = s.track_item_results.data();
  *count = static_cast<std::int32_t>(s.track_item_results.size());
  return *count;
}

std::int32_t DllSession::is_sms_trigger_on(const void* sms, std::uint32_t trigger) {
  const auto number = static_cast<std::uint16_t>(trigger);
  trace_once(u"trigger_on", u"RTSIsSMSTriggerOn " + decimal(number));
  if (sms == nullptr) return -3;
  const auto* object = static_cast<const std::uint8_t*>(sms);
  const void* block = pointer_from<const void>(get_u32(object, 0));
  if (!knows_named_block(block)) return -3;
  const auto& groups = static_cast<const NamedBlock*>(block)->trigger_groups;
  if (groups.empty()) return -3;
  const auto* states = pointer_from<const std::uint8_t>(get_u32(object, 328));
  if (states == nullptr) return -2;
  // The index of the first group that contains the number is also the index of its bit in the
  // state words.
  std::size_t i = 0;
  while (i < groups.size() && std::find(groups[i].begin(), groups[i].end(), number) == groups[i].end()) ++i;
  if (i == groups.size()) return -4;
  // The state words hold 128 bits, four words of 32, for each of the two sets read below.
  if (i >= 128) return -1;
  const auto bit = static_cast<std::uint32_t>(1u << (i % 32));
  // Words 4 to 7 decide whether the group has an answer at all, and words 0 to 3 hold that answer.
  // Group 37 uses bit 5 of word 5, then bit 5 of word 1.
  if ((get_u32(states, 4 * (4 + i / 32)) & bit) == 0) return -1;
  return (get_u32(states, 4 * (i / 32)) & bit) ? 1 : 0;
}

std::int32_t DllSession::set_integer(const void* loco, std::int32_t code, std::int32_t value) {
  const UnitRecord* unit = unit_of_loco(loco);
  FrameValues& f = impl_->frame;
  if (code == 6) {
    if (!unit) return 0;
    // The negation is done unsigned because negating INT32_MIN as a signed number would overflow;
    // here it wraps to itself.
    const std::int32_t v =
        unit->reversed() ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
    // The value is stored only for a train of exactly one unit. 1 means the call was understood
    // but nothing was stored, 2 that it was.
    if (v == 0 || unit->train == nullptr || unit->train->units.size() != 1) return 1;
    f.code6_value = v;
    return 2;
  }
  if (code != 7 || !unit) return 0;
  const auto k = static_cast<std::int32_t>(unit->unit_index);
  const std::int32_t c = f.tape_unit;
  if (value == 0) {
    // Only the unit that holds the tape can give it up.
    if (c != k) return 0;
    f.tape_unit = -1;
    f.tape_changed = 1;
    mark_tape_unit();
    return 1;
  }
  // The holder needs bit 4 to start again, and another unit needs bit 2 to take over. If unit 3
  // holds the tape, unit 5 gets 0 with value 1 but takes it with value 2. A free tape passes both
  // tests.
  if (c >= 0 && c == k && (value & 0x4) == 0) return 2;
  if (c >= 0 && c != k && (value & 0x2) == 0) return 0;
  f.tape_unit = k;
  f.tape_changed = f.tape_started = 1;
  mark_tape_unit();
  return 1;
}

}  // namespace tarvelo::dllhost
