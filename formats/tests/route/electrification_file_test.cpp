/*
 * Checks that a route's two electric files, .electrotype and .electrodb, are found, parsed and
 * joined into one Electrification. The fixture tests mount the electric folder and go through
 * load_electrification, which reports success for each file separately and gives one error text.
 * The later tests pass strings straight to the two parsers, look at the block lookup helpers
 * beneath them, and finally cut the demo files at many lengths.
 */
#include "tarvelo/formats/route/electrification_file.h"

#include <gtest/gtest.h>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/text_block_lookup.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

class ElectrificationRoutes : public ::testing::Test {
 protected:
  // The index is built after the mount, so a test starts with a Vfs ready for lookups. Virtual
  // paths begin below the electric folder, such as demo or two.
  void SetUp() override {
    vfs.mount_folder(testing::fixture_path("electric"), core::MountOptions{});
    vfs.rebuild_index();
  }
  // The parse result is dereferenced unchecked, so the name must be a valid virtual path.
  core::VirtualPath folder(const char* name) { return *core::VirtualPath::parse(name); }
  core::Vfs vfs;
};

TEST_F(ElectrificationRoutes, ReadsBothFilesOfARoute) {
  const Electrification e = load_electrification(vfs, folder("demo"));
  EXPECT_EQ(e.error, "");
  EXPECT_TRUE(e.electrified);
  EXPECT_TRUE(e.electrotype_ok);
  EXPECT_TRUE(e.electrodb_ok);

  // demo.electrotype, named after the RouteID, wins over other.electrotype.
  const auto& supply = e.electrotype.supply_types;
  ASSERT_EQ(supply.size(), 2u);
  EXPECT_EQ(supply[0].id, 1u);
  EXPECT_EQ(supply[0].name, "3 kV DC");
  EXPECT_EQ(supply[0].colour, 0xFF8000u);
  EXPECT_EQ(supply[0].voltage, 3000.0f);
  EXPECT_EQ(supply[0].frequency, 0.0f);
  EXPECT_EQ(supply[0].voltage_drop, 20.0f);
  EXPECT_EQ(supply[1].id, 7u);  // "7x"; "x7" reads as 0 and is dropped
  EXPECT_EQ(supply[1].colour, 0x00FF00u);
  ASSERT_EQ(e.electrotype.catenary_types.size(), 1u);  // one level down is found
  const CatenaryType& cat = e.electrotype.catenary_types[0];
  EXPECT_EQ(cat.name, "Heavy");
  EXPECT_EQ(cat.position, (std::array<float, 2>{1.5f, -2.0f}));
  EXPECT_EQ(cat.type, 2u);
  EXPECT_EQ(cat.num_wires, 4u);
  EXPECT_EQ(cat.burn_q, 0.75f);
  EXPECT_TRUE(e.electrotype.substations.empty());  // two levels down is not

  const auto& sections = e.electrodb.sections;
  ASSERT_EQ(sections.size(), 2u);
  const ElectricSection& north = sections[0];
  EXPECT_EQ(north.name, "North Yard");
  EXPECT_EQ(north.basic_catenary_type, 3u);
  ASSERT_EQ(north.sources.size(), 3u);
  // The index counts from 0: 1 selects the second source, which is marked 3 while the two others
  // are marked 2.
  EXPECT_EQ(north.current_source, 1);
  EXPECT_EQ(north.sources[0].active, 2u);
  EXPECT_EQ(north.sources[1].active, 3u);
  EXPECT_EQ(north.sources[2].active, 2u);
  ASSERT_TRUE(north.sources[0].feeder_pos);
  EXPECT_EQ(*north.sources[0].feeder_pos, (RoutePosition{10, -20, 1.5, 2, 3.25}));
  EXPECT_TRUE(north.sources[0].use_substation_pos);
  EXPECT_EQ(north.sources[0].feeder_q, 100.0f);
  // A source may lack a feeder position. The optional is then empty, which keeps it apart from a
  // real position made of zeros.
  EXPECT_FALSE(north.sources[1].feeder_pos);
  EXPECT_EQ(north.sources[1].feeder_q, 80.0f);
  EXPECT_EQ(north.sources[2].feeder_q, 100.0f);
  // A source without a substation ends the list; a current source out of range changes nothing.
  ASSERT_EQ(sections[1].sources.size(), 1u);
  EXPECT_EQ(sections[1].sources[0].substation, 8u);
  EXPECT_EQ(sections[1].current_source, -1);
  EXPECT_EQ(sections[1].sources[0].active, 0u);

  const auto& nodes = e.electrodb.nodes;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].node, 12u);
  ASSERT_EQ(nodes[0].electricity.size(), 2u);
  EXPECT_EQ(nodes[0].electricity[1].section, 5u);
  EXPECT_EQ(nodes[0].electricity[1].offset, 120.5f);
  EXPECT_EQ(nodes[0].electricity[1].code, 0xFFu);
  ASSERT_EQ(nodes[0].catenary.size(), 1u);
  EXPECT_EQ(nodes[0].catenary[0].catenary_type, 3u);
  EXPECT_EQ(nodes[0].catenary[0].length, -1.0f);
  EXPECT_EQ(nodes[1].node, 13u);
  EXPECT_EQ(nodes[1].electricity.size(), 1u);  // a short list ends at the last whole mark
}

TEST_F(ElectrificationRoutes, FindsFilesByExtension) {
  // No route file: looked for by extension alone. Two .electrotype files give none; a bare
  // ".electrodb" and a folder named *.electrotype are no candidates.
  const Electrification e = load_electrification(vfs, folder("two"));
  // The flags are separate: the .electrodb loads, yet electrified stays false, so one cannot be
  // inferred from the other.
  EXPECT_FALSE(e.electrified);
  EXPECT_FALSE(e.electrotype_ok);
  EXPECT_TRUE(e.electrodb_ok);
  EXPECT_EQ(e.error, "");
  EXPECT_EQ(e.electrodb.sections.size(), 1u);
  // The empty route id leaves only the extension to go by. Its match ignores case, and the path
  // that comes back keeps the capitals of the file.
  const auto found = find_route_data_file(vfs, folder("two"), "", ".electrodb");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, "two/X.ELECTRODB");
  EXPECT_FALSE(find_route_data_file(vfs, folder("two"), "", ".electrotype"));
  // The demo folder has two .electrotype files, so without an id neither is chosen. Giving the id
  // "other" settles it.
  EXPECT_FALSE(find_route_data_file(vfs, folder("demo"), "", ".electrotype"));
  EXPECT_EQ(find_route_data_file(vfs, folder("demo"), "other", ".electrotype")->text,
            "demo/other.electrotype");
  // A route id that climbs above the root is not joined, though the clamped path would exist.
  EXPECT_FALSE(find_route_data_file(vfs, folder("demo"), "../../demo/other", ".electrotype"));
}

TEST_F(ElectrificationRoutes, AFailedFileIsNamedInTheError) {
  // A failure in one file does not stop the other from being read. The error text starts with the
  // bare file name, without its folder.
  const Electrification e = load_electrification(vfs, folder("broken"));
  EXPECT_FALSE(e.electrified);
  EXPECT_FALSE(e.electrotype_ok);
  EXPECT_TRUE(e.electrodb_ok);
  EXPECT_EQ(e.error, "broken.electrotype: UTF-16LE file has an odd byte count.");
}

TEST(ElectrificationFiles, ParsingCases) {
  // Words without any block count as no content, and give the same error as an empty input.
  EXPECT_EQ(parse_electric_sections("just words").error, "nothing to read");
  EXPECT_EQ(parse_electric_supply_types("").error, "nothing to read");

  // The second substation gives four of the five position numbers, so its whole position stays at
  // the default and none of the four is kept. The third has no ID and is dropped, which leaves
  // two.
  const ElectricSupplyTypes s = parse_electric_supply_types(
      "ElectricSubstations ( ElectricSubstation ( ID ( 1 ) ElectroType ( 2 ) Position ( 10 -20 1.5 2 3.25 )"
      " PhaseNum ( 3 ) Power ( 12.5 ) Voltage ( 27500 ) PowerDecline ( 0.1 0.2 ) )"
      " ElectricSubstation ( ID ( 2 ) Position ( 10 -20 1.5 2 ) ) ElectricSubstation ( Name ( no id ) ) )");
  ASSERT_EQ(s.substations.size(), 2u);
  EXPECT_EQ(s.substations[0].supply_type, 2u);
  EXPECT_EQ(s.substations[0].position, (RoutePosition{10, -20, 1.5, 2, 3.25}));
  EXPECT_EQ(s.substations[0].phase_num, 3u);
  EXPECT_EQ(s.substations[0].power, 12.5f);
  EXPECT_EQ(s.substations[0].power_decline, (std::array<float, 2>{0.1f, 0.2f}));
  EXPECT_EQ(s.substations[1].position, RoutePosition{});

  // Whole numbers read their leading digits, with a sign as strtoul takes it.
  const ElectricSections db = parse_electric_sections(
      "SectionElectrification ( Section ( 12abc Electricity ( 1 -1 nan 0xff ) ) Section ( abc Electricity ( "
      "1 1 0 1 ) ) )");
  // The section that starts with abc has no leading digit and gives no node, although its
  // Electricity list is complete. The other one reads 12 from 12abc.
  ASSERT_EQ(db.nodes.size(), 1u);
  EXPECT_EQ(db.nodes[0].node, 12u);
  // The sign wraps the value round in 32 bits: 4294967296 - 1 = 4294967295. The nan after it does
  // not cost the mark its place in the list.
  EXPECT_EQ(db.nodes[0].electricity.at(0).section, 4294967295u);
  EXPECT_EQ(db.nodes[0].electricity[0].code, 0xFFu);

  TextBlock root;
  std::string error;
  ASSERT_TRUE(read_text_blocks("a ( b ( c ) ) d ( e ( f ( ) ) )", error, root));
  // The search reaches e, one block down inside d, but not f, which is two down. The result points
  // into the tree, so root must outlive it.
  EXPECT_EQ(find_file_block(root, "e"), &root.children[1].children[0]);
  EXPECT_EQ(find_file_block(root, "f"), nullptr);
  EXPECT_EQ(block_text(root.children[0].find_child("b")), "c");
  // A null block reads as empty text, so a lookup that found nothing can be passed on without a
  // check.
  EXPECT_EQ(block_text(nullptr), "");
}

}  // namespace
}  // namespace tarvelo::formats

namespace tarvelo::formats {
namespace {

TEST(ElectrificationFiles, TruncatedFixturesStayInBounds) {
  const std::string types = testing::read_fixture("electric/demo/demo.electrotype");
  const std::string db = testing::read_fixture("electric/demo/demo.electrodb");
  size_t read = 0;
  // Each prefix is a view into the full string, with the next byte of the file behind it instead
  // of a terminating zero. The parsers must therefore stop at the size of the view.
  for (size_t n = 0; n <= types.size(); n += 2)
    read += parse_electric_supply_types(std::string_view(types).substr(0, n)).supply_types.size();
  for (size_t n = 0; n <= db.size(); n += 2)
    read += parse_electric_sections(std::string_view(db).substr(0, n)).nodes.size();
  // Guards against a run in which every prefix parsed to nothing, which would exercise little of
  // the parsers.
  EXPECT_GT(read, 0u);
}

}  // namespace
}  // namespace tarvelo::formats
