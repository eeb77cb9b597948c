#pragma once
// One train of the simulation: its cars from the head to the tail, its two ends on a track
// network, a controller per car, and the fixed 0.05 s step that moves it.

#include "tarvelo/simulation/trains/locomotive_controller.h"
#include "tarvelo/simulation/trains/train_car.h"
#include "tarvelo/simulation/trains/train_contacts.h"
#include "tarvelo/simulation/trains/train_ends.h"
#include "tarvelo/simulation/trains/train_event.h"
#include "tarvelo/simulation/trains/train_settings.h"
#include "tarvelo/simulation/trains/train_state.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

class Train {
 public:
  struct CarSpec {
    const formats::WagonDefinition* wagon = nullptr;  // must outlive the train
    uint8_t flipped = 0;
    float hand_brake = 0;
    std::array<uint8_t, 2> shoe_kind{};  // 0: the wagon's default
  };
  using Car = TrainCar;
  using State = TrainState;

  // Records for the outside handed over by a locomotive DLL: brake pipe, charging pipe, brake
  // cylinder, auxiliary reservoir, control chamber, main reservoir.
  using DllBrakeOutputs = std::array<float, 6>;

  Train(std::vector<CarSpec> specs, TrainSettings settings);
  // A placed train gives up its junction claims: its network must outlive it.
  ~Train();
  Train(const Train&) = delete;
  Train& operator=(const Train&) = delete;

  // Placement. A failure leaves the train where it was, without claims.
  bool put_on_track(const TrackNetwork* network, uint32_t node, double offset, bool forward,
                    std::string* error = nullptr);
  void release_track();
  void occupy_track();
  // Moves a placed train along the track as one body.
  void advance(double distance);

  // Queries.
  double length() const;
  double total_mass() const;
  std::optional<TrackTraveller> front() const { return state_->front; }
  std::optional<TrackTraveller> rear() const { return state_->rear; }
  std::optional<TrackTraveller> leading_end() const;
  std::optional<TrackTraveller> trailing_end() const;
  TrainEnds ends() const;
  std::vector<TrackTraveller> car_locations() const;
  std::vector<std::array<WorldPose, 2>> car_poses() const;  // bogie 0, bogie 1
  // The same into a list the caller keeps, which keeps its storage from call to call.
  void car_poses(std::vector<std::array<WorldPose, 2>>& out) const;
  std::vector<float> coupler_forces() const;
  bool any_derailed() const;
  bool scripted_air_active() const;
  const ControllerOutputs* car_outputs(uint64_t car) const;
  std::optional<TrainAhead> train_ahead(bool from_front, std::span<Train* const> trains,
                                        double max_distance) const;

  std::span<const Car> cars() const { return cars_; }
  const State& state() const { return *state_; }
  const TrainSettings& settings() const { return settings_; }
  const TrackNetwork* network() const { return network_; }
  uint64_t id() const { return id_; }
  bool asleep() const { return asleep_; }
  // The bogies (car x 2 + bogie, in order) whose shoes were alight or at kShoesCharFrom or more when
  // they last changed: the smoke pass looks at these shoes alone.
  std::span<const uint32_t> warm_shoes() const { return warm_shoes_; }
  bool shoes_warm() const { return !warm_shoes_.empty(); }
  bool traffic_driven() const { return traffic_driven_; }
  float traffic_acceleration() const { return traffic_acceleration_; }

  // Setters; each ignores a car index out of range.
  void add_speed(float speed);
  void set_asleep(bool asleep);
  void set_realistic_air(uint8_t value);
  uint8_t set_car_flags(uint64_t car, uint8_t kind, uint8_t mask, bool on);
  void set_controller(uint64_t car, std::unique_ptr<LocomotiveController> controller);
  void set_coupler_substeps(uint32_t substeps);
  void set_distributor_modes(uint64_t car, std::array<uint8_t, 3> modes);
  float set_hand_brake(uint64_t car, float share);
  void set_traffic_driven(bool driven);
  void set_traffic_acceleration(float acceleration) { traffic_acceleration_ = acceleration; }
  void set_line_supply(uint64_t car, float supply, float voltage);
  void set_pantograph_state(uint64_t car, float current, float heat, bool burnt);
  void set_body_motion(uint8_t mode);
  // How hard the switches throw the bogies aside (the viewer's "switch_throws", 0 to 2).
  void set_track_roughness(float roughness) { settings_.track_roughness = roughness; }
  void set_rail_condition(uint8_t code) { settings_.rail_condition = code; }
  void set_limit_brake_force(bool on) { settings_.limit_brake_force = on; }
  void set_distributor_stability(bool on) { settings_.distributor_stability = on; }
  void set_car_extents(uint64_t car, float front, float rear);
  void set_brake_shoes(uint64_t car, std::array<uint8_t, 2> kinds);
  void renew_brake_shoes(uint64_t car, uint64_t bogie);
  void set_shoe_state(uint64_t car, uint64_t bogie, const BogieShoes& shoes);
  void apply_dll_brake_outputs(uint64_t car, const DllBrakeOutputs& pressures);
  void stop_sliding(uint64_t car);
  // Forgets the body motion that earlier pushes left, so that the next push starts from rest.
  void clear_car_impulse(uint64_t car);
  // A push from outside: direction (across, up, along).
  void push_car(uint64_t car, float force, std::array<float, 3> direction, float scale);

  // One step of exactly 0.05 s.
  void step();

  // Track following: moves the ends, hands junctions on, stops at the end of the track and
  // updates every car's track geometry and rail events.
  void move_ends(double front_distance, double rear_distance);
  void derail_car(uint64_t car, const Car* cause);
  void update_tipping();
  void update_body_motion();

  // Coupling and cutting.
  bool merge(Train& other, bool this_front, bool other_front, double distance);
  std::unique_ptr<Train> split(uint64_t index, bool close_valves, bool open_locks);
  void reverse();

  friend std::vector<TrainEvent> take_train_events(Train& train);

 private:
  struct Step;

  bool placed() const { return network_ && state_->rear && state_->front; }
  void wake() { asleep_ = false; }
  void event(TrainEventKind kind, size_t car, uint8_t detail = 0);
  void traffic_step();
  void car_geometry();
  void kick_body(size_t car, int bogie, bool node_change, uint32_t node, uint32_t previous, double joint,
                 const TrackTraveller& at);
  void leave_rails(size_t car);
  void end_of_track(bool forward);
  void reset_body(Car& car);
  template <typename F>
  void each_car_vector(Train& other, F&& f);
  // warm_shoes_ taken anew from the cars, after they moved between trains.
  void note_warm_shoes();

  std::unique_ptr<State> state_;
  std::vector<Car> cars_;
  TrainSettings settings_;
  const TrackNetwork* network_ = nullptr;
  uint64_t id_ = 0;
  bool asleep_ = false;
  std::vector<uint32_t> warm_shoes_;
  bool traffic_driven_ = false;
  float traffic_acceleration_ = 0;
};

// The whole event vector; the train's is left empty.
std::vector<TrainEvent> take_train_events(Train& train);

// The two ends of a train for the speed limits; empty when it is not placed.
TrainEnds train_ends(const Train& train);

}  // namespace tarvelo::simulation
