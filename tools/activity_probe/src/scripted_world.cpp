/*
 * Plays the world for an activity by script: each override first writes its name and arguments as
 * one text line, then answers from the public tables, lists and flag of the object. Calls that
 * only give orders, such as a sound or a time limit, end with the line and change nothing here.
 * The two take calls are the only ones that alter the object, since they empty the list they hand
 * over.
 */
#include "scripted_world.h"

#include <utility>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/train/activity/activity_records.h"

namespace tarvelo::tools {

std::string train_text(viewer::ActivityTrainId id) {
  return std::to_string(viewer::service_of(id)) + "/" + std::to_string(viewer::train_of(id));
}

namespace {

// A train without an entry counts as false, so only the trains that should answer yes need one.
bool answer(const std::map<viewer::ActivityTrainId, bool>& table, viewer::ActivityTrainId train) {
  const auto it = table.find(train);
  return it != table.end() && it->second;
}

}  // namespace

bool ScriptedWorld::player_drives(viewer::ActivityTrainId train) {
  out_ << "world drives " << train_text(train) << '\n';
  return answer(drives, train);
}

bool ScriptedWorld::train_at_location(viewer::ActivityTrainId train, const viewer::ActivityLocation& location,
                                      double radius, std::string_view reach) {
  // Tests compare this line as text, so the order and format of the fields matter. At the stream's
  // default precision a number shows six significant digits, as in "-13.4392".
  out_ << "world at " << train_text(train) << ' ' << location.tile_x << ' ' << location.tile_z << ' '
       << location.x << ' ' << location.y << ' ' << location.z << ' ' << radius << ' '
       << viewer::console_text(reach) << '\n';
  return answer(at, train);
}

viewer::ActivityCarValue ScriptedWorld::car_value(const viewer::ActivityCarRef& car, std::string_view scope,
                                                  std::string_view name, std::int32_t c, std::int32_t d) {
  // The name is written as the caller spelled it, while the lookup below uses its lower-case form:
  // "Velocity" is printed, "velocity" is searched.
  out_ << "world value " << train_text(car.train) << ' ' << car.car << ' ' << (car.by_car_id ? 1 : 0) << ' '
       << viewer::console_text(scope) << ' ' << viewer::console_text(name) << ' ' << c << ' ' << d << '\n';
  const auto it = values.find(formats::lower_copy(name));
  // A name that is not in the table and one that is there without a number both give the default
  // value.
  if (it == values.end() || !it->second) return {};
  return {*it->second, true};
}

std::vector<viewer::TrainCoupling> ScriptedWorld::take_train_events() {
  // The count goes out before the exchange, so it is the number of couplings handed over by this
  // call.
  out_ << "world couplings " << couplings.size() << '\n';
  // The list is left empty, so each coupling is reported once and the next call gives none unless
  // new ones were set.
  return std::exchange(couplings, {});
}

void ScriptedWorld::reassign_train(viewer::ActivityTrainId train, viewer::ActivityTrainId new_id) {
  out_ << "world reassign " << train_text(train) << ' ' << train_text(new_id) << '\n';
}

bool ScriptedWorld::set_signal_near(const viewer::ActivityLocation& location,
                                    const viewer::SignalOverrideRequest& request) {
  // A field that was not given prints as -1, and the casts to int make mode and aspect come out as
  // numbers. The height of the location is not part of this line.
  out_ << "world signal " << location.tile_x << ' ' << location.tile_z << ' ' << location.x << ' '
       << location.z << " hold " << (request.hold ? 1 : 0) << " mode "
       << (request.mode_given ? int(request.mode) : -1) << " aspect "
       << (request.aspect_given ? int(request.aspect) : -1) << " draw "
       << (request.draw_state_given ? request.draw_state : -1) << '\n';
  // The answer is the same for every place and request until the flag is changed.
  return signal;
}

void ScriptedWorld::send_sound_trigger(std::int32_t sound, std::int32_t trigger,
                                       const viewer::ActivityCarRef& car) {
  out_ << "world sound " << sound << ' ' << trigger << ' ' << train_text(car.train) << ' ' << car.car << '\n';
}

void ScriptedWorld::apply_car_range(viewer::ActivityTrainId train, const formats::ActivityWagonGroup& group) {
  out_ << "world wagons " << train_text(train) << ' ' << group.first << ' ' << group.last << '\n';
}

std::vector<viewer::ActivityTrainId> ScriptedWorld::take_started_traffic() {
  out_ << "world traffic " << traffic.size() << '\n';
  // Works like take_train_events: a started train is handed over once.
  return std::exchange(traffic, {});
}

void ScriptedWorld::set_block_point(std::uint32_t service, std::int32_t block, bool enable, double distance) {
  out_ << "world block " << service << ' ' << block << ' ' << (enable ? 1 : 0) << ' ' << distance << '\n';
}

void ScriptedWorld::set_train_parameters(viewer::ActivityTrainId train, float max_speed, float acceleration,
                                         float deceleration) {
  out_ << "world parameters " << train_text(train) << ' ' << max_speed << ' ' << acceleration << ' '
       << deceleration << '\n';
}

void ScriptedWorld::set_train_time_limit(viewer::ActivityTrainId train, double limit) {
  out_ << "world limit " << train_text(train) << ' ' << limit << '\n';
}

}  // namespace tarvelo::tools
