// Making cab views from a car's cabin entry over files written here: shapes named directly or
// through a repaint, which way the cab faces, the seat, and the names refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <glm/vec4.hpp>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {
namespace {

constexpr const char* kHeader = "SIMISA@@@@@@@@@@JINX0t1t______\r\n\r\n";
// Position and Pos1 differ on purpose: the seat tests expect (0.5, 2, 1.5), so they show that the
// seat comes from Pos1. Of the door's triggers 48 and 49, opening the door raises 48.
const std::string kInterior =
    std::string(kHeader) +
    "shape ( cab.s ESD_Interior ( InteriorGeometryInfo ( InteriorChairs ( Chair ( "
    "Position ( 0 1 1 ) Pos1 ( 0.5 2 1.5 ) ) ) InteriorDoors ( InteriorDoor ( Name ( D ) "
    "SMSTriggers ( 48 49 ) ) ) ) ) )";
// It has an interior without a chair, so a cab is still made and its seat falls back to (0, 2.5,
// 0).
const std::string kNoChairs = std::string(kHeader) + "shape ( cab.s ESD_Interior ( Switches ( 0 ) ) )";

class CabViews : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path loco = dir_ / "TRAINS/TRAINSET/LOCO";
    // The contents of the shape files are never valid, yet cabs are made from them: creating a cab
    // needs the shape to be there, and reading it is left to the geometry task.
    test_support::write_file(loco / "CAB/cab.s", "not a shape");
    test_support::write_file(loco / "CAB/cab.sd", kInterior);
    test_support::write_file(loco / "CAB/bare.s", "not a shape");
    test_support::write_file(loco / "CAB/bare.sd", kNoChairs);
    test_support::write_file(loco / "CAB/nosd.s", "not a shape");
    test_support::write_file(loco / "CAB/plain.sd", std::string(kHeader).append("shape ( plain.s )"));
    test_support::write_file(loco / "CAB/plain.s", "x");
    test_support::write_file(loco / "CAB/lone.sd", kInterior);
    test_support::write_file(loco / "PAINT/red.repaint", "repaint ( shape ( ../CAB/cab.s ) )");
    // bare.sd has no chair, so a seat at Pos1 shows that the description named here was read and
    // not the one beside the shape.
    test_support::write_file(loco / "PAINT/blue.repaint",
                             "repaint ( shape ( ../CAB/bare.s ) shapedescription ( ../CAB/cab.sd ) )");
    // PAINT lies four folders below the root and this description climbs six, so it can't be used.
    // The description is then looked for under the repaint's own name, far.sd.
    test_support::write_file(
        loco / "PAINT/far.repaint",
        "repaint ( shape ( ../CAB/bare.s ) shapedescription ( ../../../../../../x.sd ) )");
    test_support::write_file(loco / "PAINT/far.sd", kInterior);
    test_support::write_file(loco / "PAINT/empty.repaint", "repaint ( shapedescription ( ../CAB/cab.sd ) )");
    // A complete shape and description two levels above LOCO. Names such as /TRAINS/x.s are
    // therefore refused for their form, not for want of a file.
    test_support::write_file(dir_ / "TRAINS/x.s", "x");
    test_support::write_file(dir_ / "TRAINS/x.sd", kInterior);
    vfs_.mount_folder(dir_.path(), core::MountOptions{});
    vfs_.rebuild_index();
  }

  // Gives null when the cab is refused. Without an engine the cabin name and number are dropped.
  // LOCO.eng is never written: its path serves to resolve relative cabin names from its folder.
  std::unique_ptr<CabView> make(const std::string& cabin, std::int32_t number = 0, bool engine = true) {
    formats::WagonDefinition definition;
    if (engine) {
      definition.engine.emplace();
      definition.engine->cabin = cabin;
      definition.engine->cabin_value = number;
    }
    return CabView::create(vfs_, definition, *core::VirtualPath::parse("TRAINS/TRAINSET/LOCO/LOCO.eng"));
  }

  // Declared before vfs_, so that vfs_, which has this folder mounted, is destroyed first.
  test_support::TempDir dir_{"tarvelo-cab-views"};
  core::Vfs vfs_;
};

TEST_F(CabViews, TheCabinNamesTheShapeOrARepaintOfIt) {
  const struct {
    const char* cabin;
    const char* shape;
    bool seated;  // the description with the chair was read
  } cases[] = {
      {"CAB\\cab.s", "TRAINS/TRAINSET/LOCO/CAB/cab.s", true},
      {"PAINT/red.repaint", "TRAINS/TRAINSET/LOCO/CAB/cab.s", true},    // its shape's own description
      {"PAINT/blue.repaint", "TRAINS/TRAINSET/LOCO/CAB/bare.s", true},  // the one it names
      {"PAINT/far.repaint", "TRAINS/TRAINSET/LOCO/CAB/bare.s", true},   // that climbs out: its own name's
      {"CAB/bare.s", "TRAINS/TRAINSET/LOCO/CAB/bare.s", false},
  };
  for (const auto& c : cases) {
    const auto cab = make(c.cabin);
    ASSERT_TRUE(cab) << c.cabin;
    EXPECT_EQ(cab->path.text, c.shape) << c.cabin;
    EXPECT_EQ(cab->seat, c.seated ? glm::vec3(0.5f, 2, 1.5f) : glm::vec3(0, 2.5f, 0)) << c.cabin;
  }
}

TEST_F(CabViews, CabsWithoutUsableFilesOrNamesAreNotMade) {
  const struct {
    const char* cabin;
    bool engine;
  } cases[] = {
      {"CAB/cab.s", false},          // no engine
      {"", true},                    // no cabin
      {"CAB/nosd.s", true},          // no description
      {"CAB/lone.s", true},          // no shape
      {"CAB/plain.s", true},         // a description without an interior
      {"PAINT/none.repaint", true},  // the repaint is not there
      {"PAINT/empty.repaint", true},
      {"..\\..\\..\\..\\x.s", true},  // climbs out of the root
      {"../../../../../x.s", true},
      {"/TRAINS/x.s", true},
      {"\\TRAINS\\x.s", true},
      {"C:\\TRAINS\\x.s", true},
  };
  for (const auto& c : cases) EXPECT_FALSE(make(c.cabin, 0, c.engine)) << c.cabin;
  // Two levels up from the engine's folder is still inside the root.
  EXPECT_TRUE(make("..\\..\\x.s"));
}

TEST_F(CabViews, NumberOneTurnsTheCabHalfRound) {
  // 2 is among the numbers to show that the cab turns for exactly 1, not for any value but zero.
  for (const std::int32_t number : {0, 1, 2}) {
    const auto cab = make("CAB/cab.s", number);
    ASSERT_TRUE(cab);
    EXPECT_EQ(cab->faces_rear, number == 1);
    // With w at 0 this is a direction, so a shift in the matrix would not count. Half a turn takes
    // +z to -z.
    const glm::vec4 ahead = cab->orientation() * glm::vec4(0, 0, 1, 0);
    EXPECT_NEAR(ahead.z, number == 1 ? -1.0f : 1.0f, 1e-6f) << number;
  }
}

TEST_F(CabViews, ACabWhoseShapeFailsKeepsItsDoorsButPicksAndStandsOnNothing) {
  const auto cab = make("CAB/cab.s");
  ASSERT_TRUE(cab);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The load ends in the background, but its result is taken in by poll_geometry, after which the
  // task is no longer valid. The deadline of 10 s keeps a stuck load from hanging the test.
  while (cab->geometry_task.valid() && std::chrono::steady_clock::now() < until) {
    cab->poll_geometry();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(cab->geometry_task.valid());
  EXPECT_FALSE(cab->geometry);
  EXPECT_FALSE(cab->poll_geometry());
  EXPECT_FALSE(cab->control_at_ray(glm::vec3(0, 2, 0), glm::vec3(0, 0, 1), 4).found);
  EXPECT_TRUE(cab->part_owner.empty());
  ASSERT_EQ(cab->doors.size(), 1u);
  EXPECT_FALSE(cab->door_is_open(0));
  cab->open_door(0);
  EXPECT_TRUE(cab->door_is_open(0));
  // The doors come from the description, so they work without geometry. Opening queues the first
  // number of the door's SMSTriggers.
  EXPECT_EQ(cab->take_events(), (std::vector<std::uint32_t>{48}));
}

TEST(CabGeometryLoad, AGridTooLargeIsSaidOnceAndLeavesNoGeometry) {
  CabView cab;
  // The path is set by hand because the message quotes it. No file is read: the result of a load
  // is handed straight to take_geometry.
  cab.path = *core::VirtualPath::parse("TRAINS/cab.s");
  ::testing::internal::CaptureStdout();
  cab.take_geometry({nullptr, true});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "cab geometry 'TRAINS/cab.s': too large\n");
  EXPECT_FALSE(cab.geometry);
}

}  // namespace
}  // namespace tarvelo::viewer
