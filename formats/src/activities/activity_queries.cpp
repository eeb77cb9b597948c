/*
 * Answers lookups on an activity by scanning its vectors from the front, so the first match wins
 * when an id repeats. Found items come back as pointers into those vectors, or null, and stay
 * valid only until the vector reallocates or is destroyed.
 */
#include "tarvelo/formats/activities/activity.h"

namespace tarvelo::formats {
namespace {

bool flags_have(const std::vector<std::string>& flags, std::string_view flag) {
  // Both sides are lowered, so flags match regardless of case.
  std::string wanted = lower_copy(flag);
  for (const std::string& f : flags)
    if (lower_copy(f) == wanted) return true;
  return false;
}

}  // namespace

bool ActivityTrain::has_flag(std::string_view flag) const { return flags_have(flags, flag); }

bool ActivityService::has_flag(std::string_view flag) const { return flags_have(flags, flag); }

const ActivityTrain* ActivityService::find_train(std::uint32_t wanted) const {
  for (const ActivityTrain& t : trains)
    if (t.id == wanted) return &t;
  return nullptr;
}

const ActivityService* Activity::find_service(std::uint32_t wanted) const {
  for (const ActivityService& s : services)
    if (s.id == wanted) return &s;
  return nullptr;
}

const ActivityService* Activity::player_service() const {
  // A set player_train decides alone: if its service_id matches nothing, the result is null and
  // the scan below is not tried.
  if (player_train) return find_service(player_train->service_id);
  const ActivityService* first_player = nullptr;
  for (const ActivityService& s : services) {
    if (s.kind != ActivityServiceKind::player) continue;
    // A player service whose first train has a start time beats an earlier one without.
    if (!s.trains.empty() && s.trains.front().start_time) return &s;
    if (!first_player) first_player = &s;
  }
  return first_player;
}

const ActivityMenu* Activity::find_menu_item(std::int32_t wanted) const {
  for (const ActivityMenu& m : menus)
    if (m.id == wanted) return &m;
  return nullptr;
}

std::size_t Activity::event_count() const {
  std::size_t n = events.size();
  for (const ActivityService& s : services) n += s.events.size();
  return n;
}

}  // namespace tarvelo::formats
