#pragma once
// One train as the view holds it: the simulation train it owns, the view's record of each car,
// its role and name, its traffic driver, and the car poses, distances and body motion of the
// last two simulation steps that drawing blends between.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"
#include "tarvelo/viewer/train/pose/car_pose.h"
#include "tarvelo/viewer/train/pose/car_position.h"
#include "tarvelo/viewer/train/pose/standing_pose.h"
#include "tarvelo/viewer/train/units/view_car.h"

namespace tarvelo::formats {
struct ActivityWagonGroup;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

// Moved, never copied: Units are reordered, coupled and split by moving. Members are released in
// reverse order, so the train goes last, after everything that points into it.
struct ViewUnit {
  ViewUnit() = default;
  ViewUnit(ViewUnit&&) = default;
  ViewUnit& operator=(ViewUnit&&) = default;
  ViewUnit(const ViewUnit&) = delete;
  ViewUnit& operator=(const ViewUnit&) = delete;

  std::unique_ptr<simulation::Train> train;  // a Unit without one is skipped by every pass
  std::vector<ViewCar> cars;                 // in the train's order
  std::uint8_t role = kRoleStanding;
  std::string name;
  bool freight = true;                       // no car is a passenger carriage
  std::optional<std::uint8_t> service_kind;  // speed-post category given outright: 1 passenger, 2 freight
  std::optional<std::int32_t> start_state;   // 0 cold, 1 on, 2 running
  std::optional<simulation::TrafficParams> driver_parameters;
  bool is_traffic = false;
  bool remove_at_end = true;
  bool force_removal = false;
  bool has_removal_time = false;
  std::int32_t removal_time = 0;  // seconds of the day
  double time_limit = 0;          // seconds
  float standing_time = 0;        // seconds
  double wait_time = 0;           // a traffic train is held while positive (infinite: for good)
  float station_wait = -1;        // the traffic planner's count at a station stop; -1: no wait under way
  std::vector<CarTrackPose> previous_positions;
  std::vector<CarTrackPose> current_positions;
  std::vector<double> previous_distances;
  std::vector<double> current_distances;
  std::vector<BodyState> previous_controls;
  std::vector<BodyState> current_controls;
  // What the car poses are made from, as the last step left it: `pose_serial` changes whenever
  // any of it did, and no two Units share one. The poses stand while both steps hold the same
  // and no derailed car lies on the ground.
  std::uint64_t pose_serial = 0;
  bool poses_stand = false;
  std::vector<MovingCarPose> pose_moving;
  // The poses the cars' lights are placed from, by car, side by side as the pass reads them.
  std::vector<StandingPose> light_poses;
  bool in_dll_set = false;
  std::int64_t dll_group = -1;
  bool remote = false;  // another player drives it
  // How the network says this train's locomotives start: 0 cold, 1 on, 2 running, -1 not given.
  std::optional<std::int32_t> dll_mode;
  std::optional<std::uint64_t> activity_id;
  std::unique_ptr<simulation::TrafficDriver> traffic_driver;

  // Poses, distances and body motion taken from the train as it stands now, both steps alike,
  // so that drawing restarts without blending across a change.
  void reset_track_history();
  // The current body motion taken from the simulation's cars, one entry per car.
  void capture_car_states();
  // After a capture of the steps' lists: whether the poses stand, and a new serial when they
  // changed (always after a reset).
  void note_pose_inputs(bool reset);
  // A wagon group's hand brakes, cold engines, hoses and drag shoes on its range of cars.
  void apply_car_parameters(const formats::ActivityWagonGroup& group);
};

}  // namespace tarvelo::viewer
