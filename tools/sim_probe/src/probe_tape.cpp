/*
 * Writes speed-recorder tapes from lines of text and reads them back as text. Both directions walk
 * the record through each_member, so a field has the same position in the input and in a printed
 * "rec" line. Writing opens the log, adds one record per line and closes it; reading polls the
 * tape once per input line, then prints the records and a summary.
 */
#include "probe_tape.h"

#include "probe_fields.h"
#include "tarvelo/simulation/log/train_log.h"
#include "tarvelo/tools/sim_probe.h"

#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

namespace tarvelo::tools {
namespace {

using simulation::TrainLogRecord;

// The record's members in their tape order, for reading and printing alike.
template <typename Record, typename F>
void each_member(Record& r, F&& f) {
  // The comma operator runs the calls from left to right, which the field counter in record_from
  // relies on.
  f(r.speed), f(r.time), f(r.signal_code), f(r.signal_distance), f(r.brake_pipe), f(r.independent_cylinder);
  f(r.brake_cylinder), f(r.tile_x), f(r.tile_z), f(r.x), f(r.y), f(r.z), f(r.throttle), f(r.pantographs);
  f(r.limit), f(r.sand), f(r.consumption), f(r.clock_hour), f(r.clock_minute), f(r.clock_second), f(r.mass);
  f(r.cars), f(r.locomotives), f(r.length), f(r.engine_code), f(r.season), f(r.weather), f(r.ep_brake);
  f(r.equalising_reservoir), f(r.kilometre);
}
// Must equal the number of calls in each_member. With a call more than this, the last member would
// find no field and every line would be refused.
constexpr size_t kMembers = 30;

std::optional<TrainLogRecord> record_from(std::string_view line) {
  const ProbeArgs a(split_fields(line));
  if (a.size() != kMembers) return std::nullopt;
  TrainLogRecord r;
  size_t i = 0;
  bool ok = true;
  each_member(r, [&](auto& m) {
    using T = std::remove_reference_t<decltype(m)>;
    const size_t at = i++;
    if constexpr (std::is_same_v<T, bool>) {
      const auto v = a.flag(at);
      ok = ok && v;
      if (v) m = *v;
    } else if constexpr (std::is_floating_point_v<T>) {
      // Tested before the signed case because is_signed_v is true for floating-point types as
      // well.
      const auto v = a.number(at);
      ok = ok && v;
      if (v) m = static_cast<T>(*v);
    } else if constexpr (std::is_signed_v<T>) {
      const auto v = a.i32(at);
      ok = ok && v;
      if (v) m = *v;
    } else {
      const auto v = a.u32(at);
      // Refuses what the member cannot hold: for an 8-bit one, 256 fails instead of wrapping to 0.
      ok = ok && v && *v <= std::numeric_limits<T>::max();
      if (ok) m = static_cast<T>(*v);
    }
  });
  return ok ? std::optional(r) : std::nullopt;
}

std::string record_line(const TrainLogRecord& r) {
  std::string line = "rec";
  each_member(r, [&](const auto& m) {
    using T = std::remove_cvref_t<decltype(m)>;
    char text[64];
    if constexpr (std::is_same_v<T, float>)
      std::snprintf(text, sizeof text, " %.9g", double{m});
    else if constexpr (std::is_same_v<T, double>)
      std::snprintf(text, sizeof text, " %.17g", m);
    else
      std::snprintf(text, sizeof text, " %lld", static_cast<long long>(m));
    line += text;
  });
  return line;
}

std::string spans(std::string_view name, const std::vector<std::pair<uint64_t, uint64_t>>& list) {
  std::string out(name);
  for (const auto& [first, count] : list) out += " " + std::to_string(first) + ":" + std::to_string(count);
  return out;
}

}  // namespace

int run_tape_write(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  if (args.size() != 8) {
    err << "usage: tarvelo-sim-probe --tape-write FOLDER NAME Y M D h m s\n";
    return kSimProbeUsage;
  }
  // Skips FOLDER and NAME, so field 0 is the year. The fields are views into args.
  const ProbeArgs a({args.begin() + 2, args.end()});
  const auto year = a.i32(0), month = a.i32(1), day = a.i32(2), hour = a.i32(3), minute = a.i32(4),
             second = a.i32(5);
  if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12) {
    err << "usage: tarvelo-sim-probe --tape-write FOLDER NAME Y M D h m s\n";
    return kSimProbeUsage;
  }
  std::tm start{};
  // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  start.tm_year = *year - 1900;
  start.tm_mon = *month - 1;
  start.tm_mday = *day;
  start.tm_hour = *hour;
  start.tm_min = *minute;
  start.tm_sec = *second;
  simulation::TrainLog log;
  if (!log.open(args[0], args[1], start)) {
    err << "the tape cannot be written: " << log.path().string() << '\n';
    return kSimProbeLoadFailed;
  }
  std::string line;
  for (uint64_t number = 1; std::getline(in, line); ++number) {
    const auto record = record_from(line);
    if (!record) {
      err << "line " << number << ": expected " << kMembers << " record members\n";
      return kSimProbeUsage;
    }
    log.write(*record);
  }
  // Closed before the path is printed, so whoever waits for that line finds the tape finished.
  log.close();
  out << log.path().string() << '\n';
  return kSimProbeOk;
}

int run_tape_read(const std::string& path, std::istream& in, std::ostream& out) {
  simulation::TrainLogReader reader(path);
  std::string line;
  // The text of the input line does not matter; its arrival asks for one read. The flush lets a
  // script add to the tape, ask again and wait for the answer.
  while (std::getline(in, line)) {
    const bool changed = reader.read();
    out << (changed ? 1 : 0) << ' ' << reader.records().size() << ' ' << reader.unreadable() << ' '
        << reader.consumed() << '\n'
        << std::flush;
  }
  for (const auto& r : reader.records()) out << record_line(r) << '\n';
  const auto s = reader.summary();
  ProbeLine summary;
  // The string_view is needed: a bare literal would pick the bool overload and print 1.
  summary.add(std::string_view("summary")).add(s.distance).add(s.lines).add(s.top_speed).add(s.top_excess);
  out << summary.str() << ' ' << spans("stops", s.stops) << ' ' << spans("overspeeds", s.overspeeds) << '\n';
  return kSimProbeOk;
}

}  // namespace tarvelo::tools
