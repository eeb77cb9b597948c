#pragma once
// A train's dynamic state beside its cars: its ends on the track, one controller and its last
// outputs per car, where the bogies were, and the events not yet taken.

#include "tarvelo/simulation/brakes/air_brakes.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/locomotive_controller.h"
#include "tarvelo/simulation/trains/train_event.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvelo::simulation {

inline constexpr uint32_t kBogieUnseen = 0xFFFFFFFFu;

struct BogieTrack {
  struct Place {
    uint32_t node = kBogieUnseen;
    double offset = 0;
  };
  std::array<Place, 2> bogies{};  // bogie 0 (towards the head), bogie 1
};

struct TrainState {
  std::optional<TrackTraveller> front;  // the head end, facing away from the train
  std::optional<TrackTraveller> rear;   // the tail end, facing the same way as the front
  // One entry per car in each of these, reordered, split and joined with the cars.
  std::vector<std::unique_ptr<LocomotiveController>> controllers;
  std::vector<ControllerOutputs> outputs;
  std::vector<DistributorSlot> distributors;  // rebuilt when its count no longer matches
  std::vector<BogieTrack> bogie_tracks;
  std::vector<std::array<float, 2>> joint_proximity;  // to a node boundary, to a rail joint; 0..1
  std::vector<TrainEvent> events;
  bool at_end = false;
  std::vector<uint32_t> clearing;  // junctions the tail has passed and still has to clear
  bool rear_first = false;         // the last move went towards the tail
};

}  // namespace tarvelo::simulation
