// Consist files as the dispatcher sends them: display names, the demo's goods train as a request,
// the reader's errors passed on, and a place on the map carried into the request.

#include "tarvelo/viewer/panels/console/consist_file.h"

#include "echo_play_client.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/viewer/panels/track_control_actions.h"
#include "train_view_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

namespace tarvelo::viewer {
namespace {

// Reads the installation's own configuration from the root and mounts it into a fresh file system,
// so the files have to be on disk before this is called.
std::shared_ptr<core::Vfs> mounted(const std::filesystem::path& root) {
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, root, core::read_vfs_config(root));
  return vfs;
}

TEST(ConsistFile, DisplayNames) {
  // The name starts after the last slash or backslash, and a final .con in any case is cut off:
  // "a\\b/c.con" leaves "c.con" and then "c". A name that is nothing but the extension stays
  // whole, an extension in the middle is kept, and a path that ends in a separator has an empty
  // name.
  const std::pair<const char*, const char*> cases[] = {
      {"TRAINS/CONSISTS/Freight.CON", "Freight"},
      {"a\\b/c.con", "c"},
      {"c:\\x\\y.Con", "y"},
      {".con", ".con"},
      {"x.con", "x"},
      {"name.con.bak", "name.con.bak"},
      {"Demo_Goods", "Demo_Goods"},
      {"folder/", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(consist_display_name(path), name) << path;
}

TEST(ConsistFile, TheDemoGoodsTrainBecomesARequestStandingForward) {
  auto vfs = mounted(testing::demo_root().root());
  // A bare name, a path with slashes and one with backslashes have to load the same consist, as
  // each passes the same checks below.
  for (const char* name :
       {"Demo_Goods", "TRAINS/CONSISTS/Demo_Goods.con", "TRAINS\\CONSISTS\\Demo_Goods.con"}) {
    std::string error;
    const std::optional<net::ConsolePlace> place = load_consist_file(*vfs, name, &error);
    ASSERT_TRUE(place) << name << ": " << error;
    EXPECT_EQ(core::utf16_to_utf8(place->consist), "Demo_Goods");
    EXPECT_NEAR(place->max_speed, 22.2222f, 1e-4f);
    ASSERT_EQ(place->cars.size(), 5u);
    const net::ConsolePlaceCar& loco = place->cars[0];
    EXPECT_EQ(core::utf16_to_utf8(loco.folder), "DemoLoco");
    EXPECT_EQ(core::utf16_to_utf8(loco.file), "DemoLoco");
    EXPECT_TRUE(loco.engine);
    EXPECT_FALSE(place->cars[1].engine);
    // Minus one means that the file gives no hand brake value. It has to stay distinct from 0,
    // which is a value a file can state.
    EXPECT_EQ(loco.hand_brake_percent, -1.0f);
    EXPECT_TRUE(place->forward);
    // Number and path do not come from the consist file. They stay at 0 and empty here for the
    // caller to fill in.
    EXPECT_EQ(place->number, 0u);
    EXPECT_TRUE(place->path.empty());
  }
}

struct HandMadeConsists : ::testing::Test {
  // The process id in the folder name keeps test processes that run side by side from deleting
  // each other's files.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("consists-" + std::to_string(getpid()));
  void SetUp() override {
    std::filesystem::create_directories(root / "TRAINS" / "CONSISTS");
    // The first two files each break one rule of the reader: Empty has a TrainCfg without
    // vehicles, and NoCfg has a Train without a TrainCfg. Braked is valid and sets a flag or a
    // brake value on each of its cars.
    write("Empty.con",
          "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain ( TrainCfg ( \"e\" MaxVelocity ( 10 1 ) ) )\r\n");
    write("NoCfg.con", "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain ( Serial ( 1 ) )\r\n");
    write("Braked.con",
          "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain ( TrainCfg ( \"b\" MaxVelocity ( 5 1 )\r\n"
          " Engine ( UiD ( 0 ) EngineData ( Loco Stock ) Flip ( ) Cold ( ) )\r\n"
          " Wagon ( UiD ( 1 ) WagonData ( Box Stock ) HandBrakePercent ( 0 ) ) ) )\r\n");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void write(const char* name, const std::string& text) {
    // The stream is a temporary, so the file is closed by the end of the statement and complete
    // before the test mounts the folder. Binary mode keeps the \r\n as written.
    std::ofstream(root / "TRAINS" / "CONSISTS" / name, std::ios::binary) << text;
  }
};

TEST_F(HandMadeConsists, ReadersErrorsPassUnchangedAndFlagsAndHandBrakesAreKept) {
  auto vfs = mounted(root);
  // Nope is never written to the folder, so it stands for the missing file.
  const std::pair<const char*, const char*> errors[] = {{"Empty", "consist has no engines or wagons"},
                                                        {"NoCfg", "no TrainCfg block"},
                                                        {"Nope", "consist not found"}};
  for (const auto& [name, text] : errors) {
    std::string error;
    EXPECT_FALSE(load_consist_file(*vfs, name, &error)) << name;
    EXPECT_EQ(error, text) << name;
  }
  std::string error;
  const auto place = load_consist_file(*vfs, "Braked", &error);
  // This has to stop the test on failure, since the lines below read through the optional.
  ASSERT_TRUE(place) << error;
  ASSERT_EQ(place->cars.size(), 2u);
  EXPECT_TRUE(place->cars[0].flipped);
  EXPECT_TRUE(place->cars[0].cold);
  // The engine has no HandBrakePercent and reads -1, while the wagon states 0 and keeps it.
  EXPECT_EQ(place->cars[0].hand_brake_percent, -1.0f);
  EXPECT_FALSE(place->cars[1].cold);
  EXPECT_EQ(place->cars[1].hand_brake_percent, 0.0f);
}

TEST(ConsistFile, PlacingOnTheMapFillsTheTrackPlace) {
  auto vfs = mounted(testing::demo_root().root());
  testing::EchoPlayClient client;
  TrackControlActions actions = make_track_control_actions(&client, vfs, nullptr, nullptr);
  // The place is given as node, offset and direction. The direction false has to replace the
  // forward default that the loaded consist brings along.
  actions.place_consist("TRAINS/CONSISTS/Demo_Goods.con", {7, 123.5, false});
  actions.place_consist("Nope", {7, 1.0, true});
  // The second call fails to load, so it adds the reader's error to the log and sends no request.
  ASSERT_EQ(client.places.size(), 1u);
  EXPECT_EQ(client.places[0].node, 7u);
  EXPECT_EQ(client.places[0].offset, 123.5);
  EXPECT_FALSE(client.places[0].forward);
  EXPECT_EQ(client.log, (std::vector<std::string>{"> Demo_Goods: 5 cars", "Nope: consist not found"}));
}

}  // namespace
}  // namespace tarvelo::viewer
