#pragma once
// Speed-recorder tapes: one '#'-separated line of 47 fields per simulated second, written while
// the tape rolls and read back, also while it still grows.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

// Tapes keep pressures in psi; the record keeps them in kgf/cm2.
inline constexpr double kTapePsiPerAtm = 14.69;

struct TrainLogRecord {
  float speed = 0;   // m/s, signed
  int32_t time = 0;  // game time of day, seconds
  int32_t signal_code = 0;
  float signal_distance = 0;
  float brake_pipe = 0;  // kgf/cm2
  float independent_cylinder = 0;
  float brake_cylinder = 0;
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  float x = 0;
  float y = 0;
  float z = 0;
  int32_t throttle = 0;
  uint8_t pantographs = 0;  // bit 0 pantograph 1 up, bit 1 pantograph 2 up
  float limit = 0;          // m/s
  float sand = 0;
  float consumption = 0;
  uint16_t clock_hour = 0;  // the computer's clock when the line was made
  uint16_t clock_minute = 0;
  uint16_t clock_second = 0;
  double mass = 0;  // kg
  int32_t cars = 0;
  int32_t locomotives = 0;
  double length = 0;        // m
  uint8_t engine_code = 0;  // 3 electric, 2 diesel, else 0
  uint8_t season = 0;
  uint8_t weather = 0;
  bool ep_brake = false;
  float equalising_reservoir = 0;
  float kilometre = -1;  // -1 when there is none

  bool operator==(const TrainLogRecord&) const = default;
};

// The tape's line for a record, with its "\r\n"; empty when formatting fails, at most 1023 bytes.
std::string format_tape_line(const TrainLogRecord& record);
// One line without its line end (trailing '\r' and '\n' are dropped first); nothing when it is
// unreadable.
std::optional<TrainLogRecord> parse_tape_line(std::string_view line);
// "<YYYY>.<MM>.<DD>_<hh>_<mm>_<ss>_<name>_trainlog_rts.txt", the name's characters that files
// cannot carry turned into '_'.
std::string tape_file_name(std::string_view name, const std::tm& start);

class TrainLog {
 public:
  TrainLog() = default;
  ~TrainLog();
  TrainLog(const TrainLog&) = delete;
  TrainLog& operator=(const TrainLog&) = delete;

  // Starts a new tape in the folder; false when the file cannot be made.
  bool open(const std::filesystem::path& folder, std::string_view name, const std::tm& start);
  // Counts simulated time; true once a second has gathered (longer steps drop the rest).
  bool due(double dt);
  // Writes and flushes one line, so a reader sees it at once.
  void write(const TrainLogRecord& record);
  // The path and line count stay for the stop message.
  void close();

  bool is_open() const { return file_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }
  uint64_t lines() const { return lines_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  double accumulator_ = 0;
  uint64_t lines_ = 0;
};

struct TrainLogSummary {
  double distance = 0;  // m
  uint64_t lines = 0;
  float top_speed = 0;
  std::vector<std::pair<uint64_t, uint64_t>> stops;       // first record, records
  std::vector<std::pair<uint64_t, uint64_t>> overspeeds;  // first record, records
  float top_excess = 0;                                   // m/s above the limit
};

class TrainLogReader {
 public:
  explicit TrainLogReader(std::filesystem::path path) : path_(std::move(path)) {}

  // Takes in the whole lines the file gained since the last call; a file that shrank is read
  // again from its start. True when anything was taken or dropped.
  bool read();
  TrainLogSummary summary() const;
  // Per record the metres travelled up to and including it.
  std::vector<double> series() const;

  const std::filesystem::path& path() const { return path_; }
  const std::vector<TrainLogRecord>& records() const { return records_; }
  uint64_t unreadable() const { return unreadable_; }
  uint64_t consumed() const { return consumed_; }
  bool opened() const { return opened_; }

 private:
  std::filesystem::path path_;
  std::vector<TrainLogRecord> records_;
  uint64_t unreadable_ = 0;
  uint64_t consumed_ = 0;
  bool opened_ = false;
};

}  // namespace tarvelo::simulation
