// The train probe on fresh demo roots: trains placed, numbered, posed, driven, split and removed
// through the train view, with the view's own lines before each answer; its exit codes. Train and
// car names are lower case, as the consist and car readers give every text they read.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/route/route_signal_database.h"
#include "tarvelo/formats/route/track_database.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include "probe_session.h"
#include "tarvelo/demo/consist_text.h"
#include "tarvelo/test_support/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::quote;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// valid stays false, and the numbers zero, unless the probe answered with a full pose.
struct Pose {
  bool valid = false;
  double x = 0, y = 0, z = 0, yaw = 0;
  double front[3]{}, rear[3]{};
};

// A full answer has twelve words: "pose 1", then x y z yaw, then three numbers each for the front
// and the rear. "pose 0", the answer for no such car, fails the size check and gives an invalid
// Pose.
Pose read_pose(const std::string& answer) {
  const std::vector<std::string> w = words(answer);
  Pose p;
  if (w.size() != 12 || w[0] != "pose" || w[1] != "1") return p;
  p.valid = true;
  p.x = std::stod(w[2]);
  p.y = std::stod(w[3]);
  p.z = std::stod(w[4]);
  p.yaw = std::stod(w[5]);
  for (int i = 0; i < 3; ++i) {
    // Words 6 to 8 are the front point and words 9 to 11 the rear one.
    p.front[i] = std::stod(w[6 + i]);
    p.rear[i] = std::stod(w[9 + i]);
  }
  return p;
}

// The "unit I ..." answer by its keys.
std::map<std::string, std::string> unit_fields(const std::string& answer) {
  std::map<std::string, std::string> out;
  const std::size_t name = answer.find(" name ");
  // The name may hold spaces and would upset the pairing of keys and values, so only the text
  // before it is split. Without a name, npos makes substr take the whole answer.
  const std::vector<std::string> w = words(answer.substr(0, name));
  // Skips "unit I" and takes the rest in pairs, so "train 7 role 0" gives train=7 and role=0.
  // After an error answer a lookup such as ["train"] gives an empty text, and the comparison
  // fails.
  for (std::size_t i = 2; i + 1 < w.size(); i += 2) out[w[i]] = w[i + 1];
  out["name"] = name == std::string::npos ? "" : answer.substr(name + 6);
  return out;
}

// One car of a "cars I" answer, in the order the probe writes it: id/number/uid/flip.
struct CarField {
  std::uint64_t id, number, uid;
  int flipped;
};

std::vector<CarField> car_fields(const std::string& answer) {
  std::vector<CarField> out;
  const std::vector<std::string> w = words(answer);
  for (std::size_t i = 2; i < w.size(); ++i) {
    // Zeroed first, so fields that sscanf cannot read stay 0; the test of the first consist
    // rejects an id of 0.
    CarField c{};
    // %lu fits std::uint64_t where that is unsigned long, as on 64-bit Linux.
    std::sscanf(w[i].c_str(), "%lu/%lu/%lu/%d", &c.id, &c.number, &c.uid, &c.flipped);
    out.push_back(c);
  }
  return out;
}

class TrainProbe : public DemoProbeSuite<TrainProbe> {
 public:
  static constexpr const char* kDemo = "train-probe-tests";
  // Demo_Wagons has no engine, for the roles a train without one may take. Demo_Broken names a
  // wagon file that does not exist, for a place request that fails while its cars are loaded.
  static void prepare() {
    // Two consists of the demo's own stock that the demo does not have.
    const fs::path consists = root_->root() / "TRAINS" / "CONSISTS";
    write_file(consists / "Demo_Wagons.con",
               tarvelo::demo::consist_text("Demo Wagons", {{"DemoBoxcar", "DemoBoxcar", false, 1},
                                                           {"DemoFlat", "DemoFlat", false, 2}}));
    write_file(consists / "Demo_Broken.con",
               tarvelo::demo::consist_text(
                   "Demo Broken", {{"DemoLoco", "DemoLoco", true, 1}, {"DemoBoxcar", "Nope", false, 2}}));
  }

  // The program's exit code; its standard output and error land in out_ and err_.
  int probe(const std::string& arguments, const std::string& input) {
    // Each call overwrites the same three files, so only the latest run can be looked at.
    const auto folder = root_->folder();
    write_file(folder / "requests", input);
    // HOME and XDG_DATA_HOME point into the test's own home, which keeps the user's data out of
    // the run. The arguments go into the shell command as they are, so a caller must quote paths
    // in them. The requests come from a file, whose end is the end of the program's input.
    const int code = tarvelo::test_support::run(
        "XDG_DATA_HOME=" + quote(home() / "data") + " HOME=" + quote(home()) + " " +
        quote(tarvelo::test_support::built(TARVELO_TRAIN_PROBE_EXE)) + " " + arguments + " < " +
        quote(folder / "requests") + " > " + quote(folder / "answers") + " 2> " + quote(folder / "errors"));
    out_ = read_file(folder / "answers");
    err_ = read_file(folder / "errors");
    return code;
  }

  std::string out_, err_;
};

// Runs the real program, as exit codes and the split between standard output and error can only be
// seen from outside.
TEST_F(TrainProbe, UsageErrorsExitTwoAndARouteThatDoesNotLoadExitsOne) {
  const std::string root = quote(root_->root());
  // No arguments, one too few, one too many, and an option in place of the root. The empty input
  // shows that the usage check does not depend on requests.
  for (const std::string& arguments : {std::string(), root, root + " Demo extra", std::string("-h Demo")}) {
    EXPECT_EQ(probe(arguments, ""), 2) << arguments;
    EXPECT_THAT(err_, StartsWith("usage: tarvelo-train-probe ROOT ROUTE")) << arguments;
  }
  // The route fails before any request is answered, so the output stays empty although one was
  // sent.
  EXPECT_EQ(probe(root + " Nowhere", "unit 0\n"), 1);
  EXPECT_THAT(err_, StartsWith("error "));
  EXPECT_EQ(out_, "");
  // Requests that fail are answered on standard output and do not change the exit code. An unknown
  // request is named by its first word only.
  EXPECT_EQ(probe(root + " Demo", "unit 0\nfly away\n"), 0);
  EXPECT_EQ(out_, "error no unit 0\nerror unknown request fly\n");
}

TEST_F(TrainProbe, TheFirstConsistPlacedIsDrivenAndItsCarsStandInLineOnTheTrack) {
  Session s(root_->root(), home());
  const std::string id = s.id("place Demo_Goods 2 300 1 0");
  auto unit = unit_fields(s.ask("unit 0"));
  EXPECT_EQ(unit["train"], id);
  EXPECT_EQ(unit["role"], "0");
  EXPECT_EQ(unit["placed"], "1");
  EXPECT_EQ(unit["asleep"], "0");
  EXPECT_EQ(unit["freight"], "1");
  EXPECT_EQ(unit["cars"], "5");
  EXPECT_EQ(unit["name"], "demo goods #1");

  const std::vector<CarField> cars = car_fields(s.ask("cars 0"));
  ASSERT_EQ(cars.size(), 5u);
  std::set<std::uint64_t> ids;
  for (const CarField& car : cars) {
    // The low ten bits of the uid, with the train's number from bit 18 up. For train 1 and uid 3
    // that is 262144 + 3 = 262147; a uid of 1025 would count as 1.
    EXPECT_EQ(car.number, (car.uid & 1023) | (1u << 18));
    EXPECT_NE(car.id, 0u);
    // The set drops duplicates, so five entries at the end mean five different ids.
    ids.insert(car.id);
  }
  EXPECT_EQ(ids.size(), 5u);

  // The demo's engine and wagons, front to back.
  const double lengths[] = {12.0, 10.0, 10.0, 12.0, 12.0};
  std::vector<Pose> poses;
  for (int c = 0; c < 5; ++c) {
    const Pose p = read_pose(s.ask("pose 0 " + std::to_string(c)));
    ASSERT_TRUE(p.valid) << c;
    // The front and rear points lie 0.7 of the car's length apart: 8.4 m for the 12 m engine and 7
    // m for a 10 m boxcar.
    const double span = std::hypot(p.front[0] - p.rear[0], p.front[1] - p.rear[1], p.front[2] - p.rear[2]);
    EXPECT_NEAR(span, 0.7 * lengths[c], 0.05) << c;
    // The car's position is the middle between these two points, on all three axes.
    EXPECT_NEAR(p.x, (p.front[0] + p.rear[0]) / 2, 0.01) << c;
    EXPECT_NEAR(p.y, (p.front[1] + p.rear[1]) / 2, 0.01) << c;
    EXPECT_NEAR(p.z, (p.front[2] + p.rear[2]) / 2, 0.01) << c;
    EXPECT_NEAR(p.yaw, 0.0, 0.001) << c;
    poses.push_back(p);
  }
  // Neighbours' middles are half of each length apart: 11 m from the engine to the first boxcar,
  // 10 m between the boxcars. The tolerance leaves room for a small gap at the coupling.
  for (int c = 0; c + 1 < 5; ++c)
    EXPECT_NEAR(std::hypot(poses[c].x - poses[c + 1].x, poses[c].z - poses[c + 1].z),
                (lengths[c] + lengths[c + 1]) / 2, 0.5)
        << c;
  // A car or unit that does not exist is answered with an invalid pose and not with an error.
  EXPECT_EQ(s.ask("pose 0 5"), "pose 0");
  EXPECT_EQ(s.ask("pose 7 0"), "pose 0");
}

TEST_F(TrainProbe, LaterTrainsStandAsleepUnderTheirNumbersAndFaceTheirWay) {
  Session s(root_->root(), home());
  s.id("place Demo_Goods 2 300 1 0");
  const std::string light = s.id("place Demo_Light 2 450 1 0");
  auto unit = unit_fields(s.ask("unit 1"));
  EXPECT_EQ(unit["train"], light);
  EXPECT_EQ(unit["role"], "2");
  EXPECT_EQ(unit["asleep"], "1");
  EXPECT_EQ(unit["name"], "demo light engine #2");
  // The second train has number 2, so its cars' numbers start at 2 * 262144 = 524288.
  for (const CarField& car : car_fields(s.ask("cars 1")))
    EXPECT_EQ(car.number, (car.uid & 1023) | (2u << 18));

  // Direction 0 turns the train round, so its cars stretch from 200 towards higher offsets, to
  // about 224. That stays clear of the goods train, which reaches from 300 back to about 244.
  s.id("place Demo_Light 2 200 0 2");
  EXPECT_EQ(unit_fields(s.ask("unit 2"))["role"], "2");
  for (const char* car : {"0", "1"}) {
    const Pose p = read_pose(s.ask(std::string("pose 2 ") + car));
    ASSERT_TRUE(p.valid);
    // Half a turn may come as plus or minus pi, which is the same heading, so only the size is
    // compared.
    EXPECT_NEAR(std::fabs(p.yaw), M_PI, 0.001);
    EXPECT_LT(p.front[2], p.rear[2]);  // north is +z
  }
}

// All requests run in one session, so anything a failed one left behind would show in the next
// check or in the train placed at the end. The goods train is about 56 m long, which is why a
// front at offset 30 has too little track behind it.
TEST_F(TrainProbe, PlacesThatFailAddNoTrainNameNumberOrTrainNumber) {
  Session s(root_->root(), home());
  struct Case {
    const char* request;
    const char* answer;  // its start
  } cases[] = {
      {"place Nope 2 300 1 0", "error consist 'Nope': consist not found"},
      {"place Demo_Broken 2 300 1 0",
       "error DemoBoxcar/Nope: Not found: TRAINS/TRAINSET/DemoBoxcar/Nope.wag"},
      {"place Demo_Goods 2 30 1 0", "error not enough track behind the front for the train"},
      {"place Demo_Goods 9999 300 1 0", "error no track at that place"},
      {"place Demo_Goods 2 5000 1 0", "error no track at that place"},
      {"place Demo_Goods 2 -1 1 0", "error no track at that place"},
      {"place Demo_Goods 2 300 1 7", "error usage: place CONSIST NODE OFFSET DIR ROLE"},
  };
  for (const Case& c : cases) {
    const std::string answer = s.ask(c.request);
    EXPECT_THAT(answer, StartsWith(c.answer)) << c.request;
    // Asked after each failure: no train may have been added.
    EXPECT_EQ(s.ask("unit 0"), "error no unit 0") << c.request;
  }
  s.id("place Demo_Light 2 300 1 0");
  // Still #1, so the seven failures used up no number for names.
  EXPECT_EQ(unit_fields(s.ask("unit 0"))["name"], "demo light engine #1");
  // The shift drops the uid's bits and leaves the train's number, which also starts at 1.
  for (const CarField& car : car_fields(s.ask("cars 0"))) EXPECT_EQ(car.number >> 18, 1u);
}

// Unlike a placed train, an added one gets no "#1" after its name and is not driven even when it
// is the first. Its cars still carry train number 1.
TEST_F(TrainProbe, AddedTrainsStandAsleepUnderTheConsistsOwnName) {
  Session s(root_->root(), home());
  EXPECT_EQ(s.ask("add Demo_Goods none 0 1"), "error no place or no cars");
  EXPECT_EQ(s.ask("add Nope 2 300 1"), "error consist 'Nope': consist not found");
  EXPECT_EQ(s.ask("add Demo_Goods 9999 300 1"), "error no track at that place");
  const std::string id = s.id("add Demo_Goods 2 300 1");
  auto unit = unit_fields(s.ask("unit 0"));
  EXPECT_EQ(unit["train"], id);
  EXPECT_EQ(unit["role"], "2");
  EXPECT_EQ(unit["asleep"], "1");
  EXPECT_EQ(unit["placed"], "1");
  EXPECT_EQ(unit["name"], "demo goods");
  for (const CarField& car : car_fields(s.ask("cars 0"))) EXPECT_EQ(car.number >> 18, 1u);
}

TEST_F(TrainProbe, RolesMoveTheDrivenTrainToTheFrontAndRefuseWhatCannotBe) {
  Session s(root_->root(), home());
  const std::string goods = s.id("place Demo_Goods 2 300 1 0");
  const std::string light = s.id("place Demo_Light 2 450 1 0");
  // A train of wagons alone cannot be driven by the traffic driver: it stands.
  const std::vector<std::string> placed = s.lines("place Demo_Wagons 4 100 1 1");
  // Fatal, because both lines are read by index below: the view's notice and then the answer.
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0], "demo wagons #3: not traffic: no engine");
  EXPECT_THAT(placed[1], StartsWith("placed "));
  const std::string wagons = words(placed[1])[1];
  // Role 1 was asked for, but the train was placed all the same and stands with role 2.
  EXPECT_EQ(unit_fields(s.ask("unit 2"))["role"], "2");
  EXPECT_THAT(s.lines("role " + wagons + " 1"), ElementsAre("demo wagons #3: not traffic: no engine",
                                                            "error the train has no engine to drive"));

  EXPECT_EQ(s.ask("role 424242 0"), "error no such train");
  // The driven train cannot be removed; its removal further down works because another train is
  // driven by then.
  EXPECT_EQ(s.ask("remove " + goods), "error make another train the driven one first");
  // Role 0 needs no engine, unlike role 1.
  EXPECT_EQ(s.ask("role " + wagons + " 0"), "ok");
  EXPECT_EQ(unit_fields(s.ask("unit 0"))["train"], wagons);
  EXPECT_EQ(unit_fields(s.ask("unit 0"))["role"], "0");
  // The two trains have changed places: the wagons went from unit 2 to 0 and the goods train from
  // 0 to 2, now standing.
  auto old = unit_fields(s.ask("unit 2"));
  EXPECT_EQ(old["train"], goods);
  EXPECT_EQ(old["role"], "2");

  EXPECT_THAT(s.lines("take " + light), ElementsAre("the player takes train demo light engine #2", "ok"));
  EXPECT_EQ(unit_fields(s.ask("unit 0"))["train"], light);
  // Taking the train that is already driven is no error.
  EXPECT_EQ(s.ask("take " + light), "ok");
  EXPECT_EQ(s.ask("take 424242"), "error no such train");
  EXPECT_EQ(s.ask("remove " + goods), "ok");
  EXPECT_EQ(s.ask("remove " + goods), "error no such train");
  // Of three trains one was removed, so only units 0 and 1 are left.
  EXPECT_EQ(s.ask("unit 2"), "error no unit 2");
}

TEST_F(TrainProbe, UncouplingWakesTheTrainAndCutsOffTheCarsBehind) {
  Session s(root_->root(), home());
  // The first train placed is the driven one, so this one lets the goods train start as a
  // standing, sleeping unit 1.
  s.id("place Demo_Light 2 100 1 0");
  const std::string goods = s.id("place Demo_Goods 2 300 1 2");
  EXPECT_EQ(unit_fields(s.ask("unit 1"))["asleep"], "1");
  EXPECT_EQ(s.ask("uncouple " + goods + " 0"), "error no coupling there");
  // Even the refused request woke the train.
  EXPECT_EQ(unit_fields(s.ask("unit 1"))["asleep"], "0");
  // Five cars have couplings 1 to 4, counted from the front; 0 and 5 are the train's ends.
  EXPECT_EQ(s.ask("uncouple " + goods + " 5"), "error no coupling there");
  EXPECT_EQ(s.ask("uncouple 424242 1"), "error no such train");
  // Coupling 4 lies behind the fourth car, so four cars stay and one is cut off.
  EXPECT_EQ(s.ask("uncouple " + goods + " 4"), "ok");
  auto kept = unit_fields(s.ask("unit 1"));
  EXPECT_EQ(kept["train"], goods);
  EXPECT_EQ(kept["cars"], "4");
  // The front part keeps its id and unit. The cut cars become a new train after the others, under
  // the old name with " (cut)" added.
  auto cut = unit_fields(s.ask("unit 2"));
  EXPECT_EQ(cut["cars"], "1");
  EXPECT_EQ(cut["name"], "demo goods #2 (cut)");
  EXPECT_NE(cut["train"], goods);
  EXPECT_EQ(cut["placed"], "1");
}

TEST_F(TrainProbe, TrainsOverlapOnlyOtherPlacedTrains) {
  Session s(root_->root(), home());
  const std::string goods = s.id("place Demo_Goods 2 300 1 0");
  EXPECT_EQ(s.ask("overlaps " + goods), "overlaps 0");
  // This train covers about 426 to 450, clear of the goods train at about 244 to 300.
  const std::string away = s.id("place Demo_Light 2 450 1 2");
  EXPECT_EQ(s.ask("overlaps " + away), "overlaps 0");
  // About 256 to 280, wholly within the goods train. Each of the two then counts the other, and
  // the train at 450 is in neither count.
  const std::string over = s.id("place Demo_Light 2 280 1 2");
  EXPECT_EQ(s.ask("overlaps " + over), "overlaps 1");
  EXPECT_EQ(s.ask("overlaps " + goods), "overlaps 1");
  EXPECT_EQ(s.ask("overlaps 424242"), "error no such train");
}

// The units paired with the signal items by the probe stand at those items, and no item the
// probe leaves out has one there.
TEST_F(TrainProbe, SignalUnitsStartWithTheFirstTrainAndStandAtTheirItems) {
  Session s(root_->root(), home());
  // The signal units are not there until a train has been placed.
  EXPECT_EQ(s.ask("signals"), "signal units none");
  s.id("place Demo_Goods 2 300 1 0");
  const std::vector<std::string> w = words(s.ask("signals"));
  // Seven fixed words come first: "signal units N error '' items M". The item:unit pairs follow
  // from word 7.
  ASSERT_GE(w.size(), 7u);
  ASSERT_EQ(w[0] + " " + w[1], "signal units");

  // The test loads both databases from the same root itself, so the expected pairs do not come
  // from the probe.
  tarvelo::core::Vfs vfs;
  tarvelo::core::mount_installation(vfs, root_->root(), tarvelo::core::read_vfs_config(root_->root()));
  const auto route = *tarvelo::core::VirtualPath::parse("ROUTES/Demo");
  const auto db = tarvelo::formats::load_route_signal_database(vfs, route);
  const auto tdb = tarvelo::formats::find_track_db(vfs, route);
  EXPECT_EQ(w[2], std::to_string(db.units.size()));
  // The error text must be empty here; one with spaces would also shift the words after it.
  EXPECT_EQ(w[3] + " " + w[4], "error ''");
  EXPECT_EQ(w[5] + " " + w[6], "items " + std::to_string(tdb.items.size()));
  // A unit stands at a signal item when both are in the same tile and at most 0.2 apart in x and
  // in z. Height is not compared.
  const auto at_item = [&](std::size_t item, std::size_t unit) {
    const auto& i = tdb.items[item];
    const auto& u = db.units[unit];
    return i.kind == tarvelo::formats::TrackItemKind::Signal && i.has_position && i.tile_x == u.tile_x &&
           i.tile_z == u.tile_z && std::fabs(i.x - u.x) <= 0.2 && std::fabs(i.z - u.z) <= 0.2;
  };
  std::map<std::size_t, std::size_t> pairs;
  for (std::size_t k = 7; k < w.size(); ++k) {
    std::size_t item = 0, unit = 0;
    ASSERT_EQ(std::sscanf(w[k].c_str(), "%zu:%zu", &item, &unit), 2) << w[k];
    pairs[item] = unit;
  }
  // Without any pair the loop below could pass without having checked a single match.
  EXPECT_FALSE(pairs.empty());
  // Goes over the items and not over the pairs, so a pair the probe left out is found as well as
  // one too many.
  for (std::size_t item = 0; item < tdb.items.size(); ++item) {
    // Where several units stand at one item, the one with the lowest index is expected.
    std::optional<std::size_t> first;
    for (std::size_t unit = 0; unit < db.units.size() && !first; ++unit)
      if (at_item(item, unit)) first = unit;
    if (first) {
      // The count comes before the lookup, because operator[] on a map adds a missing key with the
      // value 0.
      EXPECT_EQ(pairs.count(item), 1u) << item;
      EXPECT_EQ(pairs[item], *first) << item;
    } else {
      EXPECT_EQ(pairs.count(item), 0u) << item;
    }
  }
}

TEST_F(TrainProbe, ARouteWithoutSignalDatabaseGivesNoUnits) {
  // The database is deleted from a copy, so the root the other tests read stays whole.
  const fs::path copy = root_->copy("no-rtsdb");
  fs::remove(copy / "ROUTES" / "Demo" / "Demo.rtsdb");
  Session s(copy, home());
  s.id("place Demo_Goods 2 300 1 0");
  const std::vector<std::string> w = words(s.ask("signals"));
  // Only the words up to "error" have fixed places, since the error text may hold spaces; the
  // regular expression below checks the rest of the answer.
  ASSERT_GE(w.size(), 5u);
  EXPECT_EQ(w[2], "0");
  const std::string answer = s.ask("signals");
  EXPECT_THAT(answer, ::testing::MatchesRegex("signal units 0 error '.*' items [0-9]+"));
}

}  // namespace
