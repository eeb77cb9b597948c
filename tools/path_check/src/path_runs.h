#pragma once
// One path run: the consist put on one or more paths and driven with the route's signals, speed
// limits and traffic control live, then a summary per train.

#include "path_run_context.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/tools/path_driver.h"

#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::simulation {
class Train;
}

namespace tarvelo::tools {

struct PathTrain {
  std::string label;
  std::deque<formats::WagonDefinition> cars;  // the train's cars point into it
  std::unique_ptr<simulation::Train> train;
  std::unique_ptr<PathDriver> driver;
  bool freight = true;
  float waiting = -1;
  double distance_run = 0;
  double worst_excess = 0;
  double top_speed = 0;
  size_t stops = 0;
  bool moving = false;
  size_t passed_at_danger = 0;
  std::deque<std::string> last_lines;
  // Set once the train has arrived and left the track: what its summary reports of its way.
  bool retired = false;
  std::string retired_leg;
  std::optional<double> retired_km;
  ~PathTrain();
};

// Empty on success, else why the train could not be built.
std::string make_consist_train(const core::Vfs& vfs, const std::string& consist, PathTrain& train);

void drive_path(const PathRunContext& context, const std::vector<const formats::TrackPath*>& paths,
                std::ostream& out);

}  // namespace tarvelo::tools
