// The speed-recorder tape and the brake log beside it, on the demo's goods train run frame by
// frame: the key's messages, what a line holds, the log's rows and events, and a log that cannot
// be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../frame/frame_fixture.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FrameView;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// The demo's goods train driven at 300 on a fresh view, with the language set so that the messages
// can be compared word for word. A failed placement is reported here but does not end the test.
struct TapeView : FrameView {
  TapeView() {
    set_language(1);
    EXPECT_NE(place("Demo_Goods", 300, kRoleDriven), 0u);
  }
  // Runs whole steps, rounded to the nearest count: at 0.05 s a step, 0.95 s is 19 frames. Without
  // the added half, a quotient a hair under 19 would be cut to 18.
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s / kStepSeconds + 0.5); ++i)
      frame(static_cast<float>(kStepSeconds));
  }
  TrainModel& v() { return *view; }
};

std::string read_text(const fs::path& path) {
  // Binary mode keeps the byte order mark and the \r\n line ends as they are in the file, since
  // the tests look at both.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Empty pieces are kept, also the one after a final separator: "a;;b;" by ";" gives four pieces.
// So an index into a row is its column even where cells are blank. The separator must not be
// empty, or the search would find the same place forever.
std::vector<std::string> split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(by, at)) != std::string::npos; at = next + by.size())
    out.push_back(text.substr(at, next - at));
  out.push_back(text.substr(at));
  return out;
}

// The brake log's rows (header lines left out), each split into its cells.
std::vector<std::vector<std::string>> log_rows(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  // Each rfind with position 0 is a test for a prefix. The file's first line begins with the byte
  // order mark, so the header's first word alone would not match it; the empty piece after the
  // last \r\n goes too.
  for (const std::string& line : split(read_text(path), "\r\n"))
    if (!line.empty() && line.rfind("время", 0) != 0 && line.rfind("\xEF\xBB\xBF", 0) != 0)
      rows.push_back(split(line, ";"));
  return rows;
}

TEST(Tape, TheKeyRollsAndStopsTheTapeWithItsLineCount) {
  TapeView t;
  TrainModel& view = t.v();
  view.tape.toggle(view);
  ASSERT_TRUE(view.tape.is_open());
  const std::string name = view.tape.path().filename().string();
  EXPECT_THAT(
      name,
      MatchesRegex("[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}_DemoLoco_trainlog_rts\\.txt"));
  EXPECT_EQ(view.tape.path().parent_path(), settings_folder_cached() / "RTS_TAPES");
  EXPECT_EQ(view.windows.message(), "tape rolling: DemoLoco[0001-0000-0000], file " + name);
  // The eight characters cut off are "_rts.txt", so both files share the rest of their name.
  EXPECT_EQ(view.tape.brake_log_path(),
            view.tape.path().parent_path() / (name.substr(0, name.size() - 8) + "_tarvelo.csv"));
  // 19 steps stay short of the first full second, so the tape stops with no line written.
  t.seconds(0.95);
  view.tape.tell_status(view);
  EXPECT_EQ(view.windows.message(), "the tape records DemoLoco[0001-0000-0000]");
  view.tape.toggle(view);
  EXPECT_EQ(view.windows.message(), "tape stopped: " + name + ", 0 lines");
  EXPECT_FALSE(view.tape.brake_log_open());
  // Car id 0 stands for no recorded car.
  EXPECT_EQ(view.tape.recorded_car(), 0u);

  // Started again, the tape writes one line for each full second: two in 2.0 s.
  view.tape.toggle(view);
  t.seconds(2.0);
  view.tape.toggle(view);
  EXPECT_THAT(view.windows.message(), HasSubstr(", 2 lines"));
  // Once stopped, the status key says nothing new.
  view.tape.tell_status(view);
  EXPECT_THAT(view.windows.message(), HasSubstr(", 2 lines"));
}

TEST(Tape, OnlyALocomotiveThatIsDrivenRecordsAndAGoneOneStopsIt) {
  FrameView none;
  set_language(1);
  none.view->tape.toggle(*none.view);
  EXPECT_EQ(none.view->windows.message(), "the tape records a locomotive: drive one first");
  EXPECT_FALSE(none.view->tape.is_open());

  TapeView t;
  TrainModel& view = t.v();
  // The train has five cars, so index 5 is one past its end; on the next line unit 1 is refused
  // because only one train is placed yet.
  EXPECT_FALSE(view.tape.start(view, 0, 5));
  EXPECT_FALSE(view.tape.start(view, 1, 0));
  const std::uint64_t light = t.place("Demo_Light", 450);
  // Started by unit and car, the tape also takes an engine that is not the driven one; the key
  // goes by the driven train.
  ASSERT_TRUE(view.tape.start(view, 1, 0));
  t.seconds(1.0);
  EXPECT_EQ(view.remove_train(light), "");
  // The removal itself leaves the tape open; the next frame finds the car gone, stops the tape and
  // tells the driver. The line from the second before is still counted.
  t.frame(static_cast<float>(kStepSeconds));
  EXPECT_FALSE(view.tape.is_open());
  EXPECT_THAT(view.windows.message(), MatchesRegex("tape stopped \\(the locomotive is gone\\): .*, 1 lines"));
}

TEST(Tape, ALineKeepsTheLastSignalDistanceAndOnlyTheDrivenCarHasTheHandles) {
  TapeView t;
  TrainModel& view = t.v();
  ASSERT_NE(t.place("Demo_Light", 450), 0u);
  view.keyboard.handles_for_tests()->notch = 4;
  view.day.set_season_weather(2, 2);
  // The fraction shows that a line holds whole seconds, cut and not rounded: 36000.75 gives 36000.
  view.day.set_time_of_day(36000.75);
  ASSERT_TRUE(view.tape.start(view, 0, 0));
  t.frame(0.0f);

  simulation::TrainLogRecord line = view.tape.line(view, 0, 0);
  EXPECT_EQ(line.signal_distance, 0.0f);  // no signal system: the distance of the start
  EXPECT_EQ(line.time, 36000);
  EXPECT_EQ(line.throttle, 4);
  EXPECT_EQ(line.engine_code, 2);  // a diesel
  EXPECT_EQ(line.cars, 5);
  EXPECT_EQ(line.locomotives, 1);
  EXPECT_EQ(line.mass, 128000.0);
  EXPECT_EQ(line.season, 2);
  EXPECT_EQ(line.weather, 2);
  EXPECT_EQ(line.brake_pipe, view.player_unit().train->cars()[0].brake_pipe);
  // The tape holds this distance itself, and a line made without a signal repeats it.
  view.tape.set_signal_distance(412.5f);
  EXPECT_EQ(view.tape.line(view, 0, 0).signal_distance, 412.5f);

  // The other train's engine: no DLLs, not the driven car.
  line = view.tape.line(view, 1, 0);
  // The notch of 4 set above belongs to the driven car's handles, so it must not show up in
  // another engine's line.
  EXPECT_EQ(line.throttle, 0);
  EXPECT_EQ(line.consumption, 0.0f);
  EXPECT_EQ(line.equalising_reservoir, 0.0f);

  // The engine's type gives its code: 0 electric 3, 1 diesel 2, anything else 0.
  auto* engine = const_cast<formats::WagonDefinition*>(view.player_unit().cars[0].definition);
  for (const auto& [type, code] : {std::pair{0, 3}, {1, 2}, {2, 0}, {3, 0}}) {
    engine->engine->type = static_cast<std::uint8_t>(type);
    EXPECT_EQ(view.tape.line(view, 0, 0).engine_code, code) << type;
  }
  EXPECT_EQ(view.tape.line(view, 0, 1).engine_code, 0) << "a wagon";
}

TEST(Tape, TheSeriesNamesTheTapeAndAFolderThatIsAFileRefusesIt) {
  TapeView t;
  TrainModel& view = t.v();
  auto* engine = const_cast<formats::WagonDefinition*>(view.player_unit().cars[0].definition);
  // The slash cannot stand in a file name, so the file gets "tem_2" while the message keeps the
  // series as written.
  engine->engine->locomotive_series = "tem/2";
  ASSERT_TRUE(view.tape.start(view, 0, 0));
  EXPECT_THAT(view.tape.path().filename().string(), HasSubstr("_tem_2_trainlog_rts.txt"));
  EXPECT_THAT(view.windows.message(), HasSubstr("tape rolling: tem/2[0001-0000-0000]"));
  view.tape.stop(view);

  const fs::path folder = settings_folder_cached() / "RTS_TAPES";
  // A plain file under the folder's name makes it impossible to create the folder or a tape in it.
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  EXPECT_FALSE(view.tape.start(view, 0, 0));
  EXPECT_THAT(view.windows.message(), HasSubstr("the tape cannot be written: " + folder.string() + "/"));
  EXPECT_EQ(view.tape.recorded_car(), 0u);
  // The other tests open their tapes in this same folder, so the plain file must go.
  fs::remove(folder);
}

TEST(BrakeLog, NamesCarsAndHeaders) {
  EXPECT_EQ(brake_log_path_for("/t/X_rts.txt"), fs::path("/t/X_tarvelo.csv"));
  // Only the ending "_rts.txt" is replaced; after any other name the log's ending is added whole.
  EXPECT_EQ(brake_log_path_for("/t/X.txt"), fs::path("/t/X.txt.tarvelo.csv"));
  EXPECT_EQ(brake_log_watched_cars(3), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(brake_log_watched_cars(16).size(), 16u);
  const std::vector<std::uint64_t> twenty = brake_log_watched_cars(20);
  // Up to 16 cars are all watched. A longer train gives its first eight and last eight: of 20
  // cars, 0 to 7 and 12 to 19. Headers count from 1, so index 7 is followed by index 12 as в8 and
  // в13.
  EXPECT_EQ(twenty, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_THAT(brake_log_header(twenty), HasSubstr(";в8_вспом;в13_ТМ;"));

  const std::string none = brake_log_header({});
  EXPECT_EQ(split(none, ";").size(), 40u);
  EXPECT_THAT(none, ::testing::StartsWith("время;с_начала;событие;"));
  EXPECT_THAT(none, ::testing::EndsWith(";тележек_горит\r\n"));
  const std::vector<std::uint64_t> two{0, 4};
  std::vector<std::string> columns = split(brake_log_header(two), ";");
  // 40 fixed columns and five for each watched car: 40 + 2 * 5 = 50.
  ASSERT_EQ(columns.size(), 50u);
  EXPECT_THAT(std::vector(columns.end() - 10, columns.end()),
              ElementsAre("в1_ТМ", "в1_ЗР", "в1_РК", "в1_ТЦ", "в1_вспом", "в5_ТМ", "в5_ЗР", "в5_РК", "в5_ТЦ",
                          "в5_вспом\r\n"));
  for (const auto& [position, name] :
       {std::pair{0, "I"}, {3, "IV"}, {4, "VЭ"}, {6, "VI"}, {-1, "-"}, {7, "7"}, {12, "12"}})
    EXPECT_EQ(valve_position_name(position), name) << position;
}

// The event cells of the rows written since `from`.
std::vector<std::string> events_since(const fs::path& log, std::size_t& from) {
  // Reads the whole log again and moves `from` to its end, so each call returns only what came
  // since the last one. Rows written by the clock alone have an empty event cell and are passed
  // over.
  const auto rows = log_rows(log);
  std::vector<std::string> out;
  for (std::size_t i = from; i < rows.size(); ++i)
    if (!rows[i][2].empty()) out.push_back(rows[i][2]);
  from = rows.size();
  return out;
}

TEST(BrakeLog, RowsComeEveryHalfSecondAndAtEachChangeOfTheControls) {
  TapeView t;
  TrainModel& view = t.v();
  simulation::DriverHandles& h = *view.keyboard.handles_for_tests();
  h.notch = 2;  // not at rest: the first row still says only that the log began
  view.day.set_time_of_day(36000);
  ASSERT_TRUE(view.tape.start(view, 0, 0));
  // 21 frames give three rows: the first frame's at 0.05, then 0.50 and 1.00. The half seconds
  // count from the start of the log, not from the row before, or the second would come at 0.55.
  t.seconds(1.05);
  const auto rows = log_rows(view.tape.brake_log_path());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "10:00:00");
  EXPECT_EQ(rows[0][1], "0.05");
  EXPECT_EQ(rows[0][2], "начало");
  EXPECT_EQ(rows[1][1], "0.50");
  EXPECT_EQ(rows[2][1], "1.00");
  for (const auto& row : rows) {
    // 40 fixed cells and five for each of the train's five cars.
    EXPECT_EQ(row.size(), 65u);
    EXPECT_EQ(row[5], "");  // no signal: no aspect and no distance
    EXPECT_EQ(row[6], "");
    EXPECT_EQ(row[8], "-");  // no DLLs
    EXPECT_EQ(row[9], "II");
    EXPECT_EQ(row[10], "1");
  }
  const std::string text = read_text(view.tape.brake_log_path());
  EXPECT_EQ(text.rfind("\xEF\xBB\xBFвремя;", 0), 0u);
  // Equal counts mean that no \n stands without its \r.
  EXPECT_EQ(split(text, "\n").size(), split(text, "\r\n").size());

  std::size_t seen = log_rows(view.tape.brake_log_path()).size();
  // Each change builds on the ones before, as the handles keep their values. Changes seen together
  // share one row, joined by commas. The independent brake is told to a tenth, so 1.04 reads 1.0
  // and 1.06 reads 1.1. Valve position 6 turns the electric brake off in the log although its
  // switch stays on, and leaving 6 brings it back.
  const struct {
    void (*change)(simulation::DriverHandles&);
    std::vector<std::string> events;
  } changes[] = {
      {[](simulation::DriverHandles& x) { x.notch = 3, x.reverser = 1; }, {"контроллер 3, реверс 1"}},
      {[](simulation::DriverHandles& x) { x.independent = 1.04f; }, {"вспом 1.0"}},
      {[](simulation::DriverHandles& x) { x.independent = 1.06f; }, {"вспом 1.1"}},
      {[](simulation::DriverHandles& x) { x.ep_brake = true; }, {"ЭПТ вкл"}},
      {[](simulation::DriverHandles& x) { x.valve_position = 6; }, {"кран VI, ЭПТ выкл, экстренное"}},
      {[](simulation::DriverHandles& x) { x.valve_position = 7; }, {"кран 7, ЭПТ вкл, экстренное снято"}},
  };
  for (const auto& c : changes) {
    c.change(h);
    t.seconds(0.2);
    EXPECT_EQ(events_since(view.tape.brake_log_path(), seen), c.events);
  }
  EXPECT_EQ(log_rows(view.tape.brake_log_path()).back()[9], "7");
}

TEST(BrakeLog, ALogThatCannotBeWrittenIsSaidOnceAndTheTapeRollsOn) {
  TapeView t;
  TrainModel& view = t.v();
  const fs::path folder = settings_folder_cached() / "RTS_TAPES";
  fs::create_directories(folder);
  std::tm start{};
  start.tm_year = 126;
  // A zeroed tm has day 0, which is no day of a month; months do count from 0.
  start.tm_mday = 1;
  // Opens the tape by its separate steps instead of start, so that the log's path can be swapped
  // before the log is opened.
  ASSERT_TRUE(view.tape.open_file(folder, "full", start));
  view.tape.record_car(view.player_unit().cars[0].id);
  const fs::path log = brake_log_path_for(view.tape.path());
  // Creating the link throws if the name is taken.
  fs::remove(log);
  // On Linux this device opens like a file but refuses every write for lack of space, so the log
  // opens and fails only later.
  fs::create_symlink("/dev/full", log);

  ::testing::internal::CaptureStderr();
  view.tape.open_brake_log();
  ASSERT_TRUE(view.tape.brake_log_open());
  t.seconds(2.0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Comparing the whole output shows that the failure is told once, though several rows fell due
  // in the two seconds.
  EXPECT_EQ(err, "brake log: " + log.string() + "\nbrake log: cannot write " + log.string() + "\n");
  EXPECT_FALSE(view.tape.brake_log_open());
  EXPECT_TRUE(view.tape.is_open());
  EXPECT_EQ(view.tape.lines(), 2u);
  view.tape.stop(view);
  // Removes the link itself, not the device it points to.
  fs::remove(log);
}

}  // namespace
}  // namespace tarvelo::viewer
