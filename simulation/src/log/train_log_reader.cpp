/*
 * Reads tapes back into records, also while they are still being written. TrainLogReader::read
 * takes the bytes added since the last call, cuts them into complete lines and hands each to
 * parse_tape_line, which refuses a line as a whole if a needed field is bad. consumed_ is the byte
 * position up to which lines have been taken, and it moves only past a line's end. Refused lines
 * are counted, not kept.
 */
#include "tarvelo/simulation/log/train_log.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tarvelo::simulation {
namespace {

constexpr size_t kMaxFields = 64;
// Lines with 45 or 46 fields are accepted too; the last two used fields then get defaults.
constexpr size_t kMinFields = 45;
constexpr size_t kUsedFields = 47;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole field as one finite number; an optional single '+' leads.
std::optional<double> field_number(std::string_view s) {
  s = trim_blanks(s);
  // std::from_chars takes neither a leading '+' nor blanks, so both are removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Text left over after the number, as in "12a", makes the field invalid, and so do "inf" and
  // "nan".
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rounded half away from zero, held within the type: a tape may carry anything.
template <typename T>
T rounded(double v) {
  const double r = std::round(v);
  if (std::isnan(r)) return T{0};  // huge fields of opposite signs can cancel to NaN
  // The bounds are tested before the cast, since casting a value outside the type is undefined.
  // For uint8_t, 300 gives 255 and -4 gives 0.
  if (r <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

template <typename T>
T rounded_positive(double v) {
  const T r = rounded<T>(v);
  return r > 0 ? r : T{0};
}

float to_float(double v) {
  constexpr double top = std::numeric_limits<float>::max();
  // A double beyond float's range is held at the largest float, because the plain conversion would
  // be undefined.
  return static_cast<float>(v > top ? top : v < -top ? -top : v);
}

// Undoes the factor that format_tape_line applies to its pressures.
float pressure(double psi) { return to_float(psi / kTapePsiPerAtm); }

}  // namespace

std::optional<TrainLogRecord> parse_tape_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::array<double, kUsedFields> f{};
  size_t count = 0;
  for (size_t start = 0;;) {
    const size_t hash = line.find('#', start);
    const std::string_view text =
        line.substr(start, hash == std::string_view::npos ? line.npos : hash - start);
    // Fields past the 47th are counted but not parsed, so they may hold any text; more than 64
    // refuse the line.
    if (++count > kMaxFields) return std::nullopt;
    if (count <= kUsedFields) {
      const auto v = field_number(text);
      if (!v) return std::nullopt;
      f[count - 1] = *v;
    }
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  if (count < kMinFields) return std::nullopt;
  TrainLogRecord r;
  r.speed = to_float(f[0]);
  // Each part is rounded by itself and the sum is formed in double, so huge values cannot overflow
  // an integer: 1, 2, 3 gives 3600 + 120 + 3 = 3723.
  r.time = rounded<int32_t>(std::round(f[3]) + std::round(f[1]) * 3600 + std::round(f[2]) * 60);
  r.signal_code = f[4] > 0 ? rounded<int32_t>(f[4]) : 0;
  r.signal_distance = to_float(f[9]);
  r.brake_pipe = pressure(f[6]);
  r.independent_cylinder = pressure(f[7]);
  r.brake_cylinder = pressure(f[8]);
  r.x = to_float(f[11]);
  r.y = to_float(f[12]);
  r.z = to_float(f[13]);
  r.tile_x = rounded<int32_t>(f[14]);
  r.tile_z = rounded<int32_t>(f[15]);
  r.throttle = rounded_positive<int32_t>(f[19]);
  // The two fields go back into bits 1 and 2, from which the writer made them.
  r.pantographs = static_cast<uint8_t>((f[21] != 0 ? 1 : 0) | (f[22] != 0 ? 2 : 0));
  r.limit = to_float(f[26]);
  r.sand = to_float(f[28]);
  r.consumption = to_float(f[29]);
  r.clock_hour = rounded_positive<uint16_t>(f[30]);
  r.clock_minute = rounded_positive<uint16_t>(f[31]);
  r.clock_second = rounded_positive<uint16_t>(f[32]);
  r.mass = f[33];
  r.cars = rounded_positive<int32_t>(f[34]);
  r.locomotives = rounded_positive<int32_t>(f[35]);
  r.length = f[37];
  r.engine_code = rounded_positive<uint8_t>(f[38]);
  r.season = rounded_positive<uint8_t>(f[39]);
  r.weather = rounded_positive<uint8_t>(f[40]);
  r.ep_brake = f[41] != 0;
  r.equalising_reservoir = count > 45 ? pressure(f[45]) : 0.0f;
  // -1 marks a line without this field, since 0 may be a real position.
  r.kilometre = count >= 47 ? to_float(f[46]) : -1.0f;
  return r;
}

// Returns true if complete lines were taken or the records were reset. A file that cannot be
// opened leaves the records as they are.
bool TrainLogReader::read() {
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  opened_ = file != nullptr;
  if (!file) return false;
  bool changed = false;
  uint64_t size = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    size = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  // A tape shorter than what was already taken has been replaced or cut, so reading starts again
  // from its beginning.
  if (size < consumed_) {
    records_.clear();
    unreadable_ = 0;
    consumed_ = 0;
    changed = true;
  }
  std::string text;
  if (size != consumed_ && std::fseek(file, static_cast<long>(consumed_), SEEK_SET) == 0) {
    text.resize(size - consumed_);
    // fread may deliver less than asked; the text shrinks to what came.
    text.resize(std::fread(text.data(), 1, text.size(), file));
  }
  std::fclose(file);
  // A last line without its newline may still be growing. From "a\nb" only "a\n" is taken, and "b"
  // is read again next time.
  const size_t last = text.rfind('\n');
  if (last == std::string::npos) return changed;
  const std::string_view taken(text.data(), last + 1);
  for (size_t start = 0; start < taken.size();) {
    const size_t end = taken.find('\n', start);
    const std::string_view one = taken.substr(start, end - start);
    start = end + 1;
    if (one.empty() || one == "\r") continue;
    if (auto record = parse_tape_line(one))
      records_.push_back(*record);
    else
      ++unreadable_;
  }
  consumed_ += taken.size();
  return true;
}

}  // namespace tarvelo::simulation
