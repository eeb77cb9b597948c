// tarvelo-net-dump run as a program on files of our writer and of the Python coder.

#include <gtest/gtest.h>

#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

// The code starts at -1, which none of the program's own exits gives.
struct DumpRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Each test gets a folder of its own, puts snapshot files there and runs the built program on them
// through a shell. What is checked is the text and the exit code a user would see.
class NetDump : public ::testing::Test {
 protected:
  // Runs in the temporary folder, so the paths printed are the relative ones given.
  DumpRun dump(const std::string& args) {
    // The arguments go into the shell line as they are, so one string can carry several options,
    // and a caller has to quote a path itself. Standard error goes into a file to keep it apart
    // from the output; each run overwrites that file.
    const test_support::Outcome o =
        test_support::output("cd " + test_support::quote(dir_.path()) + " && " +
                             test_support::quote(test_support::built(TARVELO_NET_DUMP_EXE)) + " " + args +
                             " 2>" + test_support::quote(dir_ / "stderr.txt"));
    return {o.code, o.out, test_support::read_file(dir_ / "stderr.txt")};
  }
  void write(const fs::path& name, const net::Bytes& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    test_support::write_file(dir_ / name, std::string(bytes.begin(), bytes.end()));
  }
  // Returns the folder relative to the temporary one, because dump changes into it first and the
  // program prints paths as typed. The check is an EXPECT since a fatal assertion cannot stand in
  // a function that returns a value.
  fs::path python_files() {
    EXPECT_EQ(test_support::run(
                  "python3 " +
                  test_support::quote(test_support::source_dir() + "/net/tests/tools/make_snapshot.py") +
                  " " + test_support::quote(dir_ / "py")),
              0);
    return "py";
  }

  test_support::TempDir dir_{"net-dump"};
};

// Line ends are dropped, and a text that ends with one gives no empty last line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Keeps the order of the output. Leading spaces count, so "route: " does not pick up the indented
// problem lines below a summary.
std::vector<std::string> starting_with(const std::string& text, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines(text))
    if (l.starts_with(prefix)) out.push_back(l);
  return out;
}

TEST_F(NetDump, CommandLineFaults) {
  DumpRun r = dump("");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "usage: tarvelo-net-dump <snapshot> [--packages] [--root <game folder> --route <name>]\n");
  write("e.bin", {});
  // The first two are real options but stand last, without a value, and are refused like an
  // unknown one. The third shows that capitals matter. The output stays empty because the options
  // are read before the file is opened.
  for (const char* option : {"--root", "--route", "--Packages"}) {
    r = dump(std::string("e.bin ") + option);
    EXPECT_EQ(r.code, 2) << option;
    EXPECT_EQ(r.out, "") << option;
    EXPECT_EQ(r.err, std::string("unknown option ") + option + "\n");
  }
  r = dump("x");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "cannot read x\n");
  // Without a file name the option itself is taken as the file.
  r = dump("--packages");
  EXPECT_EQ(r.err, "cannot read --packages\n");
}

TEST_F(NetDump, AnEmptyFile) {
  write("e.bin", {});
  // No bytes mean no packages, no errors and nothing to write back, so the run succeeds although
  // the end package is missing. The folder "nowhere" does no harm because a root is not used
  // without a route.
  const DumpRun r = dump("e.bin --root nowhere");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "e.bin: 0 bytes\n"
            "time: none\n"
            "junctions: 0 (0 locked)\n"
            "signal heads: 0; by aspect:\n"
            "no 0x4608: cut short\n"
            "written back: the same bytes\n");
}

// The file comes from a coder other than our own writer, so reader and writer cannot agree on a
// shared mistake unnoticed. The first train has all the optional parts and the second has few of
// them, which shows both which lines appear and which are left out.
TEST_F(NetDump, ThePythonFileLineForLine) {
  const fs::path py = python_files();
  const DumpRun r = dump((py / "full.bin").string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "py/full.bin: 1086 bytes\n"
            "time: 12:34:56\n"
            "junctions: 3 (2 locked)\n"
            "signal heads: 3; by aspect: 2:2 7:1\n"
            "substation 1: 25000 V, switched off (flags 3)\n"
            "substation 2: 3000 V (flags 2)\n"
            "substation 1 phases: 25000 24900\n"
            "substation 2 phases: none\n"
            "section 5: source -1\n"
            "section 6: source 2\n"
            "piece supply: node 10 piece 2 source -1 keep 1\n"
            "train 7 \"Скорый\": PLAYER, Пассажирский, Движется, top 120 km/h, 2 cars, stands, mine\n"
            "  rear end: node 3 offset 40.25 against, 12.50 m/s; front 18.25 m ahead (forced)\n"
            "  ВЛ80/ВЛ80.eng uid 70 flipped chocked handbrake 50%\n"
            "  Wagons/box.wag uid 71 cold\n"
            "  notes: notes here\n"
            "  brakes: pipe 5.00, main 8.00, auxiliary 5.00, cylinders 0.00\n"
            "  route left: 1234.5 m\n"
            "  cargo: 2\n"
            "  derailed cars\n"
            "train 9 \"train 9\": TRAFFIC, Пассажирский, Движется, top 120 km/h, 1 cars\n"
            "  rear end: node 12 offset 3.50 along, 12.50 m/s; front 16.25 m ahead\n"
            "  Diesel/d1.eng uid 90\n"
            "user 1 \"Анна\": train 7\n"
            "player 2 \"Bob\": train 9, at 100.2 20.5 -3.8\n"
            "other: 0x4634 weather_area x1\n"
            "ends with 0x4608\n"
            "written back: the same bytes\n");

  // An unknown package among the trains goes back after them.
  const DumpRun cargo = dump((py / "cargo.bin").string());
  // No problem line is printed, so the exit code 1 comes from the byte comparison alone.
  EXPECT_EQ(cargo.code, 1);
  EXPECT_EQ(starting_with(cargo.out, "written back:"),
            std::vector<std::string>{"written back: DIFFERENT bytes"});
  EXPECT_TRUE(starting_with(cargo.out, "problem:").empty());
}

TEST_F(NetDump, TimesAndTheOddCodes) {
  // 45296 is 12 * 3600 + 34 * 60 + 56. The first two rows lie on both sides of the rounding step,
  // and the last two are 24 and 25 hours, which wrap to 0 and 1.
  const std::pair<float, const char*> times[] = {{45296.4f, "time: 12:34:56"},
                                                 {45296.5f, "time: 12:34:57"},
                                                 {86400.0f, "time: 00:00:00"},
                                                 {90000.0f, "time: 01:00:00"}};
  for (const auto& [time, line] : times) {
    net::Snapshot s;
    s.time = time;
    write("t.bin", net::write_snapshot(s));
    const DumpRun r = dump("t.bin");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out).at(1), line);
  }
  net::Snapshot s;
  net::TrainRecord t;
  t.id = 4;
  // Kind, class and state all lie past the ends of their tables, and each has to print as "?"
  // without making the file a faulty one.
  t.kind = 5;
  t.train_class = 9;
  t.state = 7;
  // An assignment that is present but not ours must not add ", mine". In the same way, the
  // handbrake below is present at zero and must not be printed.
  t.assignment = net::TrainAssignment{};
  net::TrainCar car;
  car.reference = u"a/b.wag";
  car.hand_brake = 0.0f;
  t.cars.push_back(car);
  s.trains.push_back(t);
  // Two unknown tags, mixed and with bodies of different lengths: each gets one line with its
  // count, the lower tag first.
  s.other_packages = {{0x4700, {}}, {0x1234, {1}}, {0x4700, {2}}, {0x1234, {}}};
  write("odd.bin", net::write_snapshot(s));
  const DumpRun r = dump("odd.bin");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(starting_with(r.out, "train "),
            std::vector<std::string>{"train 4 \"train 4\": ?, ?, ?, top 0 km/h, 1 cars"});
  EXPECT_EQ(starting_with(r.out, "  a/b"), std::vector<std::string>{"  a/b.wag uid 0"});
  EXPECT_EQ(starting_with(r.out, "other:"),
            (std::vector<std::string>{"other: 0x1234 ? x2", "other: 0x4700 ? x2"}));
}

TEST_F(NetDump, ThePackageTree) {
  net::Snapshot s;
  s.started = true;
  // The even ones are locked, five of ten.
  for (std::uint32_t i = 0; i < 10; ++i) s.junctions.push_back({i, 0, i % 2 == 0});
  write("j.bin", net::write_snapshot(s));
  DumpRun r = dump("j.bin --packages");
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> got = lines(r.out);
  ASSERT_GE(got.size(), 7u);
  // Skips the size line and takes the six lines of the tree. The list has 156 bytes: ten junctions
  // of 15 and its own header of 6. Three junctions are shown and the other seven become "...".
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.begin() + 7),
            (std::vector<std::string>{
                "0x4600 login                6 bytes", "0x4609 junctions            156 bytes",
                "  0x460A junction             15 bytes", "  0x460A junction             15 bytes",
                "  0x460A junction             15 bytes", "  ..."}));
  EXPECT_EQ(got[7], "time: none");
  EXPECT_EQ(got[8], "junctions: 10 (5 locked)");

  // Lists inside lists, far deeper than a file should hold: opened to a bound, and told once.
  net::Bytes nested = net::encode_junction({1, 0, false});
  // The header of a junction package by hand: the tag 0x460A with its low byte first, then the
  // length 15, which counts these six bytes and the body of nine.
  nested.insert(nested.begin(), {0x0A, 0x46, 15, 0, 0, 0});
  // Each round puts all it has so far into a junction list and adds an empty list beside it. Forty
  // levels go past the bound of 32, and where the opening stops there are two lists to refuse, so
  // a notice for each list would show up as two lines.
  for (int level = 0; level < 40; ++level) {
    net::Writer w;
    w.package(net::tag::kJunctions, nested);
    w.package(net::tag::kJunctions, {});
    nested = w.take();
  }
  write("deep.bin", nested);
  r = dump("deep.bin --packages");
  EXPECT_EQ(r.code, 1);  // a junction list inside the list does not read as a snapshot
  // The notice has the indent of depth 32, two spaces per level.
  EXPECT_EQ(starting_with(r.out, std::string(64, ' ') + "lists nested deeper").size(), 1u);
  EXPECT_EQ(starting_with(r.out, "problem:"),
            std::vector<std::string>{"problem: 0x4609 junctions at byte 0: a broken junction list"});
}

// Each package is split off correctly, but two have contents that do not fit: a time of two bytes,
// and a standing mark for train 3 in a snapshot without trains. Reading goes on after the first,
// so both are reported.
TEST_F(NetDump, BadPackagesAreProblems) {
  net::Writer w;
  w.package(net::tag::kLogin, {});
  w.package(net::tag::kPause, net::Bytes{1});
  w.package(net::tag::kTime, net::Bytes{1, 2});
  w.package(net::tag::kTrainStands, net::encode_u32_body(3));
  w.package(net::tag::kSnapshot, {});
  write("bad.bin", w.take());
  const DumpRun r = dump("bad.bin");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(starting_with(r.out, "problem:"),
            (std::vector<std::string>{
                "problem: 0x460D time at byte 13: not a time",
                "problem: 0x4606 train_stands at byte 21: not a standing train of the snapshot"}));
  // The refused packages are kept with the others and listed by tag, so 0x4606 comes first
  // although it lies later in the file.
  EXPECT_EQ(starting_with(r.out, "other:"),
            (std::vector<std::string>{"other: 0x4606 train_stands x1", "other: 0x460D time x1"}));
  EXPECT_EQ(starting_with(r.out, "written back:"), std::vector<std::string>{"written back: DIFFERENT bytes"});
}

// Gives each check of the route something to refuse except the junctions, so that fitting and
// failing records are counted side by side in one run.
TEST_F(NetDump, AgainstTheDemoRoute) {
  demo::ScratchDemoRoot demo("net_dump_tests");
  ASSERT_TRUE(demo.ok());
  net::Snapshot s;
  s.junctions.push_back({2, 1, false});
  // Far beyond the route's item table, so the range test has to catch it.
  s.signal_heads.push_back({999999, 0, {}});
  // Node 0 is no vector node in the demo route and node 2 is, which gives one failure and one fit.
  s.piece_supplies.push_back({0, 0, -1, 0});
  s.piece_supplies.push_back({2, 0, -1, 0});
  // This train has no position and so cannot be placed, but its cars are still looked up.
  net::TrainRecord t;
  t.id = 1;
  net::TrainCar loco;
  loco.reference = u"DemoLoco/DemoLoco.eng";
  t.cars.push_back(loco);
  // Twelve missing cars, Cara to Carl, are two more than the ten problems that get printed.
  for (int i = 0; i < 12; ++i) {
    net::TrainCar c;
    c.reference = u"Nowhere/Car" + std::u16string(1, char16_t(u'a' + i)) + u".wag";
    t.cars.push_back(c);
  }
  s.trains.push_back(t);
  net::TrainRecord placed;
  placed.id = 2;
  // The same engine as in the first train: it counts once for each, which makes the two car files
  // that fit.
  placed.cars.push_back(loco);
  placed.position = net::TrainPosition{};
  placed.position->node = 2;
  placed.position->offset = 10.0f;
  s.trains.push_back(placed);
  // The root is two levels above the file when none is given.
  const fs::path in_save = demo.root() / "SAVE" / "snap.bin";
  fs::create_directories(in_save.parent_path());
  const net::Bytes bytes = net::write_snapshot(s);
  test_support::write_file(in_save, std::string(bytes.begin(), bytes.end()));

  const DumpRun r = dump(test_support::quote(in_save) + " --route Demo");
  // The line for train 2 is printed while the trains are being placed and so comes before their
  // summary.
  EXPECT_EQ(starting_with(r.out, "route: "),
            (std::vector<std::string>{
                "route: 1 junctions fit", "route: 0 signal heads fit, 1 do not",
                "route: train 2 front at node 2 offset 10.00 along", "route: 1 train positions fit, 1 do not",
                "route: 2 car files fit, 12 do not", "route: 1 piece supplies fit, 1 do not"}))
      << r.out;
  EXPECT_EQ(r.code, 1);
  std::size_t not_installed = 0;
  for (const std::string& l : lines(r.out)) not_installed += l.ends_with(" is not installed") ? 1 : 0;
  // All twelve are counted in the summary, but ten are named.
  EXPECT_EQ(not_installed, 10u);
  EXPECT_EQ(starting_with(r.out, "  Nowhere/Cara.wag is not installed").size(), 1u);
  EXPECT_EQ(starting_with(r.out, "  train 1: ").size(), 1u);
  EXPECT_EQ(starting_with(r.out, "  item 999999 is no signal item").size(), 1u);
  EXPECT_EQ(starting_with(r.out, "  piece supply node 0 is no vector node").size(), 1u);
}

}  // namespace
}  // namespace tarvelo::tools
