/*
 * Checks how consist files are found by name and how their text becomes a list of engines and
 * wagons. The fixture tests load from the shared test content, others parse a string directly or
 * write files into a temporary tree. Loading first finds the file and then parses it, and a
 * failure of either step comes back in the error field of an otherwise usable definition. The last
 * test covers the names of the brake shoe kinds.
 */
#include "tarvelo/formats/stock/consist.h"

#include "content_vfs.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

class ConsistLoad : public ::testing::Test {
 protected:
  // Each test gets a freshly mounted file system.
  void SetUp() override { testing::mount_test_content(vfs); }
  core::Vfs vfs;
};

TEST_F(ConsistLoad, ReadsTheHandWrittenConsist) {
  ConsistDefinition c = load_consist(vfs, "Local_Goods");
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.name, "local goods");
  EXPECT_FLOAT_EQ(c.max_velocity, 22.2222f);
  EXPECT_FLOAT_EQ(c.durability, 0.8f);
  ASSERT_EQ(c.entries.size(), 4u);  // the commented-out wagon is not read
  const auto& e = c.entries[0];
  EXPECT_TRUE(e.engine);
  EXPECT_EQ(e.file, "tv12");
  EXPECT_EQ(e.folder, "tv12");
  EXPECT_EQ(e.brake_shoes[0], BrakeShoeKind::composite);
  EXPECT_EQ(e.brake_shoes[1], BrakeShoeKind::composite);

  const auto& w1 = c.entries[1];
  EXPECT_FALSE(w1.engine);
  EXPECT_EQ(w1.uid, 1);
  ASSERT_EQ(w1.freight_animations.size(), 1u);
  EXPECT_EQ(w1.freight_animations[0].shape, "coal_load.s");
  EXPECT_EQ(w1.freight_animations[0].shape_value, 2);
  EXPECT_FLOAT_EQ(w1.freight_animations[0].position[1], 1.2f);
  EXPECT_EQ(w1.freight_animations[0].mass, 24000);
  EXPECT_EQ(w1.freight_animations[0].cargo_type, "coal");

  const auto& w2 = c.entries[2];
  EXPECT_TRUE(w2.flip);
  EXPECT_FALSE(w2.cold);  // Cold is read for engines only
  EXPECT_TRUE(w2.has_hand_brake_percent);
  EXPECT_EQ(w2.hand_brake_percent, 50);
  EXPECT_EQ(w2.brake_shoes[0], BrakeShoeKind::cast_iron);
  EXPECT_EQ(w2.brake_shoes[1], BrakeShoeKind::disc);

  EXPECT_EQ(c.entries[3].file, "brake van");
  EXPECT_EQ(c.entries[3].place_drag, 1);
}

TEST_F(ConsistLoad, FindsByNameWithConsistsRtsFirst) {
  for (const char* name :
       {"Local_Goods", "Local_Goods.con", "LOCAL_GOODS.CON", "TRAINS\\CONSISTS\\Local_Goods.con"})
    EXPECT_EQ(load_consist(vfs, name).error, "") << name;
  // Two files share this name. The bare name leads to one folder, while a full path with its
  // extension picks the other.
  EXPECT_EQ(load_consist(vfs, "Shadowed").name, "rts_folder");
  EXPECT_EQ(load_consist(vfs, "TRAINS/CONSISTS/Shadowed.con").name, "plain_folder");
  // A path without its extension is not completed, unlike a bare name. The failed result keeps the
  // name as asked for and the default durability of 1.
  ConsistDefinition missing = load_consist(vfs, "TRAINS/CONSISTS/Local_Goods");
  EXPECT_EQ(missing.error, "consist not found");
  EXPECT_EQ(missing.name, "TRAINS/CONSISTS/Local_Goods");
  EXPECT_EQ(missing.durability, 1.0f);
  // Nothing is left of this name once the extension is taken off.
  EXPECT_FALSE(find_consist_file(vfs, ".con"));
}

TEST(Consist, EntryRules) {
  ConsistDefinition c = parse_consist(
      "TrainCfg ( Serial ( 1 ) Engine ( EngineData ( e f ) Cold ( ) PlaceDrag ( -1 ) TarvBrakeShoes ( junk "
      "Wood ) "
      "FreightAnim ( FreightAnimShape ( x.s -2 ) FreightAnimMass ( 10t ) FreightAnimCargoID ( 7.9 ) ) ) "
      "Wagon ( UiD ( 3 ) ) Wagon ( WagonData ( \"\" f ) ) )");
  // The first word after the bracket is taken as the name, in lower case, even when it is really
  // the keyword of a block.
  EXPECT_EQ(c.name, "serial");
  // Only the engine stays: the first wagon has no WagonData and the second has an empty file name.
  ASSERT_EQ(c.entries.size(), 1u);
  const auto& e = c.entries[0];
  EXPECT_TRUE(e.cold);
  EXPECT_EQ(e.place_drag, 3);
  // An unknown word leaves its place as none and does not move Wood into the first place.
  EXPECT_EQ(e.brake_shoes[0], BrakeShoeKind::none);
  EXPECT_EQ(e.brake_shoes[1], BrakeShoeKind::wood);
  ASSERT_EQ(e.freight_animations.size(), 1u);
  // The -2 is raised to 0.
  EXPECT_EQ(e.freight_animations[0].shape_value, 0);
  // The unit is converted: 10 t are 10000 kg. The 7.9 below loses its fraction.
  EXPECT_EQ(e.freight_animations[0].mass, 10000);
  EXPECT_EQ(e.freight_animations[0].cargo_id, 7);

  // The names as the file spells them, also where a comment stood before them.
  ConsistDefinition spelled = parse_consist(
      "TrainCfg ( x Comment ( Engine ( EngineData ( no no ) ) ) Wagon ( WagonData ( Box\xC3\x89 \"My Stock\" "
      ") ) )");
  ASSERT_EQ(spelled.entries.size(), 1u);
  // Only ASCII letters are lowered: B becomes b, while the two bytes of the UTF-8 letter stay as
  // they are.
  EXPECT_EQ(spelled.entries[0].file, "box\xC3\x89");
  EXPECT_EQ(spelled.entries[0].file_as_written, "Box\xC3\x89");
  EXPECT_EQ(spelled.entries[0].folder, "my stock");
  EXPECT_EQ(spelled.entries[0].folder_as_written, "My Stock");

  EXPECT_EQ(parse_consist("Train ( )").error, "no TrainCfg block");
  ConsistDefinition empty = parse_consist("TrainCfg ( x Wagon ( UiD ( 1 ) ) ) MaxVelocity ( 5 )");
  // An error does not empty the result: the name is still set, and so is MaxVelocity, which is
  // read although it stands outside TrainCfg.
  EXPECT_EQ(empty.error, "consist has no engines or wagons");
  EXPECT_EQ(empty.name, "x");
  EXPECT_EQ(empty.max_velocity, 5);
  EXPECT_EQ(parse_consist("\xff\xfe\x41").error, "UTF-16LE file has an odd byte count.");
  EXPECT_EQ(parse_consist("TrainCfg ( )").name, "");
}

// The menu lists the consists of sub-folders by their names: the simulator finds them by those.
TEST(Consist, ANameFoundOnlyInASubFolderIsFound) {
  testing::TempTree tree;
  tree.write("TRAINS/CONSISTS/Freight/Coal Train.con", "TrainCfg ( coal Wagon ( WagonData ( a b ) ) )");
  core::Vfs vfs;
  vfs.mount_folder(tree.root(), core::MountOptions{});
  vfs.rebuild_index();
  // The lookup ignores case and needs no extension, but the path it returns is spelt as on disk.
  const auto found = find_consist_file(vfs, "coal train");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, "TRAINS/CONSISTS/Freight/Coal Train.con");
  EXPECT_EQ(load_consist(vfs, "Coal Train").name, "coal");
  // A folder's name is not a consist's name.
  EXPECT_FALSE(find_consist_file(vfs, "Freight"));
}

TEST(Consist, LoadKeepsTheRequestedNameWhenTheFileHasNone) {
  testing::TempTree tree;
  tree.write("TRAINS/CONSISTS/Nameless.con", "TrainCfg ( Wagon ( WagonData ( a b ) ) )");
  tree.write("TRAINS/CONSISTS/Empty.con", "TrainCfg ( )");
  core::Vfs vfs;
  vfs.mount_folder(tree.root(), core::MountOptions{});
  vfs.rebuild_index();
  // With no name in the block, the word Wagon is taken for it, so the requested name is not used
  // here.
  EXPECT_EQ(load_consist(vfs, "Nameless").name, "wagon");
  ConsistDefinition empty = load_consist(vfs, "Empty.CON");
  // The block is empty, so the parser finds no name and the requested one stands in, extension and
  // case included.
  EXPECT_EQ(empty.name, "Empty.CON");
  EXPECT_EQ(empty.error, "consist has no engines or wagons");
}

TEST(BrakeShoeKind, NamesReadBack) {
  for (BrakeShoeKind k : {BrakeShoeKind::none, BrakeShoeKind::cast_iron, BrakeShoeKind::composite,
                          BrakeShoeKind::disc, BrakeShoeKind::wood})
    EXPECT_EQ(brake_shoe_kind_from_name(brake_shoe_kind_name(k)), k);
  EXPECT_EQ(brake_shoe_kind_from_name("CastIron"), BrakeShoeKind::cast_iron);
  // The name holds both words, and cast wins over composite.
  EXPECT_EQ(brake_shoe_kind_from_name("composite_cast"), BrakeShoeKind::cast_iron);
  // A value outside the enum gives an empty string, not a null pointer.
  EXPECT_STREQ(brake_shoe_kind_name(static_cast<BrakeShoeKind>(9)), "");
}

}  // namespace
}  // namespace tarvelo::formats
