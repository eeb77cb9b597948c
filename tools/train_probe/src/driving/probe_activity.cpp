/*
 * Turns text requests into calls on the train model and its activity run, and their results into
 * one-line answers. A request with the wrong field count gets its usage line. Activity trains are
 * written S/T, packed into one 64-bit id on the way in and unpacked again on the way out. Loading
 * an activity starts it without the traffic step, so that step has its own request, and another
 * lists the traffic trains started.
 */
#include "driving/probe_activity.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/activities/activity.h"

namespace tarvelo::tools::train_probe {
namespace {

std::string flag(bool on) { return on ? "1" : "0"; }

// A whole number in decimal, or in hexadecimal after "0x".
std::optional<std::int64_t> read_int(std::string_view field) {
  // Copied because strtoll needs text that ends in a zero character, which a string view does not
  // promise.
  const std::string text(field);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose the radix: "10" is ten and "0x10" is sixteen.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // errno was cleared before the call, so a value here means that this number overflowed. The end
  // must also be the end of the text, which refuses "12a" and, as nothing is consumed, "abc".
  if (errno != 0 || *end != '\0') return std::nullopt;
  return v;
}

// Reads in 64 bits and then tests the range, so 3000000000 is refused instead of wrapping to a
// negative number.
std::optional<std::int32_t> read_i32(std::string_view field) {
  const auto v = read_int(field);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

// "S/T": an activity train, its service in the low half.
std::optional<std::uint64_t> read_train(std::string_view field) {
  const std::size_t slash = field.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto service = read_u32(field.substr(0, slash));
  const auto train = read_u32(field.substr(slash + 1));
  if (!service || !train) return std::nullopt;
  // The train number is widened before the shift, since shifting a 32-bit value by 32 is
  // undefined. "5/2" gives 2 * 4294967296 + 5 = 8589934597.
  return *service | (static_cast<std::uint64_t>(*train) << 32);
}

// The reverse of read_train: the cast keeps the low half, the service, and the shift brings down
// the train, so 8589934597 is written "5/2".
std::string train_text(std::uint64_t id) {
  return std::to_string(static_cast<std::uint32_t>(id)) + "/" + std::to_string(id >> 32);
}

// Reads the five fields from i on without testing the count, so the caller must have made sure
// that field i + 4 exists.
std::optional<formats::RoutePosition> read_position(const Fields& f, std::size_t i) {
  const auto tx = read_i32(f[i]);
  const auto tz = read_i32(f[i + 1]);
  const auto x = read_number(f[i + 2]);
  const auto y = read_number(f[i + 3]);
  const auto z = read_number(f[i + 4]);
  if (!tx || !tz || !x || !y || !z) return std::nullopt;
  return formats::RoutePosition{*tx, *tz, *x, *y, *z};
}

}  // namespace

std::string consists(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: consists";
  const std::vector<std::string>& files = c.view.consist_list();
  std::string line = "consists " + std::to_string(files.size());
  for (const std::string& file : files) line += " " + file;
  return line;
}

std::string clock(ProbeContext& c, const Fields& f) {
  const auto seconds = f.size() == 2 ? formats::parse_clock_time(f[1]) : std::nullopt;
  if (!seconds) return "error usage: clock HH:MM:SS";
  c.view.day.set_time_of_day(*seconds);
  return "ok";
}

// As the frame does with a handed-over activity, without the traffic step.
std::string activity(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: activity NAME";
  viewer::TrainModel& view = c.view;
  // Without content there is nothing to load from, and the empty result leads to the same answer
  // as an unknown name.
  std::optional<formats::LoadedActivity> loaded =
      view.route.vfs() ? formats::load_activity(*view.route.vfs(), view.route.folder(), f[1]) : std::nullopt;
  // An activity that was found but carries an error is refused too, before the run is touched.
  if (!loaded || !loaded->activity.error.empty()) return "error no activity " + std::string(f[1]);
  // Only the activity member is moved out, so the path beside it can still be read in the same
  // call. The run gets a shared, constant activity.
  const std::string text = view.activity_run.start(
      view, std::make_shared<const formats::Activity>(std::move(loaded->activity)), loaded->path.parent());
  return text.empty() ? "loaded" : "loaded " + text;
}

std::string runtraffic(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: runtraffic";
  c.view.activity_run.run_traffic(c.view);
  return "ok";
}

std::string started(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: started";
  const std::vector<std::uint64_t> ids = c.view.activity_run.take_started_traffic();
  std::string line = "started " + std::to_string(ids.size());
  // Ids are written as S/T, the form in which other requests here take a train.
  for (std::uint64_t id : ids) line += " " + train_text(id);
  return line;
}

std::string aunit(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: aunit I";
  if (*index >= c.view.units.size()) return "error no unit " + std::string(f[1]);
  const viewer::TrainModel::Unit& u = c.view.units[*index];
  return "aunit " + std::string(f[1]) + " id " + (u.activity_id ? train_text(*u.activity_id) : "none") +
         " traffic " + flag(u.is_traffic) + " kind " +
         (u.service_kind ? std::to_string(*u.service_kind) : std::string("none")) + " end " +
         flag(u.remove_at_end) + " force " + flag(u.force_removal) + " remove " +
         (u.has_removal_time ? std::to_string(u.removal_time) : std::string("none"));
}

std::string playerstart(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: playerstart";
  const viewer::TrainModel& view = c.view;
  const viewer::TrainStart& start = view.player_start;
  std::string line = "playerstart mode " + std::to_string(start.spawn()) + " cab " + flag(start.in_cab()) +
                     " state " + std::to_string(start.mode()) + " cold " +
                     flag(view.activity_run.cold_start()) + " position ";
  // A start without a place ends the line with "none". Otherwise the five values follow in the
  // order that reach takes them: TX TZ X Y Z.
  if (!start.place()) return line + "none";
  const formats::RoutePosition& p = *start.place();
  return line + std::to_string(p.tile_x) + " " + std::to_string(p.tile_z) + " " + fixed3(p.x) + " " +
         fixed3(p.y) + " " + fixed3(p.z);
}

std::string block(ProbeContext& c, const Fields& f) {
  const auto service = f.size() == 5 ? read_u32(f[1]) : std::nullopt;
  const auto sub = f.size() == 5 ? read_i32(f[2]) : std::nullopt;
  const auto distance = f.size() == 5 ? read_number(f[4]) : std::nullopt;
  // Field 3 is read last: with a count other than five the optionals are empty and the test stops
  // before the index.
  if (!service || !sub || !distance || (f[3] != "0" && f[3] != "1"))
    return "error usage: block S SUB 0|1 DIST";
  c.view.activity_run.set_block_point(c.view, *service, *sub, f[3] == "1", *distance);
  return "ok";
}

std::string wagons(ProbeContext& c, const Fields& f) {
  const char* usage = "error usage: wagons S/T FIRST LAST DRAGS DISCONNECT CONNECT HAND|- COLD|-";
  if (f.size() != 9) return usage;
  const auto id = read_train(f[1]);
  const auto first = read_i32(f[2]);
  const auto last = read_i32(f[3]);
  // The three part fields go through read_int, so they may be given in hexadecimal, 0x0f being 15.
  // They are stored as bytes in the group.
  const auto drags = read_int(f[4]);
  const auto disconnect = read_int(f[5]);
  const auto connect = read_int(f[6]);
  if (!id || !first || !last || !drags || !disconnect || !connect) return usage;
  formats::ActivityWagonGroup group;
  group.first = *first;
  group.last = *last;
  group.place_drag = static_cast<std::uint8_t>(*drags);
  group.disconnect = static_cast<std::uint8_t>(*disconnect);
  group.connect = static_cast<std::uint8_t>(*connect);
  // A "-" leaves the group's handbrake as it was built, which is not the same as giving 0. The
  // cold field follows the same rule.
  if (f[7] != "-") {
    const auto hand = read_number(f[7]);
    if (!hand) return usage;
    group.handbrake = static_cast<float>(*hand);
  }
  // "0" sets false and other text except "-" sets true.
  if (f[8] != "-") group.cold = f[8] != "0";
  c.view.apply_car_parameters(*id, group);
  return "ok";
}

std::string trigger(ProbeContext& c, const Fields& f) {
  const auto sound = f.size() == 5 ? read_i32(f[1]) : std::nullopt;
  const auto code = f.size() == 5 ? read_u32(f[2]) : std::nullopt;
  const auto id = f.size() == 5 ? read_train(f[3]) : std::nullopt;
  const auto car = f.size() == 5 ? read_i32(f[4]) : std::nullopt;
  // SOUND and CAR are signed and may be negative, while TRIGGER is not. The "ok" below tells only
  // that the trigger was sent.
  if (!sound || !code || !id || !car) return "error usage: trigger SOUND TRIGGER S/T CAR";
  c.view.send_sound_trigger(*sound, *code, *id, *car);
  return "ok";
}

std::string trainonpath(ProbeContext& c, const Fields& f) {
  const auto old = f.size() == 3 ? read_train(f[1]) : std::nullopt;
  const auto now = f.size() == 3 ? read_train(f[2]) : std::nullopt;
  if (!old || !now) return "error usage: trainonpath S/T S/T";
  // The order matters: the first field is the old train and the second the new one.
  c.view.train_on_path(*old, *now);
  return "ok";
}

std::string held(ProbeContext& c, const Fields& f) {
  const auto key = f.size() == 2 ? read_u32(f[1]) : std::nullopt;
  if (!key) return "error usage: held KEY";
  const auto* control = c.view.traffic_control.get();
  // Without a traffic control the answer is "held 0", the same as for a key that is not held.
  return "held " + flag(control && control->block_point_holds(*key));
}

std::string value(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 8 ? read_train(f[1]) : std::nullopt;
  const auto car = f.size() == 8 ? read_i32(f[2]) : std::nullopt;
  const auto mode = f.size() == 8 ? read_i32(f[6]) : std::nullopt;
  const auto sub = f.size() == 8 ? read_i32(f[7]) : std::nullopt;
  if (!id || !car || !mode || !sub || (f[3] != "0" && f[3] != "1"))
    return "error usage: value S/T CAR BYUID KIND NAME MODE SUB";
  // KIND and NAME go on as text, unchecked here. An empty result is answered with "value none", so
  // it can be told from a value of zero.
  const std::optional<double> v = c.view.car_value(*id, *car, f[3] == "1", f[4], f[5], *mode, *sub);
  return v ? "value " + fixed3(*v) : std::string("value none");
}

std::string reach(ProbeContext& c, const Fields& f) {
  const auto id = f.size() == 9 ? read_train(f[1]) : std::nullopt;
  // The place takes fields 2 to 6, which the count of nine guarantees, so the radius is field 7.
  // Field 8 is passed on as text.
  const auto place = f.size() == 9 ? read_position(f, 2) : std::nullopt;
  const auto radius = f.size() == 9 ? read_number(f[7]) : std::nullopt;
  if (!id || !place || !radius) return "error usage: reach S/T TX TZ X Y Z RADIUS REACH";
  return "reach " + flag(c.view.train_reaches_place(*id, *place, *radius, f[8]));
}

std::string params(ProbeContext& c, const Fields& f) {
  constexpr const char* usage = "error usage: params S/T A B C";
  if (f.size() != 5) return usage;
  const auto id = read_train(f[1]);
  const auto a = read_number(f[2]);
  const auto b = read_number(f[3]);
  const auto d = read_number(f[4]);
  if (!id || !a || !b || !d) return usage;
  viewer::TrainModel& view = c.view;
  // The values are set first and then read back from the unit's traffic driver, so the answer
  // shows what the driver holds and not what was typed. With no such unit or no driver the answer
  // is "params none", though the call has been made.
  view.set_train_parameters(*id, static_cast<float>(*a), static_cast<float>(*b), static_cast<float>(*d));
  const viewer::TrainModel::Unit* unit = view.activity_unit(*id);
  if (!unit || !unit->traffic_driver) return "params none";
  const simulation::TrafficParams& p = unit->traffic_driver->params();
  return "params " + fixed3(p.max_speed) + " " + fixed3(p.acceleration) + " " + fixed3(p.deceleration);
}

std::string flags(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!index || !car) return "error usage: flags I CAR";
  const viewer::TrainModel& view = c.view;
  // The train pointer is tested before its cars are counted. The index must fit both the viewer's
  // and the simulation's list, as the answer takes cold and sounds from the one and the rest from
  // the other.
  if (*index >= view.units.size() || !view.units[*index].train || *car >= view.units[*index].cars.size() ||
      *car >= view.units[*index].train->cars().size())
    return "error no car " + std::string(f[1]) + " " + std::string(f[2]);
  const viewer::TrainModel::Unit& unit = view.units[*index];
  const simulation::TrainCar& sim = unit.train->cars()[*car];
  char ends[8];
  // At least two digits are written, so flags of 5 show as 0x05.
  std::snprintf(ends, sizeof ends, "0x%02x", sim.end_flags);
  return "flags " + std::string(f[1]) + " " + std::string(f[2]) + " hand " + fixed3(sim.hand_brake) +
         " ends " + ends + " drags " + std::to_string(sim.chocks) + " cold " + flag(unit.cars[*car].cold) +
         " sounds " + std::to_string(unit.cars[*car].activity_sounds.size());
}

// "ITEM:DIST" in the order of distance, as the stations-ahead pass hands them over.
std::string places(ProbeContext& c, const Fields& f) {
  const char* usage = "error usage: places ITEM:DIST... [marks]";
  if (f.size() < 2) return usage;
  viewer::TrainModel& view = c.view;
  // The setting belongs to the view and would outlast the request, so its value is kept here and
  // put back on both ways out after the change.
  const bool marks_before = view.settings.service_marks();
  std::size_t last = f.size();
  // "marks" counts only as the last field and is then left out of the items. "places marks"
  // therefore reads no item at all.
  if (f.back() == "marks") {
    view.settings.set_service_marks_for_tests(true);
    --last;
  }
  viewer::PlacesAhead found;
  for (std::size_t i = 1; i < last; ++i) {
    const std::size_t colon = f[i].find(':');
    // The colon splits the field, so "7:120.5" is item 7 at 120.5. A field without one leaves both
    // values empty and ends the request.
    const auto item = colon == std::string_view::npos ? std::nullopt : read_u32(f[i].substr(0, colon));
    const auto distance =
        colon == std::string_view::npos ? std::nullopt : read_number(f[i].substr(colon + 1));
    if (!item || !distance) {
      // Put back here as well, since an earlier step may have switched the marks on before this
      // field proved unreadable.
      view.settings.set_service_marks_for_tests(marks_before);
      return usage;
    }
    view.add_place_ahead(found, *item, *distance);
  }
  view.settings.set_service_marks_for_tests(marks_before);
  // Counts what add_place_ahead left in the list, not the fields given. Entries are parted by "; "
  // because a name may hold spaces.
  std::string line = "places " + std::to_string(found.places.size());
  for (const viewer::PlaceAhead& p : found.places)
    line += "; " + std::to_string(p.kind) + " " + fixed3(p.distance) + " " + p.name;
  return line;
}

}  // namespace tarvelo::tools::train_probe
