// The forest clearance of a route: pieces per section, their geometry, the road database that is
// picked and the track sections the roads are read with.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/roads/forest_clearance_build.h"
#include "tarvelo/viewer/scenes/roads/road_database.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using renderer::ClearanceSegment;
using renderer::ForestClearance;

formats::TrackNode vector_node(std::vector<formats::TrackVectorSection> sections) {
  formats::TrackNode node;
  node.kind = formats::kTrackVectorNode;
  node.sections = std::move(sections);
  return node;
}

formats::TrackVectorSection section_at(uint32_t id, int tile_x, float x, float z, float ay) {
  formats::TrackVectorSection start;
  start.section = id;
  start.tile_x = tile_x;
  start.x = x;
  start.z = z;
  start.ay = ay;
  return start;
}

formats::TrackDatabase database_of(std::vector<formats::TrackNode> nodes) {
  formats::TrackDatabase database;
  database.nodes.push_back({});  // index 0 is never a node
  for (formats::TrackNode& node : nodes) database.nodes.push_back(std::move(node));
  return database;
}

TEST(ForestClearanceBuild, PiecesPerSection) {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  sections.sections[2] = formats::TrackSection{2, 1.435f, 10, 50, 11.459f, true, false};
  sections.sections[3] = formats::TrackSection{3, 1.435f, 2, 50, 2.29f, true, false};
  sections.sections[4] = formats::TrackSection{4, 1.435f, 30, 0, 0.2f, false, true};
  sections.sections[5] = formats::TrackSection{5, 1.435f, 0, 0, 0, false, false};
  sections.sections[6] = formats::TrackSection{6, 1.435f, 100000, 10000, 573, true, false};
  const struct {
    uint32_t id;
    std::size_t pieces;
  } cases[] = {{1, 1}, {2, 3}, {3, 1}, {4, 8}, {5, 0}, {77, 0}, {6, std::size_t(max_clearance_pieces)}};
  for (const auto& c : cases) {
    ForestClearance clearance;
    add_clearance_segments(clearance, database_of({vector_node({section_at(c.id, 0, 0, 0, 0)})}), sections,
                           1.5f);
    EXPECT_EQ(clearance.segments().size(), c.pieces) << "section " << c.id;
  }
  // Junction and end nodes carry no sections of their own.
  formats::TrackNode junction, end;
  junction.kind = formats::kTrackJunctionNode;
  end.kind = formats::kTrackEndNode;
  junction.sections = end.sections = {section_at(1, 0, 0, 0, 0)};
  ForestClearance clearance;
  add_clearance_segments(clearance, database_of({junction, end}), sections, 1.5f);
  EXPECT_TRUE(clearance.segments().empty());
}

TEST(ForestClearanceBuild, SegmentsFollowTheTrackAndRoadSections) {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  sections.sections[2] =
      formats::TrackSection{2, 1.435f, formats::track_curve_length(100, 90), 100, 90, true, false};
  sections.sections[3] = formats::TrackSection{3, 1.435f, 8, 0, 90, false, true};
  // Tile 1: x 2048 on. A straight 100 m north, then a quarter circle of radius 100 to the east,
  // and a section whose id is unknown.
  const formats::TrackDatabase tracks = database_of({vector_node(
      {section_at(1, 1, 10, 0, 0), section_at(2, 1, 10, 100, 0), section_at(77, 1, 500, 500, 0)})});
  const formats::TrackDatabase roads = database_of({vector_node({section_at(1, 1, 300, 0, float(M_PI / 2))}),
                                                    vector_node({section_at(3, 0, 0, 1000, 0)})});
  ForestClearance clearance;
  add_clearance_segments(clearance, tracks, sections, renderer::track_clearance_half_width);
  add_clearance_segments(clearance, roads, sections, renderer::road_clearance_half_width);
  // One straight piece, ceil(157.08 / 4) = 40 curve pieces, one road piece, two skewed pieces.
  ASSERT_EQ(clearance.segments().size(), 44u);
  const ClearanceSegment& straight = clearance.segments()[0];
  EXPECT_NEAR(straight.x1, 2058, 1e-9);
  EXPECT_NEAR(straight.z2, 100, 1e-4);
  EXPECT_EQ(straight.half_width, 1.5f);
  const ClearanceSegment& curve_end = clearance.segments()[40];
  EXPECT_NEAR(curve_end.x2, 2058 + 100, 1e-3);
  EXPECT_NEAR(curve_end.z2, 200, 1e-3);
  const ClearanceSegment& road = clearance.segments()[41];
  EXPECT_EQ(road.half_width, 3.5f);
  EXPECT_NEAR(road.x2, 2048 + 400, 1e-3);
  EXPECT_NEAR(road.z2, 0, 1e-3);
  // A skewed section runs straight, turned by its angle as it goes: 4 m along at 45°.
  const ClearanceSegment& skewed = clearance.segments()[42];
  EXPECT_NEAR(skewed.x2, 4 * std::sin(M_PI / 4), 1e-3);
  EXPECT_NEAR(skewed.z2, 1000 + 4 * std::cos(M_PI / 4), 1e-3);

  EXPECT_NEAR(clearance.distance_to(2063, 50, 10), 5 - 1.5, 1e-4);
  // On the arc (centre 2158, 100) half-way round: within a 4 m chord's sag of the track.
  const double r = 100 / std::sqrt(2.0);
  EXPECT_NEAR(clearance.distance_to(2158 - r, 100 + r, 10), -1.5, 0.05);
  EXPECT_NEAR(clearance.distance_to(2048 + 350, 2, 10), 2 - 3.5, 1e-4);
  EXPECT_EQ(clearance.distance_to(2048 + 500, 500, 10), 10);  // the unknown section gave nothing
}

// A route folder on disk with its files, mounted as the content root.
struct RouteFiles {
  test_support::TempDir dir{"forest-clearance"};
  fs::path route = dir / "ROUTES/Line";
  core::VirtualPath folder = *core::VirtualPath::parse("ROUTES/Line");
  core::Vfs vfs;

  RouteFiles() { fs::create_directories(route); }
  void write(const fs::path& file, const std::string& text) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void mount() {
    vfs.mount_folder(dir.path(), core::MountOptions{});
    vfs.rebuild_index();
  }
};

constexpr const char* kHeader = "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\n";

// One vector node with the given sections, all starting at the origin of tile 0.
std::string road_database(const std::vector<int>& ids) {
  std::string rows;
  for (int id : ids) rows += "\t" + std::to_string(id) + " 1 0 0 1 1 1 0 0 0 0 0 0 0 0 0\n";
  return std::string(kHeader) +
         "TrackDB (\n Serial ( 1 )\n TrackNodes ( 1\n  TrackNode ( 1\n   TrVectorNode (\n" +
         "    TrVectorSections ( " + std::to_string(ids.size()) + "\n" + rows +
         "    )\n   )\n   TrPins ( 0 0 )\n  )\n )\n)\n";
}

constexpr const char* kSections =
    "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackSections ( 2\n"
    " TrackSection ( 1 SectionSize ( 1.435 100 ) )\n"
    " TrackSection ( 10 SectionSize ( 1.435 0 ) SectionCurve ( 300 7 ) )\n)\n";

TEST(RoadDatabase, TheRoutesOwnNameWinsElseTheFirstListedFile) {
  {
    RouteFiles f;
    f.write(f.route / "aaa.rdb", "first");
    f.write(f.route / "LINE.RDB", "own");
    f.mount();
    EXPECT_EQ(read_road_database(f.vfs, f.folder), "own");
  }
  {
    RouteFiles f;
    fs::create_directories(f.route / "a.rdb");  // a folder is no database
    f.write(f.route / "a.rdb" / "x.txt", "");
    f.write(f.route / "B.RDB", "upper");
    f.write(f.route / "c.rdb", "later");
    f.write(f.route / "rdb", "too short");
    f.mount();
    EXPECT_EQ(read_road_database(f.vfs, f.folder), "upper");
  }
  {
    RouteFiles f;
    f.write(f.route / "b.rdb", "gone");
    f.write(f.route / "c.rdb", "never tried");
    f.mount();
    fs::remove(f.route / "b.rdb");  // still listed, but it cannot be read
    EXPECT_EQ(read_road_database(f.vfs, f.folder), std::nullopt);
  }
  {
    RouteFiles f;
    f.write(f.route / ".rdb", "no name");
    f.mount();
    EXPECT_EQ(read_road_database(f.vfs, f.folder), std::nullopt);
  }
}

TEST(ForestClearanceBuild, RoadsAreReadWithTheNetworksOrTheRoutesTrackSections) {
  RouteFiles f;
  f.write(f.dir / "GLOBAL/tsection.dat", kSections);
  f.write(f.route / "Line.rdb", road_database({1, 10, 99}));
  f.mount();
  // Without a network: tsection.dat is read for the roads; 1 + ceil(36.65 / 4) pieces.
  const auto roads_only = make_forest_clearance(f.vfs, f.folder, nullptr);
  ASSERT_EQ(roads_only->segments().size(), 11u);
  EXPECT_EQ(roads_only->segments()[0].half_width, renderer::road_clearance_half_width);

  // With a network its own sections hold: here only the straight one.
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  const auto network = simulation::build_track_network(
      database_of({vector_node({section_at(1, 0, 0, 500, 0), section_at(1, 0, 0, 600, 0)})}),
      std::move(sections));
  ASSERT_NE(network, nullptr);
  const auto both = make_forest_clearance(f.vfs, f.folder, network.get());
  ASSERT_EQ(both->segments().size(), 3u);
  EXPECT_EQ(both->segments()[0].half_width, renderer::track_clearance_half_width);
  EXPECT_EQ(both->segments()[2].half_width, renderer::road_clearance_half_width);

  // A road database that does not parse adds nothing, and says nothing: the road traffic reports it.
  f.write(f.route / "Line.rdb", std::string(kHeader) + "TrackNodes ( 1 TrackNode ( 1");
  f.vfs.rebuild_index();
  testing::internal::CaptureStdout();
  EXPECT_EQ(make_forest_clearance(f.vfs, f.folder, network.get())->segments().size(), 2u);
  EXPECT_EQ(make_forest_clearance(f.vfs, f.folder, nullptr)->segments().size(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tarvelo::viewer
