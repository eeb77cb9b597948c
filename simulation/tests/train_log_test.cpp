// Speed-recorder tapes: when lines fall due, what a line holds, how odd lines read, how a tape
// that is still being written is taken in, and the summary of stops and overspeeds.
#include "tarvelo/simulation/log/train_log.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvelo::simulation {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// tm counts years from 1900 and months from 0, so these values read as 2026.01.02 03:04:05, the
// stamp the file name test expects. The braces zero the members not set here.
std::tm start_time() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  return t;
}

// Begins with one empty field, so n separators give n + 1 fields and an empty line still gives
// one. The line end is not stripped and stays in the last field.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '#')
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

// n '#'-joined fields of the same text.
std::string line_of(size_t n, const std::string& field = "1") {
  // The first field is laid down before the loop, so n fields carry n - 1 separators; an n of 0
  // gives one field as well.
  std::string out = field;
  for (size_t i = 1; i < n; ++i) out += "#" + field;
  return out;
}

TEST(TrainLog, LinesFallDueOncePerSimulatedSecond) {
  TempDir dir("train-log");
  TrainLog log;
  EXPECT_FALSE(log.due(5.0)) << "no file, no line";
  ASSERT_TRUE(log.open(dir.path(), "loco", start_time()));
  std::vector<int> due_steps;
  // Twenty steps of 0.05 s make one second, hence lines at steps 20, 40 and 60. The sum has to
  // tolerate rounding, since 0.05 has no exact binary form and a late line would show as step 21.
  for (int step = 1; step <= 60; ++step)
    if (log.due(0.05)) due_steps.push_back(step);
  EXPECT_EQ(due_steps, (std::vector<int>{20, 40, 60}));
  EXPECT_TRUE(log.due(2.5));
  EXPECT_FALSE(log.due(0.05)) << "a long step drops what is left over";
  log.close();
  EXPECT_FALSE(log.due(1.0));
  // After a failed open the log must behave as one without a file: the write is dropped and not
  // counted.
  EXPECT_FALSE(log.open(dir / "missing", "loco", start_time()));
  log.write(TrainLogRecord{});
  EXPECT_EQ(log.lines(), 0u);
}

TEST(TrainLog, FileNameCarriesTheStartAndACleanedCarName) {
  TempDir dir("train-log");
  TrainLog log;
  ASSERT_TRUE(log.open(dir.path(), "A/B:C", start_time()));
  EXPECT_EQ(log.path(), dir / "2026.01.02_03_04_05_A_B_C_trainlog_rts.txt");
  // The eight characters from the quote to \x1f each become an underscore, which with the
  // separator before the name makes nine. The two bytes above the ASCII range are kept, so names
  // in other scripts survive.
  EXPECT_EQ(tape_file_name("\"*<>?\\|\x1f\xd0\x96", start_time()),
            "2026.01.02_03_04_05_________\xd0\x96_trainlog_rts.txt");
  log.write(TrainLogRecord{});
  log.write(TrainLogRecord{});
  // The size is taken while the log is still open; lines held in a buffer until close would leave
  // the file short here.
  EXPECT_EQ(read_file(log.path()).size(), format_tape_line(TrainLogRecord{}).size() * 2)
      << "flushed per line";
  log.close();
  EXPECT_EQ(log.lines(), 2u);
  EXPECT_FALSE(log.path().empty());
}

TEST(TrainLog, GameTimeIsWrittenWithinTheDay) {
  // Times wrap into one day: -1 becomes 86399 s, or 23:59:59, and 90000 leaves 3600 s, or 1:0:0.
  // Whole days either side of zero are written as hour 24. The smallest int32_t leaves 74752 s, or
  // 20:45:52, and checks that the wrap does not overflow.
  struct Case {
    int32_t time;
    const char *h, *m, *s;
  } cases[] = {{-1, "23", "59", "59"},  {90000, "1", "0", "0"},
               {86400, "24", "0", "0"}, {-86400, "24", "0", "0"},
               {3723, "1", "2", "3"},   {std::numeric_limits<int32_t>::min(), "20", "45", "52"}};
  for (const Case& c : cases) {
    TrainLogRecord r;
    r.time = c.time;
    const auto f = fields(format_tape_line(r));
    ASSERT_EQ(f.size(), 47u);
    EXPECT_EQ(f[1] + ":" + f[2] + ":" + f[3], std::string(c.h) + ":" + c.m + ":" + c.s) << c.time;
  }
}

TEST(TrainLog, ARecordReadsBackFromItsLine) {
  TrainLogRecord r;
  r.speed = -12.5f;
  r.time = 3723;
  r.signal_code = 3;
  r.signal_distance = 812.125f;
  r.brake_pipe = 5.0f;
  r.brake_cylinder = 3.8f;
  r.tile_x = -6000;
  r.tile_z = 14000;
  r.x = 1023.5f;
  r.y = -20.25f;
  r.throttle = 7;
  r.pantographs = 2;
  r.limit = 22.25f;
  r.clock_hour = 23;
  r.clock_second = 59;
  r.mass = 1.25e6;
  r.cars = 40;
  r.locomotives = 2;
  r.length = 612.5;
  r.engine_code = 3;
  r.season = 3;
  r.weather = 2;
  r.ep_brake = true;
  r.equalising_reservoir = 4.8f;
  r.kilometre = 123.5f;
  const std::string line = format_tape_line(r);
  ASSERT_TRUE(line.ends_with("\r\n"));
  const auto back = parse_tape_line(line);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->brake_pipe, 5.0f, 0.001f);
  EXPECT_NEAR(back->brake_cylinder, 3.8f, 0.001f);
  EXPECT_NEAR(back->equalising_reservoir, 4.8f, 0.001f);
  // The tape holds pressures in another unit (14.69 there reads as 1.0), so those three come back
  // only nearly equal. They are checked with a tolerance above and then overwritten, which lets
  // one comparison demand exact equality of every other member.
  TrainLogRecord same = *back;
  same.brake_pipe = r.brake_pipe;
  same.brake_cylinder = r.brake_cylinder;
  same.equalising_reservoir = r.equalising_reservoir;
  EXPECT_EQ(same, r);
}

TEST(TrainLog, OddLinesReadOrFailAsTheFormatSays) {
  const auto zeros = [](size_t n) { return line_of(n, "0"); };
  // 45 fields are the least that make a record and 64 the most. The 46th is the equalising
  // reservoir and the 47th the kilometre, which default to 0 and -1 when absent. Fields after the
  // 47th need not be numbers.
  EXPECT_FALSE(parse_tape_line(line_of(44)));
  const auto short_line = parse_tape_line(line_of(45, "1"));
  ASSERT_TRUE(short_line);
  EXPECT_EQ(short_line->equalising_reservoir, 0);
  EXPECT_EQ(short_line->kilometre, -1);
  const auto no_kilometre = parse_tape_line(line_of(46, "14.69"));
  ASSERT_TRUE(no_kilometre);
  EXPECT_FLOAT_EQ(no_kilometre->equalising_reservoir, 1.0f);
  EXPECT_EQ(no_kilometre->kilometre, -1);
  EXPECT_TRUE(parse_tape_line(line_of(64)));
  EXPECT_FALSE(parse_tape_line(line_of(65)));
  EXPECT_TRUE(parse_tape_line(zeros(47) + "#anything"));
  const auto plus = parse_tape_line(" +12.5\t#" + zeros(46) + "\r\n");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->speed, 12.5f);
  // One unreadable field refuses the whole line, though the other 46 are good. 1e999 is well
  // formed but overflows a double, so it is refused like the words for infinity and not-a-number.
  for (const char* bad : {"", " ", "12abc", "inf", "nan", "1e999", "++1", "+ 1", "0x10"})
    EXPECT_FALSE(parse_tape_line(std::string(bad) + "#" + zeros(46))) << '"' << bad << '"';
  // Integers beyond their member's range are held at its ends; negative counts read as 0.
  std::vector<std::string> f(47, "0");
  // The time adds up as 3 h, -1 min and 1 s, or 10741 s. Rounding halves to even would give 2, 0
  // and 0 instead.
  f[1] = "2.5", f[2] = "-0.5", f[3] = "0.5";
  f[14] = "1e12", f[15] = "-1e12", f[19] = "-4", f[30] = "70000", f[31] = "-3", f[34] = "5e9";
  // Field 21, the pantographs, is not rounded to nearest as the weather in field 40 is: 0.1 reads
  // as 1, where 1.5 in the weather reads as 2.
  f[38] = "300", f[40] = "1.5", f[4] = "-2", f[21] = "0.1";
  std::string text = f[0];
  for (size_t i = 1; i < f.size(); ++i) text += "#" + f[i];
  const auto held = parse_tape_line(text);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->time, 3 * 3600 - 60 + 1) << "halves round away from zero";
  EXPECT_EQ(held->tile_x, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(held->tile_z, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(held->throttle, 0);
  EXPECT_EQ(held->clock_hour, 65535);
  EXPECT_EQ(held->clock_minute, 0);
  EXPECT_EQ(held->cars, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(held->engine_code, 255);
  EXPECT_EQ(held->weather, 2);
  EXPECT_EQ(held->signal_code, 0);
  EXPECT_EQ(held->pantographs, 1);
}

TEST(TrainLog, DamagedLinesNeverBreakTheReader) {
  std::vector<std::string> f(47, "0");
  // Multiplied out to seconds in doubles, these would overflow to plus and minus infinity, whose
  // sum is not a number and has no valid conversion to an integer. The reader has to arrive at 0
  // instead.
  f[1] = "1e308", f[2] = "-1e308";
  std::string huge = f[0];
  for (size_t i = 1; i < f.size(); ++i) huge += "#" + f[i];
  const auto cancelled = parse_tape_line(huge);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->time, 0) << "hours and minutes beyond every range cancel out";
  TrainLogRecord r;
  r.speed = 12.25f;
  r.mass = 5e5;
  r.kilometre = 17.5f;
  const std::string line = format_tape_line(r);
  // A cut inside a number can leave a shorter valid number, so a cut line may still parse. What
  // must hold is the field count: 44 separators for the 45 fields a record needs.
  for (size_t n = 0; n <= line.size(); ++n) {
    const auto cut = parse_tape_line(line.substr(0, n));
    if (cut) {
      EXPECT_GE(std::count(line.begin(), line.begin() + static_cast<long>(n), '#'), 44);
    }
  }
  // A fixed seed and unsigned wrap-around give the same damage on every run, so a failure can be
  // repeated. Positions and bytes come from the upper bits, as the low bits of such a generator
  // repeat quickly.
  uint64_t state = 24;
  for (int round = 0; round < 2000; ++round) {
    std::string flipped = line;
    for (int k = 0; k < 3; ++k) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      flipped[(state >> 33) % flipped.size()] = static_cast<char>(state >> 56);
    }
    if (const auto back = parse_tape_line(flipped)) {
      EXPECT_TRUE(std::isfinite(back->speed));
    }
  }
}

TEST(TrainLog, AGrowingTapeIsTakenInWholeLineByWholeLine) {
  TempDir dir("train-log");
  const auto path = dir / "tape.txt";
  const std::string line = format_tape_line(TrainLogRecord{});
  TrainLogReader reader(path);
  EXPECT_FALSE(reader.read());
  EXPECT_FALSE(reader.opened());
  write_file(path, line + line.substr(0, 30));
  EXPECT_TRUE(reader.read());
  EXPECT_TRUE(reader.opened());
  EXPECT_EQ(reader.records().size(), 1u);
  EXPECT_EQ(reader.consumed(), line.size());
  EXPECT_FALSE(reader.read()) << "the half line waits";
  // The file is longer than what was consumed, so reading resumes after the first line and adds
  // one record. The blank lines count neither as records nor as unreadable; only the broken one
  // does.
  write_file(path, line + line + "\r\n\nbroken\r\n");
  EXPECT_TRUE(reader.read());
  EXPECT_EQ(reader.records().size(), 2u);
  EXPECT_EQ(reader.unreadable(), 1u);
  write_file(path, line);
  EXPECT_TRUE(reader.read()) << "a shorter file is a new tape";
  EXPECT_EQ(reader.records().size(), 1u);
  EXPECT_EQ(reader.unreadable(), 0u);
  EXPECT_EQ(reader.consumed(), line.size());
}

TEST(TrainLog, SummaryFindsStopsAfterMovementAndOverspeeds) {
  TempDir dir("train-log");
  TrainLog log;
  ASSERT_TRUE(log.open(dir.path(), "loco", start_time()));
  // Each line stands for one second, so a run of n lines adds n times the absolute speed to the
  // distance. The line numbers in the notes below count from 0.
  const auto at = [&](float speed, float limit, int times) {
    TrainLogRecord r;
    r.speed = speed;
    r.limit = limit;
    for (int i = 0; i < times; ++i) log.write(r);
  };
  at(0, 20, 15);      // standing before the start: no stop
  at(-10, 20, 3);     // 15..17
  at(0.05f, 20, 12);  // 18..29: one stop of 12
  at(10, 20, 2);
  at(0, 20, 9);   // too short for a stop
  at(21, 20, 2);  // 41, 42
  at(20.1f, 20, 1);
  at(23, 20, 1);  // 44
  log.close();
  TrainLogReader reader(log.path());
  ASSERT_TRUE(reader.read());
  const TrainLogSummary s = reader.summary();
  EXPECT_EQ(s.lines, 45u);
  EXPECT_NEAR(s.distance, 30 + 12 * 0.05 + 20 + 42 + 20.1 + 23, 1e-4);
  EXPECT_EQ(s.top_speed, 23);
  using Spans = std::vector<std::pair<uint64_t, uint64_t>>;
  EXPECT_EQ(s.stops, (Spans{{18, 12}}));
  EXPECT_EQ(s.overspeeds, (Spans{{41, 2}, {44, 1}}));
  EXPECT_FLOAT_EQ(s.top_excess, 3);
  const auto series = reader.series();
  ASSERT_EQ(series.size(), 45u);
  EXPECT_NEAR(series[17], 30, 1e-9);
  EXPECT_NEAR(series.back(), s.distance, 1e-9);
}

}  // namespace
}  // namespace tarvelo::simulation
