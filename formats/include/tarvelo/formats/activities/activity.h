#pragma once
// Activities (.act): one immutable record of a scenario with its services, events and menus.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::formats {

struct ActivityPlayerTrain {
  std::uint32_t service_id = 0;
  std::uint32_t train_id = 0;
  std::uint32_t third = 0;
  std::string place;  // "cabin" (any case) puts the player in the cab
};

struct ActivityTrafficLimit {
  float distance = 0;
  float speed = 0;
};

enum class ActivityServiceKind : std::uint8_t { player = 0, static_train = 1, traffic = 2, other = 3 };

// The settings of a range of cars.
struct ActivityWagonGroup {
  std::int32_t first = -1;
  std::int32_t last = -1;
  std::uint8_t place_drag = 0;
  std::uint8_t disconnect = 0;  // train pipe bits 0-1, charging pipe 2-3, EP cable 4-5, close end valves 6-7
  std::uint8_t connect = 0;     // the same for connecting and opening
  std::optional<float> handbrake;  // fraction
  std::optional<bool> cold;
  std::vector<std::string> other_keywords;
};

struct ActivityEvent {
  std::uint32_t id = 0;
  std::int32_t activation_level = 1;
  bool enabled = true;
  bool permanent = false;
  std::vector<TextBlock> action;  // kept raw for the activity runtime
  std::vector<TextBlock> outcome;
};

struct ActivityBlockPoint {
  std::int32_t id = 0;
  bool enabled = true;
  std::optional<RoutePosition> location;
  std::int32_t num_passed = 0;
  std::vector<std::int32_t> point_affects;
  std::optional<std::int32_t> release_on_time;
  std::optional<std::pair<std::int32_t, std::int32_t>> release_on_reach;
  std::optional<std::pair<std::int32_t, std::int32_t>> release_on_approach;
  bool release_manual = false;
  bool suppress_errors = false;
};

struct ActivityTrain {
  std::uint32_t id = 0;
  std::string consist;
  std::optional<RoutePosition> point_start;
  std::optional<RoutePosition> point_heading;
  std::optional<std::int32_t> start_time;  // seconds after midnight
  std::optional<std::int32_t> remove_time;
  std::optional<float> max_speed;
  std::optional<float> acceleration;
  std::optional<float> deceleration;
  float efficiency = 1;
  float startup_speed = 0;
  float finish_speed = 0;
  float start_offset = 0;
  std::optional<float> distance_of_no_return;
  std::string service_type;
  std::vector<std::string> flags;
  std::optional<std::int32_t> state;
  std::vector<ActivityWagonGroup> wagon_groups;

  bool has_flag(std::string_view flag) const;
};

struct ActivityService {
  std::uint32_t id = 0;
  std::string name;
  ActivityServiceKind kind = ActivityServiceKind::other;
  std::string type;
  std::string path;
  std::string start;
  std::vector<std::string> flags;
  std::vector<ActivityTrain> trains;
  std::vector<ActivityEvent> events;
  std::vector<ActivityBlockPoint> block_points;

  const ActivityTrain* find_train(std::uint32_t id) const;
  bool has_flag(std::string_view flag) const;
};

struct ActivityMenuItem {
  std::string label;
  std::int32_t id = 0;
  bool enabled = true;
  bool visible = true;
};

struct ActivityMenu {
  std::int32_t id = 0;
  std::string name;
  std::vector<ActivityMenuItem> items;
  bool main = false;
};

struct ActivityStaticObject {
  std::string type;
  std::string shape;
  std::int32_t shape_param = 1;
  bool visible = true;
  std::string sound_type;
  std::string sound_wagon_id;
};

struct Activity {
  std::string route_id;
  std::string name;
  std::string description;
  std::string starts_in;
  std::string ends_in;
  std::int32_t start_time = 43200;  // seconds after midnight
  std::int32_t duration = 0;
  std::int32_t season = 1;   // 0 to 3
  std::int32_t weather = 0;  // 0 to 2
  std::optional<ActivityPlayerTrain> player_train;
  std::optional<RoutePosition> player_position;
  float distance_of_no_return = 5000;
  std::optional<std::vector<ActivityTrafficLimit>> traffic_limits;
  std::vector<ActivityBlockPoint> block_points;
  std::vector<ActivityService> services;
  std::vector<ActivityEvent> events;
  std::vector<ActivityMenu> menus;
  std::vector<ActivityStaticObject> static_objects;
  std::string error;  // empty when the file was read; the rest holds defaults otherwise

  const ActivityService* find_service(std::uint32_t id) const;
  const ActivityService* player_service() const;
  // The menu (not the item) whose id equals the argument.
  const ActivityMenu* find_menu_item(std::int32_t id) const;
  std::size_t event_count() const;
};

struct LoadedActivity {
  std::string name;  // file name without its last extension
  core::VirtualPath path;
  Activity activity;
};

// Reads an activity by name (from the route's RTS_ACT folder) or by content path. Nothing when
// the file cannot be located or does not exist; read and parse failures are in activity.error.
std::optional<LoadedActivity> load_activity(const core::Vfs& vfs, const core::VirtualPath& route,
                                            std::string_view activity);

// route/RTS_ACT/<name up to its last ".">, without an extension.
std::optional<core::VirtualPath> activity_path(const core::VirtualPath& route,
                                               std::string_view activity_name);

Activity parse_activity(std::string_view bytes);

// "h:m" or "h:m:s" of digits only, as seconds (saturating); nothing for anything else.
std::optional<std::int32_t> parse_clock_time(std::string_view text);

// One entry per `wagongroup` child of the block.
std::vector<ActivityWagonGroup> parse_wagon_groups(const TextBlock& block);

}  // namespace tarvelo::formats
