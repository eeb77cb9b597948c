#pragma once
// A capture run's driver of the player's train: steps worked through the frame's keys, as a
// player presses them, each waiting for the train to do what it asked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::viewer {

struct CaptureDriving {
  std::vector<std::string> steps;
  bool parsed = false;
  std::size_t index = 0;       // the step at work
  std::uint64_t frames = 0;    // frames the step has waited
  std::uint64_t no_train = 0;  // frames without a driven train on the track
  double run = 0.0;            // metres the train has run since the first step
  double step_run = 0.0;       // `run` when the step began
  double top_speed = 0.0;      // m/s
  std::uint64_t still = 0;     // frames in a row the train has stood
  bool asked = false;          // the step's one key was pressed
  double step_seconds = 0.0;   // simulated time the step has waited
  double still_seconds = 0.0;  // simulated time in a row the train has stood
  // A halt's stop point when last seen ahead, and `run` then: a front that has just passed it
  // stands that much beyond it.
  std::optional<double> halt_ahead;
  double halt_ahead_run = 0.0;
  std::string failure;  // why the steps stopped short; empty while they hold
};

// How long a step waits, in simulated seconds: a handle moves within a few presses, so a key
// step that does not finish cannot be done from the view; a train that stands this long while
// it should run never gets there.
inline constexpr double kDrivingStandingSpeed = 0.05;  // m/s
inline constexpr double kKeyStepSeconds = 30.0;
inline constexpr double kStandingSeconds = 120.0;
inline constexpr double kMovingStepSeconds = 1800.0;

// "release; notch 4; run 500" gives its three steps, trimmed; empty steps are left out.
std::vector<std::string> driving_steps(const std::string& plan);

}  // namespace tarvelo::viewer
