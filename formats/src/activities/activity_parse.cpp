/*
 * Converts the bytes of an activity file into an Activity by walking a TextBlock tree.
 * parse_activity decodes the text, builds the tree and requires a header at the top level; a
 * failure up to that point returns early with the error set, while later missing or malformed
 * blocks just leave defaults, zeros or shorter lists. Services hold trains and trains hold wagon
 * groups, each read by its own function from its own block. Keywords are compared in lower case
 * because parse_text_blocks lower-cases block names, so a new keyword must be spelled that way
 * here.
 */
#include "tarvelo/formats/activities/activity.h"

#include "activity_values.h"
#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvelo::formats {
namespace {

using namespace activity_values;

constexpr float min_distance_of_no_return = 250.0f;
constexpr std::size_t max_traffic_limits = 10;

float num_f(const TextBlock& block, std::size_t index) { return narrow_to_float(block.number(index, 0)); }

// Nothing means the keyword is absent or has no values. A value that is present but not a number
// gives 0 and so still replaces a default: "trainefficiency ( fast )" reads as 0 and is then
// clamped to 0.03.
std::optional<float> num_if_values(const TextBlock& parent, std::string_view key) {
  const TextBlock* block = parent.find_child(key);
  if (!has_values(block)) return std::nullopt;
  return num_f(*block, 0);
}

// Returns copies, because the tree they come from is local to parse_activity and the events
// outlive it.
std::vector<TextBlock> children_of(const TextBlock* block) {
  if (!block) return {};
  return block->children;
}

ActivityEvent parse_event(const TextBlock& b) {
  ActivityEvent e;
  e.id = uint_value(b.find_child("id"));
  e.activation_level = int_value(b, "activationlevel", 1);
  e.enabled = int_value(b, "enabled", 1) != 0;
  // The keyword alone is enough: "permanent ( )" sets the flag, and only a first value written
  // exactly "0" clears it. Without the keyword the field keeps its default.
  if (const TextBlock* p = b.find_child("permanent"))
    e.permanent = p->values.empty() || p->values.front() != "0";
  e.action = children_of(b.find_child("action"));
  e.outcome = children_of(b.find_child("outcome"));
  return e;
}

std::vector<ActivityEvent> parse_events(const TextBlock* list) {
  std::vector<ActivityEvent> out;
  if (!list) return out;
  for (const TextBlock& c : list->children)
    if (c.name == "serviceevent" || c.name == "event") out.push_back(parse_event(c));
  return out;
}

// Needs two values to give a pair; a value that is not a number becomes 0 and does not void the
// pair.
std::optional<std::pair<std::int32_t, std::int32_t>> int_pair(const TextBlock* b) {
  if (!b || b->values.size() < 2) return std::nullopt;
  return std::make_pair(saturate_to_i32(b->number(0, 0)), saturate_to_i32(b->number(1, 0)));
}

ActivityBlockPoint parse_block_point(const TextBlock& b) {
  ActivityBlockPoint p;
  p.id = int_value(b, "id", 0);
  p.enabled = int_value(b, "enabled", 1) != 0;
  p.location = place(b.find_child("location"));
  p.num_passed = int_value(b, "numpassed", 0);
  if (const TextBlock* affects = b.find_child("pointaffects"); has_values(affects)) {
    // The first value is a count and the rest are the entries. Both the count and the values
    // really present bound the loop: "3 7 8" gives 7 and 8, "1 7 8" gives 7. Testing n > 0 first
    // matters, as a negative count cast to size_t would become huge and let every value in.
    std::int32_t n = c_strtol32(affects->values.front());
    for (std::size_t i = 1; n > 0 && i <= static_cast<std::size_t>(n) && i < affects->values.size(); ++i)
      p.point_affects.push_back(saturate_to_i32(affects->number(i, 0)));
  }
  p.release_on_time = clock(b, "releaseontime");
  p.release_on_reach = int_pair(b.find_child("releaseonreach"));
  p.release_on_approach = int_pair(b.find_child("releaseonapproach"));
  p.release_manual = flag(b, "releasemanual");
  p.suppress_errors = flag(b, "suppresserrors");
  return p;
}

std::vector<ActivityBlockPoint> parse_block_points(const TextBlock* list) {
  std::vector<ActivityBlockPoint> out;
  if (!list) return out;
  for (const TextBlock& c : list->children)
    if (c.name == "blockpoint") out.push_back(parse_block_point(c));
  return out;
}

std::vector<std::string> all_values(const TextBlock* b) { return b ? b->values : std::vector<std::string>{}; }

ActivityTrain parse_train(const TextBlock& b) {
  ActivityTrain t;
  t.id = uint_value(b.find_child("id"));
  t.consist = text(b, "consist");
  if (const TextBlock* placement = b.find_child("trainplacement")) {
    t.point_start = place(placement->find_child("pointstart"));
    t.point_heading = place(placement->find_child("pointheading"));
  }
  t.start_time = clock(b, "trainstarttime");
  t.remove_time = clock(b, "trainremovetime");
  // A removal before the start voids both times: start 36000 with removal 32400 leaves neither.
  // Equal times are kept, and so is one time standing alone.
  if (t.start_time && t.remove_time && *t.remove_time < *t.start_time) {
    t.start_time.reset();
    t.remove_time.reset();
  }
  t.max_speed = num_if_values(b, "trainmaxspeed");
  if (const TextBlock* acc = b.find_child("trainacceleration"); has_values(acc)) {
    // The sign is dropped, so -0.5 and 0.5 mean the same. Deceleration is touched only when a
    // second value exists.
    t.acceleration = std::fabs(num_f(*acc, 0));
    if (acc->values.size() >= 2) t.deceleration = std::fabs(num_f(*acc, 1));
  }
  // "nan" is a valid number to the parser and would pass through std::clamp unchanged, since its
  // comparisons with NaN are false; it is therefore turned into 1 before the clamp.
  if (auto eff = num_if_values(b, "trainefficiency")) t.efficiency = std::isnan(*eff) ? 1.0f : *eff;
  // Applies to the default as well as to a value read: 5 becomes 2 and 0 becomes 0.03.
  t.efficiency = std::clamp(t.efficiency, 0.03f, 2.0f);
  t.startup_speed = num_if_values(b, "startupspeed").value_or(0);
  t.finish_speed = num_if_values(b, "finishspeed").value_or(0);
  t.start_offset = num_if_values(b, "trainstartoffset").value_or(0);
  if (auto d = num_if_values(b, "traindistanceofnoreturn"))
    t.distance_of_no_return = std::max(*d, min_distance_of_no_return);
  t.service_type = text(b, "trainservicetype");
  t.flags = all_values(b.find_child("trainflags"));
  if (const TextBlock* s = b.find_child("trainstate"); has_values(s)) t.state = c_strtol32(s->values.front());
  if (const TextBlock* w = b.find_child("wagonparameters")) t.wagon_groups = parse_wagon_groups(*w);
  return t;
}

// Compares without regard to ASCII case; the type text itself stays as written in the service, so
// an unknown type is still readable there when its kind is other.
ActivityServiceKind kind_of(const std::string& type) {
  std::string lower = lower_copy(type);
  if (lower == "player") return ActivityServiceKind::player;
  if (lower == "static") return ActivityServiceKind::static_train;
  if (lower == "traffic") return ActivityServiceKind::traffic;
  return ActivityServiceKind::other;
}

ActivityService parse_service(const TextBlock& b) {
  ActivityService s;
  s.id = uint_value(b.find_child("id"));
  s.name = text(b, "name");
  s.type = text(b, "type");
  s.kind = kind_of(s.type);
  s.path = text(b, "path");
  if (const TextBlock* startup = b.find_child("servicestartup"))
    s.start = startup->child_text("servicestarts");
  s.flags = all_values(b.find_child("serviceflags"));
  if (const TextBlock* trains = b.find_child("servicetrains"))
    for (const TextBlock& c : trains->children)
      if (c.name == "train") s.trains.push_back(parse_train(c));
  s.events = parse_events(b.find_child("serviceevents"));
  s.block_points = parse_block_points(b.find_child("serviceblockpoints"));
  return s;
}

ActivityMenu parse_menu(const TextBlock& b) {
  ActivityMenu m;
  m.id = int_value(b, "menuid", 0);
  m.name = text(b, "name");
  if (const TextBlock* items = b.find_child("menuitems")) {
    for (const TextBlock& c : items->children) {
      if (c.name != "menuitem") continue;
      ActivityMenuItem item;
      item.label = text(c, "itemlabel");
      item.id = int_value(c, "menuitemid", 0);
      item.enabled = int_value(c, "enabled", 1) != 0;
      item.visible = int_value(c, "visible", 1) != 0;
      m.items.push_back(std::move(item));
    }
  }
  m.main = int_value(b, "mainactivitymenu", 0) != 0;
  return m;
}

ActivityStaticObject parse_static_object(const TextBlock& b) {
  ActivityStaticObject o;
  o.type = text(b, "type");
  if (const TextBlock* shape = b.find_child("shape")) {
    o.shape = shape->values.empty() ? std::string() : shape->values.front();
    // The second value falls back to 1, not 0, when it is missing or not a number.
    o.shape_param = saturate_to_i32(shape->number(1, 1));
  }
  o.visible = int_value(b, "visible", 1) != 0;
  o.sound_type = text(b, "soundtype");
  o.sound_wagon_id = text(b, "soundwagonid");
  return o;
}

// Root first, then the header, for the blocks that may stand at either level.
const TextBlock* file_or_header(const TextBlock& root, const TextBlock& header, std::string_view key) {
  // A block at the root wins even when it is empty: callers check for values only afterwards, so
  // an empty root block hides a filled one in the header.
  if (const TextBlock* b = root.find_child(key)) return b;
  return header.find_child(key);
}

void read_header(const TextBlock& h, Activity& a) {
  a.route_id = text(h, "routeid");
  a.name = text(h, "name");
  a.description = text(h, "description");
  a.starts_in = text(h, "activitystartsin");
  a.ends_in = text(h, "activityendsin");
  // An unreadable start time leaves the default in place, whereas an unreadable duration becomes
  // 0.
  if (auto t = clock(h, "activitystarts")) a.start_time = *t;
  a.duration = clock(h, "duration").value_or(0);
  // Out-of-range codes move to the nearest limit and are not refused: season 7 becomes 3 and
  // weather -1 becomes 0.
  a.season = std::clamp(int_value(h, "season", 1), 0, 3);
  a.weather = std::clamp(int_value(h, "weather", 0), 0, 2);
  if (const TextBlock* p = h.find_child("playerstartsintrain"); p && p->values.size() >= 2) {
    ActivityPlayerTrain t;
    t.service_id = uint_value(p, 0);
    t.train_id = uint_value(p, 1);
    t.third = uint_value(p, 2);
    if (p->values.size() >= 4) t.place = p->values[3];
    a.player_train = std::move(t);
  }
  const TextBlock* tile = h.find_child("playerstartsintile");
  const TextBlock* pos = h.find_child("playerstartposition");
  // The position is set as a whole or not at all: the tile needs two values and the position
  // three, so a lone block never yields a half-filled place.
  if (tile && pos && tile->values.size() >= 2 && pos->values.size() >= 3) {
    RoutePosition p;
    p.tile_x = saturate_to_i32(tile->number(0, 0));
    p.tile_z = saturate_to_i32(tile->number(1, 0));
    p.x = pos->number(0, 0);
    p.y = pos->number(1, 0);
    p.z = pos->number(2, 0);
    a.player_position = p;
  }
}

}  // namespace

// Accepts "h:m" or "h:m:s" in plain digits and gives seconds: "7:30" is 7 * 3600 + 30 * 60 =
// 27000. A single number, an empty part as in "7:", a sign or a space gives nothing. Minutes and
// seconds have no upper limit of 60, so "7:75" is 29700, and whatever follows a third part is
// ignored.
std::optional<std::int32_t> parse_clock_time(std::string_view text) {
  std::int64_t parts[3] = {0, 0, 0};
  std::size_t count = 0, pos = 0;
  while (count < 3) {
    std::size_t colon = text.find(':', pos);
    std::string_view part =
        text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (part.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      // Capping after each digit keeps the next v * 10 within 64 bits however long the part is,
      // and keeps the weighted sum below within 64 bits too.
      v = std::min<std::int64_t>(v * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
    }
    parts[count++] = v;
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  if (count < 2) return std::nullopt;
  std::int64_t total = parts[0] * 3600 + parts[1] * 60 + parts[2];
  // The sum can pass the 32-bit limit even with capped parts: 600000 hours is 2160000000 seconds
  // and saturates at 2147483647.
  return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

std::vector<ActivityWagonGroup> parse_wagon_groups(const TextBlock& block) {
  struct Bits {
    std::string_view key;
    std::uint8_t ActivityWagonGroup::*field;
    int shift;
  };
  // Maps each keyword to a two-bit slot of one of three bytes. Slots sharing a byte need distinct
  // shifts of 0, 2, 4 or 6, or they would overwrite each other's bits.
  static constexpr Bits bit_fields[] = {
      {"placedrag", &ActivityWagonGroup::place_drag, 0},
      {"disconnecttrainpipe", &ActivityWagonGroup::disconnect, 0},
      {"disconnectchargingpipe", &ActivityWagonGroup::disconnect, 2},
      {"disconnectepcable", &ActivityWagonGroup::disconnect, 4},
      {"closeendvalves", &ActivityWagonGroup::disconnect, 6},
      {"connecttrainpipe", &ActivityWagonGroup::connect, 0},
      {"connectchargingpipe", &ActivityWagonGroup::connect, 2},
      {"connectepcable", &ActivityWagonGroup::connect, 4},
      {"openendvalves", &ActivityWagonGroup::connect, 6},
  };
  // The leading number of a value, as strtod reads it, truncated toward zero.
  auto leading = [](const std::string& v) { return c_strtod(v); };
  std::vector<ActivityWagonGroup> out;
  for (const TextBlock& g : block.children) {
    if (g.name != "wagongroup") continue;
    ActivityWagonGroup w;
    for (const TextBlock& c : g.children) {
      bool known = false;
      for (const Bits& b : bit_fields) {
        if (c.name != b.key) continue;
        known = true;
        if (!c.values.empty()) {
          // Keeps the low two bits and moves them to their slot: "disconnectepcable ( 2 )" gives 2
          // << 4 = 32, and with "disconnecttrainpipe ( 1 )" the byte is 33. As bits are only ever
          // added, a repeated keyword combines with the earlier one: 1 then 2 gives 3.
          auto bits = static_cast<std::uint8_t>((saturate_to_i64(leading(c.values[0])) & 3) << b.shift);
          w.*b.field = static_cast<std::uint8_t>(w.*b.field | bits);
        }
      }
      // A known keyword without values sets nothing, yet must not be listed among the other
      // keywords.
      if (known) continue;
      if (c.name == "range") {
        if (!c.values.empty()) {
          w.first = saturate_to_i32(leading(c.values[0]));
          // With a single value the end is set to -1; with no values at all both ends keep their
          // defaults.
          w.last = c.values.size() >= 2 ? saturate_to_i32(leading(c.values[1])) : -1;
        }
      } else if (c.name == "handbrakepercent") {
        double v = c.values.empty() ? 0.0 : std::trunc(leading(c.values[0]));
        // Percent to fraction, with the decimals cut off first: 37.9 becomes 37 and then 0.37. NaN
        // gives 0.
        w.handbrake = narrow_to_float(std::isnan(v) ? 0.0 : static_cast<double>(saturate_to_i32(v)) * 0.01);
      } else if (c.name == "cold") {
        double v = c.values.empty() ? 0.0 : leading(c.values[0]);
        // Truncation comes before the test, so 0.9 counts as not cold while 1 and -1 count as
        // cold; NaN counts as cold.
        w.cold = std::isnan(v) || std::trunc(v) != 0;
      } else {
        w.other_keywords.push_back(c.name);
      }
    }
    // A group is added even when it is empty, so the result has one entry for each wagongroup
    // block, in file order.
    out.push_back(std::move(w));
  }
  return out;
}

Activity parse_activity(std::string_view bytes) {
  Activity a;
  auto text = read_text_utf8(bytes, &a.error);
  if (!text) return a;
  TextBlock root;
  std::string parse_error;
  if (!parse_text_blocks(*text, root, &parse_error)) {
    // parse_text_blocks also returns false for a text without any block and then gives no message,
    // so one is supplied here.
    a.error = parse_error.empty() ? "no blocks" : parse_error;
    return a;
  }
  const TextBlock* header = root.find_child("tr_activity_header");
  if (!header) {
    // Looked up just to choose the message: a header found inside the wrapper is reported as an
    // unsupported layout, not as a missing header.
    const TextBlock* wrapper = root.find_child("tr_activity");
    a.error =
        wrapper && wrapper->find_child("tr_activity_header")
            ? "an activity in the wrapped form Tr_Activity ( Tr_Activity_Header ( ... ) ... ), which is not "
              "read here: its blocks must stand at the top of the file"
            : "no Tr_Activity_Header";
    return a;
  }
  read_header(*header, a);
  a.events = parse_events(root.find_child("globalevents"));
  if (const TextBlock* d = file_or_header(root, *header, "trainsdistanceofnoreturn"); has_values(d))
    a.distance_of_no_return = std::max(num_f(*d, 0), min_distance_of_no_return);
  if (const TextBlock* table = file_or_header(root, *header, "trafficlimitstable")) {
    std::vector<ActivityTrafficLimit> limits;
    for (const TextBlock& c : table->children) {
      // The cap counts accepted entries, so rows skipped for a wrong name, too few values or a bad
      // speed use up none of the ten places.
      if (limits.size() >= max_traffic_limits) break;
      if (c.name != "trafficlimit" || c.values.size() < 2) continue;
      float speed = num_f(c, 1);
      // Also drops a NaN speed, for which the comparison is false.
      if (speed > 0) limits.push_back({num_f(c, 0), speed});
    }
    // Assigned only when the table exists, so an empty table replaces the limits while a missing
    // one leaves them as they were.
    a.traffic_limits = std::move(limits);
  }
  // Block points, the traffic table and the distance may stand at the root or in the header;
  // events, static objects, menus and services are looked for at the root alone.
  a.block_points = parse_block_points(file_or_header(root, *header, "globalblockpoints"));
  if (const TextBlock* objects = root.find_child("staticobjects"))
    for (const TextBlock& c : objects->children)
      if (c.name == "object") a.static_objects.push_back(parse_static_object(c));
  if (const TextBlock* menus = root.find_child("activitymenus"))
    for (const TextBlock& c : menus->children)
      if (c.name == "activitymenu") a.menus.push_back(parse_menu(c));
  if (const TextBlock* services = root.find_child("services"))
    for (const TextBlock& c : services->children)
      if (c.name == "service") a.services.push_back(parse_service(c));
  return a;
}

}  // namespace tarvelo::formats
