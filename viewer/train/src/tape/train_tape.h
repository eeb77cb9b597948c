#pragma once
// The speed-recorder tape of one car and the brake log beside it: started and stopped on a
// locomotive (by the player or its DLL), a line each second of the simulation and the log's rows.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/simulation/log/train_log.h"
#include "tarvelo/viewer/train/tape/brake_log.h"

namespace tarvelo::viewer {

class TrainModel;

class TrainTape {
 public:
  // Rolls on car `car` of Unit `unit` into a new file of the tapes folder, with the brake log
  // beside it; false when the indexes are out of range or the file cannot be opened (the status
  // text says so).
  bool start(TrainModel& model, std::size_t unit, std::size_t car);
  // The stop's reason may be null.
  void stop(TrainModel& model, const char* reason = nullptr);
  // The player's key: stops a rolling tape, else starts one on the driven locomotive.
  void toggle(TrainModel& model);
  void tell_status(TrainModel& model);
  // The DLLs' request of the step to start the tape on a car of the player's train, or to stop it.
  void take_dll_request(TrainModel& model);
  // The step's share: the line of each second and the log's rows.
  void write_step(TrainModel& model);
  // One line of the tape from the view's state of that car.
  simulation::TrainLogRecord line(TrainModel& model, std::size_t unit, std::size_t car);

  // The recorded car: its id (0 none) and where it is now (Unit and car index).
  std::uint32_t recorded_car() const { return car_; }
  void record_car(std::uint32_t id) { car_ = id; }
  std::optional<std::pair<std::size_t, std::size_t>> find_car(const TrainModel& model) const;
  // What the lines carry as the signal's distance while no signal ahead is known: the last one seen.
  void set_signal_distance(float metres) { signal_distance_ = metres; }

  bool is_open() const { return log_.is_open(); }
  const std::filesystem::path& path() const { return log_.path(); }
  std::uint64_t lines() const { return log_.lines(); }
  // The tape's file alone, as start opens it: `name` in `folder`, stamped with `start`.
  bool open_file(const std::filesystem::path& folder, std::string_view name, const std::tm& start) {
    return log_.open(folder, name, start);
  }
  // The brake log beside the open tape: made anew, without rows.
  void open_brake_log();
  bool brake_log_open() const { return brake_log_ != nullptr; }
  const std::filesystem::path& brake_log_path() const { return brake_log_path_; }

 private:
  static std::tm local_now();
  void update_brake_log(TrainModel& model, double dt);
  void write_brake_log_header();

  simulation::TrainLog log_;
  std::uint32_t car_ = 0;
  float signal_distance_ = 0;  // the last the line knew
  BrakeLogStream brake_log_;
  std::filesystem::path brake_log_path_;
  double brake_log_time_ = 0;
  double brake_log_countdown_ = 0;
  std::vector<std::uint64_t> brake_log_cars_;  // the cars the last header named
  BrakeLogControls brake_log_last_;            // the controls of its last row
};

}  // namespace tarvelo::viewer
