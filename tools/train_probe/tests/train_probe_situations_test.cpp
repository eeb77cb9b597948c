// Situations through the probe on a fresh demo root: saved files read back by a reader of the
// test's own, written from the file format; files written by hand; and the saves that must leave
// an older file alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/demo_root.h"

#include <tarvelo/test_support/files.h>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::ElementsAre;

// A saved train as the file states it.
struct SavedTrain {
  // Each holds the text after its key, or a marker such as "(no role=)" when the line at that
  // place has another key.
  std::string name, role, front;
  std::vector<std::vector<std::string>> cars{};  // the tab fields after "car="
};

// header holds at most the first three lines, whatever they say, so the test has to compare their
// text itself.
struct SavedFile {
  bool lf_only = false;
  std::vector<std::string> header;
  std::vector<SavedTrain> trains;
};

// Gives one part more than there are separators, so it is never empty: "" gives one empty part,
// and "a,,b" gives "a", "" and "b".
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts{""};
  for (char c : text) {
    if (c == at)
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

// A missing key gives a marker instead of a failure, so the caller's comparison fails and shows
// which key was expected.
std::string after(const std::string& line, const std::string& key) {
  return line.rfind(key, 0) == 0 ? line.substr(key.size()) : "(no " + key + ")";
}

// Three header lines, then per train an empty line, "[train]", name, role, front and car lines.
SavedFile read_saved(const fs::path& file) {
  const std::string text = read_file(file);
  SavedFile saved;
  // True only for text without a carriage return that ends in a line feed; an empty file gives
  // false.
  saved.lf_only = text.find('\r') == std::string::npos && !text.empty() && text.back() == '\n';
  std::vector<std::string> lines = split(text, '\n');
  // Text that ends in a line feed splits into a last empty part, which goes here. Without that
  // line feed a real line would be lost, and lf_only is then false.
  lines.pop_back();  // after the last line end
  std::size_t i = 0;
  for (; i < lines.size() && i < 3; ++i) saved.header.push_back(lines[i]);
  // The bound keeps all five lines of a section's head in range. A section cut short ends the loop
  // with i before the end, which the check below reports.
  while (i + 4 < lines.size() && lines[i].empty() && lines[i + 1] == "[train]") {
    SavedTrain train{after(lines[i + 2], "name="), after(lines[i + 3], "role="),
                     after(lines[i + 4], "front=")};
    // Steps over the empty line, "[train]" and the three keys, then takes car lines until
    // something else comes, normally the empty line of the next section.
    for (i += 5; i < lines.size() && lines[i].rfind("car=", 0) == 0; ++i)
      train.cars.push_back(split(lines[i].substr(4), '\t'));
    saved.trains.push_back(train);
  }
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void. Any line the loops did not take leaves i short of the size.
  EXPECT_EQ(i, lines.size()) << "lines the format does not have in " << file;
  return saved;
}

// The train of a Unit, its name and its role, from the probe's "unit" answer.
struct UnitLine {
  std::string train, role, name;
};
// The name comes last and may hold spaces, so it is cut from the raw answer and not from the
// words. An answer such as "error no unit 2" has only four words and gives three empty texts.
UnitLine unit_line(Session& s, int k) {
  const std::string answer = s.ask("unit " + std::to_string(k));
  const std::vector<std::string> w = words(answer);
  const std::size_t name_at = answer.find(" name ");
  if (w.size() < 6 || name_at == std::string::npos) return {};
  return {w[3], w[5], answer.substr(name_at + 6)};
}

class ProbeSituations : public DemoProbeSuite<ProbeSituations> {
 public:
  static constexpr const char* kDemo = "train-probe-situations-tests";
  // Takes the whole rest of the answer, so a path with spaces stays in one piece.
  static fs::path folder_of(Session& s) { return after(s.ask("folder"), "folder "); }
};

// Goes round once: place, save, read the file with the test's own reader, let the probe read it
// back, save again. The first file is the reference for both the trains put back and the second
// save.
TEST_F(ProbeSituations, ASavedSituationReadsAsWrittenAndPutsTheSameTrainsBack) {
  Session s = session("round-trip");
  // Offsets with a fraction, so that a front saved or read back with its decimals lost would show
  // in the comparisons.
  const std::string goods = s.id("place Demo_Goods 2 300.1 1 0");
  const std::string light = s.id("place Demo_Light 2 450.7 1 2");
  const fs::path folder = folder_of(s);
  EXPECT_EQ(folder.filename(), "Demo");
  EXPECT_EQ(folder.parent_path().filename(), "situations");

  // The slash in the name becomes an underscore in the file name and makes no subfolder.
  ASSERT_EQ(s.ask("save my/run"), "ok");
  const SavedFile saved = read_saved(folder / "my_run.situation");
  EXPECT_TRUE(saved.lf_only);
  EXPECT_THAT(saved.header, ElementsAre("# tarvelo situation: the trains on the route as they stood",
                                        "version=1", "route=Demo"));
  // Fatal, as the loops below index two trains.
  ASSERT_EQ(saved.trains.size(), 2u);
  const std::string ids[] = {goods, light};
  const char* roles[] = {"driven", "standing"};
  // The .con's folders and files as the consist reader gives them: lower case.
  const std::vector<std::vector<std::string>> goods_cars = {{"demoloco", "demoloco", "1", "0", "0"},
                                                            {"demoboxcar", "demoboxcar", "0", "0", "1"},
                                                            {"demoboxcar", "demoboxcar", "0", "0", "2"},
                                                            {"demoflat", "demoflat", "0", "0", "3"},
                                                            {"demoflat", "demoflat", "0", "0", "4"}};
  // The flat car is the second car here, so its fifth field is 1, where the same wagon has 3 and 4
  // in the goods train.
  const std::vector<std::vector<std::string>> light_cars = {goods_cars[0],
                                                            {"demoflat", "demoflat", "0", "0", "1"}};
  const std::vector<std::string> shoes = {"cast_iron", "composite", "disc", "wood"};
  for (std::size_t t = 0; t < 2; ++t) {
    const SavedTrain& train = saved.trains[t];
    EXPECT_EQ(train.name, unit_line(s, static_cast<int>(t)).name);
    EXPECT_EQ(train.role, roles[t]);
    // The file has the same text as the probe's answer, without the leading word "front".
    EXPECT_EQ("front " + train.front, s.ask("front " + ids[t]));
    const auto& want = t == 0 ? goods_cars : light_cars;
    ASSERT_EQ(train.cars.size(), want.size());
    for (std::size_t c = 0; c < want.size(); ++c) {
      // Fatal, because the sixth field is read by index below.
      ASSERT_EQ(train.cars[c].size(), 6u) << t << "/" << c;
      EXPECT_EQ(std::vector<std::string>(train.cars[c].begin(), train.cars[c].begin() + 5), want[c]);
      // The sixth field is a pair of brake shoe kinds. Here each only has to be a known kind; the
      // exact values are compared between the two saves at the end.
      const std::vector<std::string> kinds = split(train.cars[c][5], ',');
      ASSERT_EQ(kinds.size(), 2u);
      for (const std::string& kind : kinds) EXPECT_THAT(shoes, ::testing::Contains(kind));
    }
  }

  // A name with a dot is listed up to the dot: "a.b" shows as "a".
  ASSERT_EQ(s.ask("save a.b"), "ok");
  EXPECT_EQ(s.ask("situations"), "situations 2\ta\tmy_run");
  EXPECT_EQ(s.ask("save"), "error give the situation a name");

  // Taken before the read, because the trains put back have new ids and the old ones no longer
  // name the units.
  const std::string cars_before[] = {s.ask("cars 0"), s.ask("cars 1")};
  const std::string fronts_before[] = {s.ask("front " + goods), s.ask("front " + light)};
  const std::vector<std::string> lines = s.lines("read " + (folder / "my_run.situation").string());
  EXPECT_THAT(
      lines,
      ElementsAre("situation: 2 trains put back, the first driven (" + saved.trains[0].name + ")", "ok"));
  for (int t = 0; t < 2; ++t) {
    const UnitLine now = unit_line(s, t);
    // A new id shows that the train was built from the file and is not the old one left standing.
    EXPECT_NE(now.train, ids[t]);
    EXPECT_EQ(now.name, saved.trains[static_cast<std::size_t>(t)].name);
    // The unit answer gives roles as numbers: 0 is driven and 2 is standing in the file's words.
    EXPECT_EQ(now.role, t == 0 ? "0" : "2");
    EXPECT_EQ(s.ask("front " + now.train), fronts_before[t]);
    // Car by car: a new id, the same uid and flip.
    const std::vector<std::string> before = words(cars_before[t]),
                                   after_read = words(s.ask("cars " + std::to_string(t)));
    ASSERT_EQ(after_read.size(), before.size());
    // The first two words are "cars" and the unit's index. Each further word is
    // id/number/uid/flip; the number is not compared.
    for (std::size_t c = 2; c < before.size(); ++c) {
      const std::vector<std::string> was = split(before[c], '/'), is = split(after_read[c], '/');
      EXPECT_NE(is[0], was[0]);
      EXPECT_EQ(is[2], was[2]);
      EXPECT_EQ(is[3], was[3]);
    }
  }
  // The read replaced the two old trains; had it added to them, there would be a unit 2.
  EXPECT_EQ(s.ask("unit 2"), "error no unit 2");
  // Saved again, the trains read back give the same sections, brake shoes included.
  ASSERT_EQ(s.ask("save again"), "ok");
  // Comparing whole car lines covers the sixth field too, which the first check only held against
  // the list of kinds.
  const SavedFile again = read_saved(folder / "again.situation");
  ASSERT_EQ(again.trains.size(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_EQ(again.trains[t].front, saved.trains[t].front);
    EXPECT_EQ(again.trains[t].cars, saved.trains[t].cars);
  }
}

// Files written by hand, each read over a driven train: what the reader takes, and the failures
// that leave the present train where it was.
TEST_F(ProbeSituations, HandWrittenFilesShowTheReaderRules) {
  // Five fields without brake shoes are enough for the reader, and the names may be in mixed case.
  const std::string loco = "car=DemoLoco\tDemoLoco\t1\t0\t0\n";
  const std::string flat = "car=DemoFlat\tDemoFlat\t0\t0\t1\n";
  // Ends with the engine's line, so a case adds wagons by appending car lines. The sections have
  // no header and no empty line before them, which the reader also takes.
  const auto train = [&](const std::string& name, const std::string& role, const std::string& front) {
    return "[train]\nname=" + name + "\nrole=" + role + "\nfront=" + front + "\n" + loco;
  };
  // In "two driven" the file has s, x, y. The first driven one, x, becomes unit 0, y is put back
  // standing with role 2, and s comes last.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> printed;  // before the answer
    std::string answer;
    // A single "-" means that no unit is left at all.
    std::vector<std::string> units;  // "name role" of each Unit afterwards; empty: the old train stays
  } cases[] = {
      {"name before the first train",
       "name=early\n" + std::string("[train]\nrole=standing\nfront=2 300 1\n") + loco,
       {"situation: 1 trains put back, the first standing ()"},
       "ok",
       {" 2"}},
      {"two driven",
       train("s", "standing", "2 100 1") + train("x", "driven", "2 300 1") + train("y", "driven", "2 500 1"),
       {"situation: 3 trains put back, the first driven (x)"},
       "ok",
       {"x 0", "y 2", "s 2"}},
      {"car line of four fields",
       train("t", "ai", "2 300 1") + "car=DemoFlat\tDemoFlat\t0\t0\n" + flat,
       {"situation: 1 trains put back, the first ai (t)"},
       "ok",
       {"t 1"}},
      {"front of two numbers",
       train("gone", "driven", "2 300") + train("kept", "standing", "2 500 1"),
       {"situation: 1 trains put back, the first standing (kept)"},
       "ok",
       {"kept 2"}},
      {"all without a front",
       train("a", "driven", "2 300") + train("b", "standing", "2 nan 1") + "[train]\nname=c\nfront=2 200 1\n",
       {},
       "error no trains to put on the track",
       {}},
      {"missing wagon",
       train("t", "driven", "2 300 1") + "car=DemoBoxcar\tNope\t0\t0\t1\n",
       {},
       "error DemoBoxcar/Nope: Not found: TRAINS/TRAINSET/DemoBoxcar/Nope.wag",
       {}},
      {"no train section", "name=t\nfront=2 300 1\n" + loco, {}, "error no trains in PATH", {}},
      {"one off the network",
       train("off", "driven", "99999 10 1") + train("on", "standing", "2 300 1"),
       {"situation: off: no track at that place", "situation: 1 trains put back, the first standing (on)"},
       "error 1 of the saved trains did not fit on the track",
       {"on 2"}},
      {"all off the track",
       train("far", "driven", "2 1000000 1") + train("off", "ai", "99999 10 1"),
       {"situation: far: no track at that place", "situation: off: no track at that place"},
       "error none of the saved trains fits on the track",
       {"-"}},
  };
  for (const auto& c : cases) {
    Session s = session("hand");
    // The id tells the old train from one put back in its place.
    const std::string before = s.id("place Demo_Goods 2 300 1 0");
    const fs::path file = root_->folder() / "hand.situation";
    write_file(file, c.text);
    std::vector<std::string> want = c.printed;
    std::string answer = c.answer;
    // The file's path is known only here, so the table has the word PATH for it, four letters
    // long.
    if (const std::size_t at = answer.find("PATH"); at != std::string::npos)
      answer.replace(at, 4, file.string());
    want.push_back(answer);
    EXPECT_EQ(s.lines("read " + file.string()), want) << c.what;
    // These reads failed before they touched the present train: it keeps its id and has no
    // neighbour.
    if (c.units.empty()) {
      EXPECT_EQ(unit_line(s, 0).train, before) << c.what;
      EXPECT_EQ(s.ask("unit 1"), "error no unit 1") << c.what;
      continue;
    }
    // When the file's trains can be built but none fits on the track, the old train is gone as
    // well.
    if (c.units.front() == "-") {
      EXPECT_EQ(s.ask("unit 0"), "error no unit 0") << c.what;
      continue;
    }
    for (std::size_t k = 0; k < c.units.size(); ++k) {
      const UnitLine u = unit_line(s, static_cast<int>(k));
      EXPECT_EQ(u.name + " " + u.role, c.units[k]) << c.what << " unit " << k;
    }
    // One past the last expected unit: neither the old train nor an extra one may be there.
    EXPECT_EQ(s.ask("unit " + std::to_string(c.units.size())),
              "error no unit " + std::to_string(c.units.size()))
        << c.what;
  }
  Session s = session("hand");
  const std::string missing = (root_->folder() / "none.situation").string();
  EXPECT_EQ(s.ask("read " + missing), "error cannot read " + missing);
}

// Covers both refusals: no trains at all, and a train that is not on the track. Each has its own
// error text.
TEST_F(ProbeSituations, ASaveWithoutTrainsOnTheTrackLeavesTheOlderFileAlone) {
  Session s = session("no-trains");
  EXPECT_EQ(s.ask("save kept"), "error there are no trains to save");
  const fs::path folder = folder_of(s);
  EXPECT_FALSE(fs::exists(folder / "kept.situation"));

  s.id("place Demo_Goods 2 300 1 0");
  ASSERT_EQ(s.ask("save kept"), "ok");
  // Kept to show that the refused save below does not change the file's contents.
  const std::string old = read_file(folder / "kept.situation");
  // The start-up train replaces the placed one and waits off the track for its path.
  ASSERT_EQ(s.ask("startup Demo_Light"), "ok");
  EXPECT_EQ(s.ask("save kept"), "error there are no trains on the track to save");
  EXPECT_EQ(read_file(folder / "kept.situation"), old);
  // The whole folder is listed, so a partial or temporary file left by a refused save would show
  // too.
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    entries.push_back(entry.path().filename());
  EXPECT_THAT(entries, ElementsAre("kept.situation"));
  // A folder that carries the extension is no situation.
  fs::create_directories(folder / "x.situation");
  // The count is 1 although two entries now end in the extension.
  EXPECT_EQ(s.ask("situations"), "situations 1\tkept");
}

}  // namespace
