// An activity put on the route: the player's and the static trains on the track at once, the
// traffic trains and block points registered for the traffic run, wagon groups and sounds on
// the cars, and the player's start.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>

#include "activity/train_activity.h"
#include "core/train_model.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

using formats::ActivityServiceKind;

std::uint64_t activity_train_id(std::uint32_t service, std::uint32_t train) {
  return service | (static_cast<std::uint64_t>(train) << 32);
}

// "A-B-C": up to three decimal numbers, missing ones 0.
std::array<std::uint32_t, 3> wagon_reference(const std::string& text) {
  std::array<std::uint32_t, 3> out{};
  std::size_t at = 0;
  for (std::uint32_t& part : out) {
    if (at > text.size()) break;
    const std::size_t dash = text.find('-', at);
    // "12-3" gives 12, 3, 0; "7-" gives 7, 0, 0, since the piece after the last dash is empty and
    // strtoul makes 0 of it, as it does of text that is no number. A fourth number is ignored.
    const std::string piece = text.substr(at, dash == std::string::npos ? std::string::npos : dash - at);
    part = static_cast<std::uint32_t>(std::strtoul(piece.c_str(), nullptr, 10));
    if (dash == std::string::npos) break;
    at = dash + 1;
  }
  return out;
}

const char* state_word(std::int32_t state) {
  if (state == 0) return "cold";
  return state == 1 ? "on" : "running";
}

}  // namespace

// Works in a fixed order: folders for the lookups, lists of trains and block points, the trains
// onto the track, then what needs cars that exist. The text returned is a message for the user.
// block_points_ keeps pointers into act, so act must outlive them.
std::string TrainActivity::load(TrainModel& model, const formats::Activity& act,
                                const core::VirtualPath& folder) {
  model.paths.load_activity(model.route.vfs().get(), folder);
  // The activity's own consists are found by their names before the content's.
  model.consists.set_folder(folder);
  traffic_starts_.clear();
  started_traffic_.clear();
  block_points_.clear();

  const formats::ActivityService* player = act.player_service();
  // The train the activity names, or the first of the service if none is named or the name leads
  // nowhere. Null only without a player service or without trains in it.
  const auto player_train = [&]() -> const formats::ActivityTrain* {
    if (!player || player->trains.empty()) return nullptr;
    if (act.player_train)
      if (const formats::ActivityTrain* named = player->find_train(act.player_train->train_id)) return named;
    return &player->trains.front();
  };
  // A point without a heading, or a heading without a point, gives no place.
  const auto place_of = [&](const formats::ActivityTrain& train) -> std::optional<simulation::TrackLocation> {
    if (train.point_start && train.point_heading)
      return model.place_towards(*train.point_start, *train.point_heading);
    return std::nullopt;
  };

  ActivityPlacement placement;
  std::size_t traffic = 0, others = 0;
  for (const formats::ActivityService& service : act.services) {
    // Tested before the kind: the player's service may itself be of the traffic kind, and would
    // otherwise be registered as a traffic start too.
    if (&service == player) {
      const formats::ActivityTrain* train = player_train();
      if (!train) continue;
      std::optional<simulation::TrackLocation> place;
      // A start point with a heading goes before the path. If it leads to no track the path is not
      // tried instead, and the train is handed on without a place.
      if (train->point_start && train->point_heading) {
        place = place_of(*train);
      } else if (const formats::TrackPath* path = model.find_path(service.path)) {
        place = model.path_start(*path);
      } else {
        std::cout << "activity: " << console_text(service.name) << ": no path " << console_text(service.path)
                  << std::endl;
      }
      model.place_activity_train(placement, service, train->id, train->consist, kRoleDriven, place);
    } else if (service.kind == ActivityServiceKind::static_train) {
      for (const formats::ActivityTrain& train : service.trains)
        model.place_activity_train(placement, service, train.id, train.consist, kRoleStanding,
                                   place_of(train));
    } else if (service.kind == ActivityServiceKind::traffic) {
      const std::string start = core::to_lower_utf8(service.start);
      // A service that starts at no time of its own is not registered for the traffic run, only
      // counted.
      if (start == "none") {
        ++others;
        continue;
      }
      if (start == "serial")
        std::cout << "activity: " << console_text(service.name) << ": SERIAL starts as SINGLE" << std::endl;
      for (const formats::ActivityTrain& train : service.trains) {
        TrafficStart entry;
        entry.service = static_cast<std::int32_t>(service.id);
        entry.train = static_cast<std::int32_t>(train.id);
        // Without a start time the train is due from the activity's own start, so the first
        // traffic run can take it.
        entry.start_time = static_cast<std::uint32_t>(train.start_time.value_or(act.start_time));
        entry.has_remove_time = train.remove_time ? 1 : 0;
        // The 0 means nothing by itself; has_remove_time says whether there is a time, as midnight
        // is 0 as well.
        entry.remove_time = static_cast<std::uint32_t>(train.remove_time.value_or(0));
        traffic_starts_.push_back(entry);
        ++traffic;
      }
    } else {
      ++others;
    }
  }
  std::cout << "activity: \"" << console_text(act.name) << "\": " << placement.trains.size()
            << " trains to put on the track, " << placement.failures << " without a consist or a place; "
            << traffic << " traffic trains to start at their times, " << others
            << " other services (the player's later ones)" << std::endl;

  for (const formats::ActivityService& service : act.services) {
    if (service.block_points.empty()) continue;
    // Its keys would alias the block points of the service 65536 below it.
    if (service.id >= kBlockPointServices) {
      std::cout << "activity: service " << service.id << ": block points need a service id below "
                << kBlockPointServices << std::endl;
      continue;
    }
    // Only the address of each point is kept; the 0 marks it as not yet released by its condition.
    for (const formats::ActivityBlockPoint& point : service.block_points)
      block_points_.push_back({static_cast<std::int32_t>(service.id), &point, 0});
  }
  // The activity's own points go under service 0, the number block_points_on_path uses for their
  // keys.
  for (const formats::ActivityBlockPoint& point : act.block_points) block_points_.push_back({0, &point, 0});
  if (model.traffic_control)
    for (const ActivityBlockPoint& entry : block_points_)
      model.traffic_control->set_block_point(
          block_point_key(static_cast<std::uint32_t>(entry.service), entry.point->id),
          entry.point->enabled ? 1 : 0, 0);

  if (placement.trains.empty())
    return tr("none of the scenario's trains could be put on the track (see tarvelo.log)");

  // A mode below 0 is one not chosen yet, so a choice made earlier is kept and cold_start_ is left
  // alone. Without a TrainState a player's service of the traffic kind starts at 2, running, and
  // others at 0, cold.
  if (model.player_start.mode() < 0) {
    if (const formats::ActivityTrain* train = player_train()) {
      const bool given = train->state.has_value();
      model.player_start.choose_mode(given ? *train->state
                                           : (player->kind == ActivityServiceKind::traffic ? 2 : 0));
      const std::int32_t mode = model.player_start.mode();
      cold_start_ = mode == 0;
      if (cold_start_) model.toggles.set_pantographs_lowered(true);
      std::cout << "activity: the player's train starts " << state_word(mode) << " (TrainState "
                << (given ? "" : "not given, ") << mode << ")" << std::endl;
    }
  }

  // Must be asked before the list is moved into pending on the next statement; afterwards there
  // would be nothing left to look through.
  const bool player_made = std::any_of(placement.trains.begin(), placement.trains.end(),
                                       [](const TrainToPlace& t) { return t.role == kRoleDriven; });
  TrainsToPut pending{std::move(placement.trains), "activity"};
  const std::string placed = model.restore_situation(pending, true);

  std::size_t groups = 0;
  // A set, so that a keyword found in many groups is logged once.
  std::set<std::string> unknown;
  for (ViewUnit& unit : model.units) {
    // Takes in the trains just put on the track; traffic trains come later and get their groups in
    // start_traffic.
    if (!unit.activity_id) continue;
    const formats::ActivityService* service = act.find_service(static_cast<std::uint32_t>(*unit.activity_id));
    const formats::ActivityTrain* train =
        service ? service->find_train(static_cast<std::uint32_t>(*unit.activity_id >> 32)) : nullptr;
    if (!train) continue;
    for (const formats::ActivityWagonGroup& group : train->wagon_groups) {
      unit.apply_car_parameters(group);
      ++groups;
      unknown.insert(group.other_keywords.begin(), group.other_keywords.end());
    }
  }
  if (groups != 0) std::cout << "activity: " << groups << " wagon groups set on the trains" << std::endl;
  for (const std::string& key : unknown)
    std::cout << "activity: WagonParameters " << console_text(key) << " not run yet" << std::endl;

  // The test for empty comes first, as player_unit() needs a unit to return. Having other trains
  // on the track is not enough: without a driven one the load fails.
  if (model.units.empty() || model.player_unit().role != kRoleDriven) {
    // Its stock was there: the log says that the place it was given is what failed.
    if (player_made)
      std::cout << "activity: the player's train could not be put on the track at its start" << std::endl;
    std::string text = tr("the player's train could not be made (see tarvelo.log)");
    if (!placed.empty()) text += "; " + placed;
    return text;
  }
  // A missing path does not stop the activity: the player's train already stands on the track, so
  // the error is only logged.
  if (player && !player->path.empty())
    if (const std::string error = model.resolve_activity_path(model.player_unit(), *player); !error.empty())
      std::cout << "activity: the player's path: " << console_text(error) << std::endl;

  for (std::size_t i = 0; i < act.static_objects.size(); ++i) {
    const formats::ActivityStaticObject& object = act.static_objects[i];
    if (core::to_lower_utf8(object.type) != "sound" || object.shape.empty()) continue;
    // shape_param 1 looks in the activity's folder, any other value in the route's SOUND folder.
    const std::optional<core::VirtualPath> file = object.shape_param == 1
                                                      ? folder.join(object.shape)
                                                      : model.route.folder().join("SOUND/" + object.shape);
    // A name that climbs out of the content would read files the activity has no business with.
    if (!file || file->above_root) {
      std::cout << "activity: sound object " << i << " (" << console_text(object.shape)
                << "): not a content path" << std::endl;
      continue;
    }
    // The reference reads service, train, car uid: "12-3-5" is the car with uid 5 in train 3 of
    // service 12. The first two make up the activity id that the cars carry.
    const std::array<std::uint32_t, 3> ref = wagon_reference(object.sound_wagon_id);
    const std::uint64_t id = activity_train_id(ref[0], ref[1]);
    ViewCar* found = nullptr;
    for (ViewUnit& unit : model.units)
      for (ViewCar& car : unit.cars)
        if (!found && car.activity_id == id && car.uid == ref[2]) found = &car;
    if (found) {
      ActivitySound& sound = found->activity_sounds.emplace_back();
      // The index is the place in the whole list of static objects, other kinds counted too: a
      // sound after one shape has 1. send_sound_trigger finds it by this number, so skipped
      // objects must not shift it.
      sound.index = static_cast<std::int32_t>(i);
      sound.path = *file;
    } else {
      std::cout << "activity: sound object " << i << " (" << console_text(object.shape) << "): no car "
                << console_text(object.sound_wagon_id) << std::endl;
    }
  }

  // Reached only with a driven train on the track; the failing returns above leave the player
  // where they are.
  model.player_start.place_as_activity_says(act);
  // What restore_situation had to say is passed on, even though the load itself went through.
  return placed;
}

}  // namespace tarvelo::viewer
