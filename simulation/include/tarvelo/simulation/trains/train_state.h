#pragma once
// A train's dynamic state beside its cars: its ends on the track, one controller and its last
// outputs per car, where the bogies were, and the events not yet taken.

#include "tarvelo/formats/stock/wagon_definition.h"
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

// What the couplings of the last step were solved from when they left every car standing just
// where it was, and the forces they gave: the same forces on the same standing cars give the same
// again, so a train held by its brakes against stretched couplings need not solve them anew.
struct CouplingRest {
  struct Car {
    const formats::WagonDefinition* type = nullptr;
    uint8_t flipped = 0;
    uint8_t derailed = 0;
    float speed = 0;
    double position = 0;
  };
  bool valid = false;
  bool overload_quiet = false;  // no coupler overload event came of them
  bool break_events = false;
  uint32_t substeps = 0;
  std::vector<Car> cars;
  std::vector<double> hold, net;  // each car's own forces
  std::vector<float> coupler_force;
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
  CouplingRest coupling_rest;
};

}  // namespace tarvelo::simulation
