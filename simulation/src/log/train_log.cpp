/*
 * Writes a running train's state to a text tape, one line of fields separated by '#' for each
 * record. After open, the caller asks due with each time step and calls write when it answers
 * true; due alone keeps the pace, write does not check it. close ends the tape and may be
 * repeated, and open and the destructor both call it. The field order is shared with
 * parse_tape_line, which reads by position.
 */
#include "tarvelo/simulation/log/train_log.h"

namespace tarvelo::simulation {
namespace {

// Characters that a file name cannot carry on the player's system; bytes of UTF-8 names stay.
bool unfit_for_file_name(unsigned char c) {
  // The unsigned type matters: as signed char, UTF-8 bytes from 0x80 up would be negative and
  // count as control characters.
  if (c < 0x20) return true;
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string tape_file_name(std::string_view name, const std::tm& start) {
  char stamp[96];
  // std::tm counts years from 1900 and months from 0.
  std::snprintf(stamp, sizeof stamp, "%04i.%02i.%02i_%02i_%02i_%02i_", start.tm_year + 1900, start.tm_mon + 1,
                start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec);
  std::string out = stamp;
  for (const char c : name) out += unfit_for_file_name(static_cast<unsigned char>(c)) ? '_' : c;
  return out + "_trainlog_rts.txt";
}

std::string format_tape_line(const TrainLogRecord& r) {
  int32_t t = r.time;
  // Brings the time into one day: -60 becomes 86340, printed as 23, 59, 0. Exactly 86400 is kept
  // and prints as hour 24.
  if (t < 0)
    t = t % 86400 + 86400;
  else if (t > 86400)
    t %= 86400;
  const auto psi = [](float atm) { return double{atm} * kTapePsiPerAtm; };
  char line[1024];
  // There are 47 fields, counted from 0 in the reader: 9 is the signal distance, 19 the throttle,
  // 46 the kilometre. The constants fill places the record has no value for, and removing one
  // would shift all fields after it.
  const int n = std::snprintf(
      line, sizeof line,
      "%0.3f#%i#%i#%i#%i#%i#%0.2f#%0.2f# %0.2f#  %0.3f#%i#%0.2f#  "
      "%0.2f#%0.2f#%i#%i#0#0#8#%i#1.00#%i#%i#5#2#0.00#"
      "%0.3f#0#   %0.2f#  %0.2f#%i#%i#%i# %E#%i#%i#1#  %E#%i#%i#%i#%i# 0.00#-4663#%0.3f#%0.3f#%0.3f\r\n",
      double{r.speed}, t / 3600, t % 3600 / 60, t % 60, r.signal_code, 0, psi(r.brake_pipe),
      psi(r.independent_cylinder), psi(r.brake_cylinder), double{r.signal_distance}, r.signal_code,
      double{r.x}, double{r.y}, double{r.z}, r.tile_x, r.tile_z, r.throttle, r.pantographs & 1 ? 1 : 0,
      r.pantographs & 2 ? 1 : 0, double{r.limit}, double{r.sand}, double{r.consumption}, int{r.clock_hour},
      int{r.clock_minute}, int{r.clock_second}, r.mass, r.cars, r.locomotives, r.length, int{r.engine_code},
      int{r.season}, int{r.weather}, r.ep_brake ? 1 : 0, double{r.limit}, psi(r.equalising_reservoir),
      double{r.kilometre});
  if (n < 0) return {};
  // snprintf returns the length it wanted, which may exceed the buffer; then only the 1023
  // characters written are taken.
  return std::string(line, n < static_cast<int>(sizeof line) ? static_cast<size_t>(n) : sizeof line - 1);
}

TrainLog::~TrainLog() { close(); }

bool TrainLog::open(const std::filesystem::path& folder, std::string_view name, const std::tm& start) {
  close();
  path_ = folder / tape_file_name(name, start);
  // A plain file: others may read it while it grows, and it is flushed line by line.
  file_ = std::fopen(path_.c_str(), "wb");
  lines_ = 0;
  return file_ != nullptr;
}

bool TrainLog::due(double dt) {
  if (!file_) return false;
  accumulator_ += dt;
  if (!(accumulator_ >= 1.0)) return false;
  // The remainder carries over, so steps of 0.4 fire at 1.2 and leave 0.2. After a jump of 3.5 the
  // rest is dropped, which gives one line instead of a burst.
  accumulator_ -= 1.0;
  if (accumulator_ >= 1.0) accumulator_ = 0;
  return true;
}

void TrainLog::write(const TrainLogRecord& record) {
  if (!file_) return;
  const std::string line = format_tape_line(record);
  if (line.empty()) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
  ++lines_;
}

void TrainLog::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  accumulator_ = 0;
}

}  // namespace tarvelo::simulation
