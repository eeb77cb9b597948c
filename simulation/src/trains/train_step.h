#pragma once
// The temporaries of one 0.05 s step and its stages, in the order the step runs them.

#include "car_coupling.h"
#include "tarvelo/simulation/trains/train.h"

#include <cstddef>
#include <vector>

namespace tarvelo::simulation {

inline constexpr double kStep = 0.05;
inline constexpr double kGravity = 10.0;

struct Train::Step {
  explicit Step(Train& train);

  // Controllers, EP brake, brake forces and air brake.
  void run_controllers(bool scripted);
  void ep_brake();
  void brake_forces();
  void air_brake();
  // With the realistic air model: the brake force through the shoes, then the main reservoirs
  // that the charging pipe joins, the brake-valve scripts and the valves.
  void shoe_brake_forces();
  void share_main_reservoirs();
  void scripted_air();
  // Resistance, gravity and the forces before integration; false when nothing moves.
  void resistance_and_gravity();
  bool balance_forces();
  // The couplings in sub-steps, then the new speeds and positions. Gives how far the head and
  // the tail of the train moved.
  void integrate();
  std::pair<double, double> results();
  void overload_events();
  // A train standing as its couplings left it at the last step, with the same forces on the same
  // cars: their results put back without solving them again. False when anything differs.
  bool rests_as_before();
  // Before the couplings are solved with every car standing: what they are solved from. After:
  // kept when they left every car just where it stood.
  void note_rest();
  void keep_rest(bool overload_quiet);

  bool pipe_connected(size_t ahead) const;

 private:
  void slack(size_t j, double h, std::vector<double>& hold);
  bool stays_held(const double* net_force, const double* holding, size_t n) const;
  double gap(size_t i, double shift_ahead, double shift_behind) const {
    return joints[i].gap(cars[i].position + shift_ahead, cars[i + 1].position + shift_behind);
  }
  // `joined`: whether each car's pipe joins the next one's.
  void drive_pipe(size_t loco, float flow, const uint8_t* joined);

 public:
  Train& train;
  std::vector<Car>& cars;
  std::vector<double> mass;
  std::vector<CouplingJoint> joints;
  std::vector<double> hold, net, gaps;
  // The coupler sub-steps' state, filled afresh by every integration: kept per thread, since a
  // train steps twenty times a second and would allocate it at every step.
  std::vector<double>& predicted;
  std::vector<double>& velocity;
  std::vector<double>& shift;
};

}  // namespace tarvelo::simulation
