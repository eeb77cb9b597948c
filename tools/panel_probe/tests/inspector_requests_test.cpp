// The panel probe's inspector requests over a copy of the demo root, as a process: the tree's
// filter, choosing the station, its report and rows, an edit, and the mod it is saved to.

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

const demo::ScratchDemoRoot& scratch() {
  static const demo::ScratchDemoRoot r("panel-probe-inspector-tests");
  return r;
}

// The station's UiD, from the demo's first world tile.
std::uint32_t station_uid(const fs::path& root) {
  // The number is looked up in the world files by the shape's name, so the test holds no copy of
  // it and still works when the demo is built with other numbers.
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  for (const auto& entry : vfs.list(*core::VirtualPath::parse("ROUTES/Demo/WORLD"))) {
    const formats::WorldTile tile = formats::load_world_tile(vfs, entry.path);
    for (const auto& o : tile.objects)
      if (o.file_name == "DemoStation.s") return o.uid;
  }
  // A fatal assertion cannot be used in a function that returns a value; this one records the
  // failure and the test goes on with 0.
  ADD_FAILURE() << "no station";
  return 0;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(PanelProbeInspector, FilterChooseEditAndSaveTheStation) {
  // The test writes a mod and tarvelo.ini into the root, so it works on its own copy.
  const fs::path root = scratch().copy("root");
  const fs::path home = scratch().folder() / "home";
  test_support::LineSession probe(test_support::built(TARVELO_PANEL_PROBE_EXE), {root.string(), "Demo"},
                                  {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string()},
                                  "ping", "pong");
  // Asked in capitals and with blanks around the word. The 4 and 1 of the two tiles add up to the
  // 5 of the world's line.
  EXPECT_EQ(probe.ask("ifilter  LAMPPOST "), "ok");
  const auto tree = probe.lines("tree");
  EXPECT_TRUE(has(tree, "World (5 objects)")) << ::testing::PrintToString(tree);
  EXPECT_TRUE(has(tree, "Tile 0, 0 (4)"));
  EXPECT_TRUE(has(tree, "Tile 1, 0 (1)"));

  const std::string uid = std::to_string(station_uid(root));
  EXPECT_EQ(probe.ask("object 0 0 " + uid), "chosen DemoStation.s");
  EXPECT_EQ(probe.ask("report"),
            "report open, object DemoStation.s (ROUTES/Demo/SHAPES/DemoStation.s), Static UiD " + uid +
                ", 1 primitive states (0 FullBright)");
  const auto rows = probe.lines("rows");
  // Fatal, since both rows are read by index below.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "rows 1");
  EXPECT_EQ(rows[1], "0|DemoStation.ace|TexDiff|normal|-");
  EXPECT_EQ(probe.ask("object 0 0 999999"), "chosen none");

  // The unknown number above cleared the choice, so the station must be chosen again before it can
  // be edited.
  EXPECT_EQ(probe.ask("object 0 0 " + uid), "chosen DemoStation.s");
  EXPECT_EQ(probe.ask("lit 0 1"), "edits 1 unsaved 1");
  EXPECT_EQ(probe.ask("mod  tarvelo_edits "), "ok");
  // The saved file repeats the shape's own path below the mod's folder, with one more extension.
  // The path is relative to the root, as the message prints it.
  const std::string file = "MODS_TARVELO/tarvelo_edits/ROUTES/Demo/SHAPES/DemoStation.s.tarvelo";
  EXPECT_EQ(probe.ask("save"),
            "message Saved: " + file +
                " | The mod was added to tarvelo.ini: it is mounted from the next start (here "
                "the change is on already).");
  std::ifstream ini(root / "tarvelo.ini", std::ios::binary);
  std::stringstream text;
  text << ini.rdbuf();
  // The whole file is compared, which also shows that the blanks around the name in the `mod`
  // request were dropped.
  EXPECT_EQ(text.str(), "[Mods]\ntarvelo_edits\n");
  EXPECT_TRUE(fs::exists(root / file));
  const std::string settings = probe.ask("settings");
  ASSERT_EQ(settings.rfind("settings ", 0), 0u);
  // 9 is the length of "settings ", so the rest is the folder. The line before makes sure that the
  // prefix is there to cut.
  std::ifstream state(fs::path(settings.substr(9)) / "viewer_state.ini");
  std::stringstream values;
  values << state.rdbuf();
  EXPECT_NE(values.str().find("inspector_mod=tarvelo_edits"), std::string::npos) << values.str();
  EXPECT_EQ(probe.ask("undo"), "edits 0 unsaved 0") << "the mod is mounted only at the next start";
  // Ends the process and checks its exit code, so that a failure while closing also fails the
  // test.
  EXPECT_EQ(probe.finish(), 0);
}

}  // namespace
}  // namespace tarvelo::tools
