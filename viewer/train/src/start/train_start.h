#pragma once
// How the player's train starts and where the player is put once it stands on the track, as the
// command line, the trains window or the activity chose; and whether the start-up train still
// waits for its cars' models before it goes to its path.

#include <cstdint>
#include <optional>

#include "tarvelo/formats/route/route_position.h"

namespace tarvelo::formats {
struct Activity;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

class TrainStart {
 public:
  // The state in which the player's locomotives start and their DLLs are entered: 0 cold, 1 on,
  // 2 running, -1 not given (then the activity says, or the DLLs' host).
  std::int32_t mode() const { return mode_; }
  // Where the player is put: 1 in the cab, 2 beside the car, 3 above the train, 4 at place();
  // 0 once he was put.
  std::uint8_t spawn() const { return spawn_; }
  const std::optional<formats::RoutePosition>& place() const { return place_; }
  // The loading waits for the driven cab.
  bool in_cab() const { return in_cab_; }
  bool awaits_path_start() const { return awaits_path_start_; }

  // The command line's start.
  void choose(std::int32_t mode, std::uint8_t spawn, bool in_cab) {
    mode_ = mode;
    spawn_ = spawn;
    in_cab_ = in_cab;
  }
  // The trains window's state for the next consist, the server's for the train it hands over, or
  // the activity's when none was given.
  void choose_mode(std::int32_t mode) { mode_ = mode; }
  // Where the activity puts the player, whatever the command line chose.
  void place_as_activity_says(const formats::Activity& activity);
  // Where the player is to be put, once: spawn() is 0 from now on.
  std::uint8_t take_spawn() {
    const std::uint8_t spawn = spawn_;
    spawn_ = 0;
    return spawn;
  }

  // The start-up train just loaded waits for its cars' models before it goes to its path.
  void wait_for_path_start() { awaits_path_start_ = true; }
  // It goes to its path now, or stays where it was put back.
  void end_path_start_wait() { awaits_path_start_ = false; }

  // The seams by which tests and the probe say where the player is put, without the rest of a
  // start; the view never calls them.
  void set_spawn_for_tests(std::uint8_t spawn) { spawn_ = spawn; }
  void set_place_for_tests(const formats::RoutePosition& place) { place_ = place; }

 private:
  std::int32_t mode_ = -1;
  std::uint8_t spawn_ = 0;
  std::optional<formats::RoutePosition> place_;
  bool in_cab_ = false;
  bool awaits_path_start_ = false;
};

}  // namespace tarvelo::viewer
