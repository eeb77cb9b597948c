// Forests and transfers built from world-file objects: their model paths, the trees' walk over
// the area, their footing on the terrain and clearance from tracks, the draped transfer mesh,
// and the errors.

#include "built_route.h"

#include "tarvelo/renderer/models/built_shape.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/renderer/terrain/terrain_sampler.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <set>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;

// Area and position are passed as text, so a test can write a degenerate area such as "0 20". The
// scale range of 1 to 1 keeps the trees at exactly 10 m by 12 m, which is where the half-width of
// 5 in the tests comes from.
std::string forest(unsigned uid, const std::string& position, const std::string& area = "200 20",
                   unsigned population = 30) {
  return "Forest ( UiD ( " + std::to_string(uid) + " ) TreeTexture ( tree.ace ) ScaleRange ( 1 1 ) Area ( " +
         area + " ) Population ( " + std::to_string(population) + " ) TreeSize ( 10 12 ) Position ( " +
         position + " ) )\r\n";
}

// The size is passed as whole Width and Height clauses, so a test can give a zero width. The file
// name has a backslash on purpose: the built shape is expected to name the texture with a forward
// slash.
std::string transfer(unsigned uid, const std::string& position, const std::string& size,
                     const std::string& rotation = "0 0 0 1") {
  return "Transfer ( UiD ( " + std::to_string(uid) + " ) FileName ( Marks\\road.ace ) " + size +
         " Position ( " + position + " ) QDirection ( " + rotation + " ) )\r\n";
}

struct Tree {
  float x, y, z;  // foot centre in the forest's frame
};

// Each tree's eight vertices start with (x, y, z + hw).
std::vector<Tree> trees_of(const formats::ShapeModel& shape, float hw) {
  std::vector<Tree> trees;
  // Steps over whole groups of eight, so the three vertices of a forest without trees yield an
  // empty list. For a tree 10 m wide whose first vertex is at z 5, the foot centre is 5 - 5 = 0.
  for (size_t v = 0; v + 8 <= shape.vertices.size(); v += 8) {
    const formats::ShapeVec3& p = shape.vertices[v].position;
    trees.push_back({p.x, p.y, p.z - hw});
  }
  return trees;
}

// Keeps the process-wide clearance as it was for the tests that follow.
struct ClearanceScope {
  // Runs on an early return from a failed ASSERT too, so a broken test does not leave its tracks
  // to later ones.
  ~ClearanceScope() {
    set_forest_clearance(nullptr);
    set_forest_clearance_distance(0);
  }
};

TEST(BuiltShape, ModelPathsNameTheWorldFileAndTheUid) {
  const core::VirtualPath world = vpath("ROUTES/R/WORLD/w-012345+014567.w");
  EXPECT_EQ(forest_model_path(world, 1234)->text, "ROUTES/R/WORLD/w-012345+014567.1234.forest");
  // The largest 32-bit UiD must appear unsigned; a signed conversion would print -1.
  EXPECT_EQ(transfer_model_path(world, 4294967295u)->text,
            "ROUTES/R/WORLD/w-012345+014567.4294967295.transfer");

  // The number is read up to its first non-digit, so a path with more after it still finds it.
  ContentFolder folder;
  testing::add_terrain(folder);
  testing::add_world(folder, "w+000000+000000.w", forest(1, "0 90 0"));
  const auto vfs = folder.mount();
  const BuiltShape built = build_forest(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.1abc.forest"));
  EXPECT_EQ(built.error, "");
  EXPECT_EQ(built.texture_name, "tree.ace");
  ASSERT_TRUE(built.texture_folder);
  EXPECT_EQ(built.texture_folder->text, "ROUTES/R/TEXTURES");
}

TEST(BuiltShape, ForestTreesWalkTheAreaAndStandOnTheTerrain) {
  ContentFolder folder;
  testing::add_terrain(folder);
  // One inside tile (0, 0), one reaching into tile (1, 0), one over a tile without terrain.
  testing::add_world(folder, "w+000000+000000.w", forest(1, "0 90 0") + forest(2, "1000 60 0"));
  testing::add_world(folder, "w+000003+000003.w", forest(3, "0 7 0"));
  const auto vfs = folder.mount();
  TerrainSampler terrain(vfs, vpath("ROUTES/R/TILES"));

  const BuiltShape built = build_forest(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.1.forest"));
  ASSERT_EQ(built.error, "");
  const formats::ShapeModel& shape = built.shape;
  // A tree has two quads of four vertices. Two triangles per quad, drawn for both sides, make
  // eight triangles or 24 indices.
  ASSERT_EQ(shape.vertices.size(), 30u * 8);
  ASSERT_EQ(shape.indices.size(), 30u * 24);
  const std::vector<Tree> trees = trees_of(shape, 5);
  // The walk starts a quarter of the width in; the step is (20/10 + 1)(200/10 + 1) / 30 × 10 = 21.
  EXPECT_FLOAT_EQ(trees[0].x, -50);
  EXPECT_FLOAT_EQ(trees[0].z, 0);
  EXPECT_FLOAT_EQ(trees[1].x, -34);
  EXPECT_FLOAT_EQ(trees[1].z, -4);
  std::set<std::pair<float, float>> places;
  for (const Tree& tree : trees) {
    // The area is 200 by 20 around the forest's origin, so x runs from -100 to 100 and z from -10
    // to 10. Along x the trees also stay 2.5 m, a quarter of a tree's width, inside the edge.
    EXPECT_GE(tree.x, -100 + 2.5f);
    EXPECT_LE(tree.x, 100 - 2.5f);
    EXPECT_GE(tree.z, -10);
    EXPECT_LE(tree.z, 10);
    // The forest stands at x 0, z 0 of its tile, so a tree's own x and z are tile coordinates. Its
    // y is relative to the forest's height of 90: ground at 120 would give 30.
    const float ground = terrain.height_at(0, 0, tree.x, tree.z).value();
    EXPECT_NEAR(tree.y, ground - 90, 1e-4) << tree.x << " " << tree.z;
    places.insert({tree.x, tree.z});
  }
  EXPECT_GT(places.size(), 20u) << "trees piled up";
  // Guards the footing check above, which flat default ground would satisfy without proving that
  // the terrain was read.
  EXPECT_GT(terrain.height_at(0, 0, trees[0].x, trees[0].z).value(), 100.0f) << "not the flat default";

  // Two crossed quads a tree, 12 m high, drawn from both sides.
  const auto& v = shape.vertices;
  // The first tree stands at x -50, z 0. Vertex 2 is a top corner of the quad that runs along z, 5
  // m to the negative side, and vertex 5 a foot corner of the quad that runs along x.
  EXPECT_EQ(v[2].position, (formats::ShapeVec3{-50, trees[0].y + 12, -5}));
  EXPECT_EQ(v[5].position, (formats::ShapeVec3{-45, trees[0].y, 0}));
  EXPECT_EQ(v[1].uv, (formats::ShapeUv{1, 0.99f}));
  EXPECT_EQ(v[7].uv, (formats::ShapeUv{0, 0}));
  EXPECT_EQ(v[3].normal, (formats::ShapeVec3{0, 1, 0}));
  EXPECT_EQ(v[3].colour1, 0xFFFFFFFFu);
  EXPECT_EQ(v[3].colour2, 0xFF000000u);
  // The second tree's indices begin at 24 and its vertices at 8, so this checks that the indices
  // are offset per tree: 0, 1, 3 and 1, 2, 3 become 8, 9, 11 and 9, 10, 11.
  EXPECT_EQ(std::vector<uint32_t>(shape.indices.begin() + 24, shape.indices.begin() + 30),
            (std::vector<uint32_t>{8, 9, 11, 9, 10, 11}));

  ASSERT_EQ(shape.draws.size(), 1u);
  EXPECT_EQ(shape.draws[0].index_count, shape.indices.size());
  EXPECT_EQ(shape.matrices[0].name, "FOREST");
  EXPECT_EQ(shape.hierarchy, std::vector<int32_t>{-1});
  EXPECT_EQ(shape.images, std::vector<std::string>{"tree.ace"});
  EXPECT_EQ(shape.texture_filter_names, std::vector<std::string>{"MipLinear"});
  EXPECT_EQ(shape.textures[0].mip_lod_bias, -3.0f);
  EXPECT_EQ(shape.shader_names, std::vector<std::string>{"BlendATexDiff"});
  EXPECT_EQ(shape.vtx_states[0].light_material, -9);
  EXPECT_EQ(shape.prim_states[0].alpha_test_mode, 1u);
  EXPECT_EQ(shape.prim_states[0].z_buffer_mode, 1u);
  EXPECT_EQ(shape.lod_distances, std::vector<float>{1500});

  // Trees east of the tile's edge stand on the next tile, flat at 50 m.
  const BuiltShape edge = build_forest(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.2.forest"));
  ASSERT_EQ(edge.error, "");
  size_t beyond = 0;
  for (const Tree& tree : trees_of(edge.shape, 5)) {
    // The forest's centre is at x 1000 and the tile ends at 1024, so trees with a local x above 24
    // are over the neighbour. A tree at local x 30 stands at 1030 and is checked.
    if (1000 + tree.x <= 1024) continue;
    ++beyond;
    EXPECT_FLOAT_EQ(tree.y, 50 - 60);
  }
  // Without this the loop could pass with no tree beyond the edge.
  EXPECT_GT(beyond, 5u);

  // Without terrain the trees stand at the forest's own height.
  const BuiltShape bare = build_forest(*vfs, vpath("ROUTES/R/WORLD/w+000003+000003.3.forest"));
  ASSERT_EQ(bare.error, "");
  // The forest's own height is 7, and the offset must be exactly 0, not 0 - 7 as it would be with
  // missing ground taken as height zero.
  for (const Tree& tree : trees_of(bare.shape, 5)) EXPECT_EQ(tree.y, 0.0f);
}

// Builds the same forest three times: with no clearance, with one track, and with roads that cover
// it. The first build is the reference for where trees stand, so the second can show that removing
// some does not shift the rest.
TEST(BuiltShape, ForestsKeepClearOfTracksWithoutMovingTheOtherTrees) {
  ClearanceScope scope;
  ContentFolder folder;
  testing::add_terrain(folder);
  // Tile (1, 0): absolute x is 2048 + local. A track runs along the forest's middle.
  testing::add_world(folder, "w+000001+000000.w", forest(5, "300 0 -40", "200 60", 200));
  const auto vfs = folder.mount();
  const core::VirtualPath path = vpath("ROUTES/R/WORLD/w+000001+000000.5.forest");

  // The counters keep adding up over the process, so the checks below compare differences between
  // readings, not the readings themselves.
  const ForestTreeCounts start = forest_tree_counts();
  const BuiltShape all = build_forest(*vfs, path);
  ASSERT_EQ(all.error, "");
  const ForestTreeCounts after_all = forest_tree_counts();
  EXPECT_EQ(after_all.kept - start.kept, 200u);
  EXPECT_EQ(after_all.removed - start.removed, 0u);

  auto track = std::make_shared<ForestClearance>();
  // The forest is centred at absolute x 2048 + 300 = 2348 and reaches from 2248 to 2448. The track
  // runs from 2198 to 2498, 50 m past both ends, so no tree escapes around an end. Its z of -40 is
  // the forest's middle, local z 0.
  track->add_segment(2048 + 150, -40, 2048 + 450, -40, 1.5f);
  set_forest_clearance(track);
  set_forest_clearance_distance(3);
  const BuiltShape cleared = build_forest(*vfs, path);
  ASSERT_EQ(cleared.error, "");
  const ForestTreeCounts after_cleared = forest_tree_counts();
  const uint64_t kept = after_cleared.kept - after_all.kept,
                 removed = after_cleared.removed - after_all.removed;
  EXPECT_EQ(kept + removed, 200u);
  // Loose bounds on both sides, so the test fails if the clearance removes next to nothing or most
  // of the forest.
  EXPECT_GT(removed, 10u);
  EXPECT_GT(kept, 100u);

  // Every kept tree is at least the clearance plus half a tree from the track's edge, and
  // stands where it stood without the track.
  std::set<std::pair<float, float>> unobstructed;
  for (const Tree& tree : trees_of(all.shape, 5)) unobstructed.insert({tree.x, tree.z});
  const std::vector<Tree> trees = trees_of(cleared.shape, 5);
  ASSERT_EQ(trees.size(), kept);
  for (const Tree& tree : trees) {
    // The track lies on local z 0, so the absolute z is the distance to its centre line. The least
    // allowed is 3 of clearance, 1.5 of track half-width and 5 of tree half-width, 9.5 in total.
    EXPECT_GE(std::fabs(tree.z), 3 + 1.5 + 5 - 1e-4) << tree.x << " " << tree.z;
    EXPECT_TRUE(unobstructed.count({tree.x, tree.z})) << tree.x << " " << tree.z;
  }
  size_t near_track = 0;
  // Counts the reference trees inside the same 9.5 m strip, so exactly those must have been
  // removed. The set holds a place once, so the equality also needs the trees in the strip to
  // stand at distinct places.
  for (const auto& [x, z] : unobstructed) near_track += std::fabs(z) < 9.5f;
  EXPECT_EQ(near_track, removed);

  // Roads every 8 m across the whole area leave one degenerate triangle. (A single wide one
  // would not do: the half-width does not widen the grid cells that a tree looks in.)
  auto road = std::make_shared<ForestClearance>();
  // Eleven roads from local z -40 to 40 cover the forest's depth of -30 to 30, and along x they
  // overrun it by 10 m at both ends. With the distance still 3, a road clears 3 + 5 + 5 = 13 m to
  // either side, well over half the 8 m spacing.
  for (int k = -5; k <= 5; ++k) road->add_segment(2048 + 190, -40 + 8 * k, 2048 + 410, -40 + 8 * k, 5.0f);
  set_forest_clearance(road);
  const BuiltShape none = build_forest(*vfs, path);
  // A forest cleared of its last tree is still a success, unlike one with an empty area, which the
  // next test expects to fail. The single triangle keeps its vertex and index lists from being
  // empty.
  ASSERT_EQ(none.error, "");
  EXPECT_EQ(none.shape.vertices.size(), 3u);
  EXPECT_EQ(none.shape.indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(none.shape.vertices[2].position, (formats::ShapeVec3{0, 0, 0}));
  EXPECT_EQ(none.shape.draws[0].index_count, 3u);
  EXPECT_EQ(forest_tree_counts().removed - after_cleared.removed, 200u);
}

TEST(BuiltShape, ErrorsOfForestsAndTransfers) {
  ContentFolder folder;
  testing::add_terrain(folder);
  testing::add_world(folder, "w+000000+000000.w",
                     forest(1, "0 0 0") +
                         "Forest ( UiD ( 2 ) TreeTexture ( t.ace ) Population ( 5 ) TreeSize ( 1 1 ) "
                         "Position ( 0 0 0 ) )\r\n" +  // no ScaleRange
                         forest(3, "0 0 0", "0 20") +
                         transfer(4, "0 0 0", "Width ( 0 ) Height ( 5 )") +
                         transfer(5, "-1500 0 0", "Width ( 10 ) Height ( 5 )"));
  // This world file lies on a tile that has no terrain itself. That gives another message than
  // transfer 5 above, whose own tile has terrain but whose rectangle, x -1505 to -1495, lies
  // wholly west of the tile's edge at -1024.
  testing::add_world(folder, "w+000003+000003.w", transfer(6, "0 0 0", "Width ( 10 ) Height ( 5 )"));
  const auto vfs = folder.mount();
  struct Case {
    const char* path;
    const char* error;
  };
  for (const Case& c : {
           Case{"ROUTES/R/WORLD/w.forest", "not a forest path"},
           Case{"ROUTES/R/WORLD/w+000000+000000.transfer", "not a transfer path"},
           Case{"ROUTES/R/WORLD/w+000007+000000.1.forest", "Not found: ROUTES/R/WORLD/w+000007+000000.w"},
           Case{"ROUTES/R/WORLD/w+000000+000000.99.forest",
                "forest 99 not in ROUTES/R/WORLD/w+000000+000000.w"},
           // A forest's UiD names no transfer.
           Case{"ROUTES/R/WORLD/w+000000+000000.1.transfer",
                "transfer 1 not in ROUTES/R/WORLD/w+000000+000000.w"},
           Case{"ROUTES/R/WORLD/w+000000+000000.2.forest",
                "forest without TreeTexture, ScaleRange, Population or TreeSize"},
           Case{"ROUTES/R/WORLD/w+000000+000000.3.forest", "forest of nothing"},
           Case{"ROUTES/R/WORLD/w+000000+000000.4.transfer", "transfer without size"},
           Case{"ROUTES/R/WORLD/w+000000+000000.5.transfer", "transfer over no terrain"},
           Case{"ROUTES/R/WORLD/w+000003+000003.6.transfer", "no terrain under the transfer"},
       }) {
    // The part from the last dot on picks the builder, so the malformed paths also reach the one
    // whose message is expected.
    const std::string_view ending = std::string_view(c.path).substr(std::string_view(c.path).rfind('.'));
    const BuiltShape built =
        ending == ".forest" ? build_forest(*vfs, vpath(c.path)) : build_transfer(*vfs, vpath(c.path));
    EXPECT_EQ(built.error, c.error) << c.path;
    // A failed build must leave no indices behind, so a caller that overlooks the error has
    // nothing to draw.
    EXPECT_TRUE(built.shape.indices.empty()) << c.path;
  }
}

// Twice the signed area of a triangle in (x, z).
double turn(const formats::ShapeVec3& a, const formats::ShapeVec3& b, const formats::ShapeVec3& c) {
  // The sign gives the winding. For (0, 0), (0, 1), (1, 0) in (x, z) it is 0 * 0 - 1 * 1 = -1, a
  // triangle of area 0.5 with the winding that the transfer test expects.
  return double(c.z - a.z) * (b.x - a.x) - double(b.z - a.z) * (c.x - a.x);
}

// Rebuilds the expected result from the terrain sampler and the rectangle instead of comparing
// with a stored mesh. One case is turned and lies within a tile, the other is unturned and crosses
// a tile edge.
TEST(BuiltShape, TransfersAreDrapedOverTheTerrainAndCutToTheirRectangle) {
  ContentFolder folder;
  testing::add_terrain(folder);
  const double yaw = 0.5;  // radians; QDirection (0, sin(yaw/2), 0, cos(yaw/2))
  // The same text goes into the world file and is parsed again below, so both sides work from
  // identically rounded numbers.
  const std::string turned =
      "0 " + std::to_string(std::sin(yaw / 2)) + " 0 " + std::to_string(std::cos(yaw / 2));
  testing::add_world(folder, "w+000000+000000.w",
                     transfer(1, "-700 80 500", "Width ( 300 ) Height ( 100 )", turned) +
                         transfer(2, "1020 30 10", "Width ( 20 ) Height ( 10 )"));
  const auto vfs = folder.mount();
  TerrainSampler terrain(vfs, vpath("ROUTES/R/TILES"));

  struct Case {
    const char* path;
    double x, y, z;
    std::string rotation;
    double width, height;
    size_t triangles;  // at least
  };
  for (const Case& c :
       {Case{"ROUTES/R/WORLD/w+000000+000000.1.transfer", -700, 80, 500, turned, 300, 100, 12},
        // Across the tile's east edge: half of it lies on tile (1, 0).
        Case{"ROUTES/R/WORLD/w+000000+000000.2.transfer", 1020, 30, 10, "0 0 0 1", 20, 10, 4}}) {
    const BuiltShape built = build_transfer(*vfs, vpath(c.path));
    ASSERT_EQ(built.error, "") << c.path;
    EXPECT_EQ(built.texture_name, "Marks/road.ace");
    const formats::ShapeModel& shape = built.shape;
    // Vertices are not shared between triangles, so there are as many vertices as indices.
    ASSERT_EQ(shape.indices.size(), shape.vertices.size());
    ASSERT_EQ(shape.indices.size() % 3, 0u);
    EXPECT_GE(shape.indices.size() / 3, c.triangles) << "not cut along the terrain's triangles";

    // The object's rotation turns the local frame into the route's: (-qx, -qy, -qz, qw).
    float qx, qy, qz, qw;
    ASSERT_EQ(std::sscanf(c.rotation.c_str(), "%f %f %f %f", &qx, &qy, &qz, &qw), 4);
    // The constructor of glm's quaternion takes w first, while the file's QDirection ends with it.
    const glm::dquat to_route(qw, -qx, -qy, -qz);
    double area = 0;
    double v_at_near_edge = 0;
    for (size_t k = 0; k < shape.indices.size(); k += 3) {
      const auto& a = shape.vertices[k].position;
      const auto& b = shape.vertices[k + 1].position;
      const auto& d = shape.vertices[k + 2].position;
      EXPECT_LT(turn(a, b, d), 0) << "winding";
      // The winding makes the turn negative, so the sign is flipped to add up a positive area. It
      // is measured in the x-z plane, where slopes do not enlarge it.
      area += -turn(a, b, d) / 2;
    }
    for (const formats::ShapeVertex& vertex : shape.vertices) {
      // Mesh vertices are in the transfer's own frame, so they are rotated and then moved by its
      // position before the terrain is asked. The height can be left at 0, as a turn about the
      // vertical axis does not affect x and z through it.
      const glm::dvec3 route = to_route * glm::dvec3(vertex.position.x, 0, vertex.position.z);
      // Missing ground becomes -1000, which fails the height check for that vertex instead of
      // throwing. In the second case x reaches 1030, past the edge at 1024, so the sampler also
      // has to answer from the neighbouring tile.
      const float ground = terrain.height_at(0, 0, c.x + route.x, c.z + route.z).value_or(-1000);
      EXPECT_NEAR(vertex.position.y, ground - c.y, 2e-3) << vertex.position.x << " " << vertex.position.z;
      EXPECT_GE(vertex.position.x, -c.width / 2 - 1e-3);
      EXPECT_LE(vertex.position.x, c.width / 2 + 1e-3);
      EXPECT_GE(vertex.position.z, -c.height / 2 - 1e-3);
      EXPECT_LE(vertex.position.z, c.height / 2 + 1e-3);
      // The texture spans the rectangle once. For the width of 300, x -150 gives u 0 and x 150
      // gives u 1; v runs the other way, from 1 at z -50 to 0 at z 50 for the height of 100.
      EXPECT_NEAR(vertex.uv.u, (vertex.position.x + c.width / 2) / c.width, 1e-5);
      EXPECT_NEAR(vertex.uv.v, 1 - (vertex.position.z + c.height / 2) / c.height, 1e-5);
      // The value starts at 0, so the check for 1 after the loop also fails when no vertex reaches
      // the near edge.
      if (std::fabs(vertex.position.z + c.height / 2) < 1e-3) v_at_near_edge = vertex.uv.v;
    }
    // The sum matches the rectangle only if the pieces leave no gap. The tolerance is a thousandth
    // of the area: 30 for 300 by 100, and 0.2 for 20 by 10.
    EXPECT_NEAR(area, c.width * c.height, 1e-3 * c.width * c.height) << c.path;
    EXPECT_NEAR(v_at_near_edge, 1.0, 1e-5);

    EXPECT_EQ(shape.matrices[0].name, "TRANSFER");
    EXPECT_EQ(shape.vtx_states[0].light_material, -5);
    EXPECT_EQ(shape.prim_states[0].alpha_test_mode, 0u);
    EXPECT_EQ(shape.lod_distances, std::vector<float>{2000});
    EXPECT_EQ(shape.draws[0].index_count, shape.indices.size());
  }
}

// Only tile (0, 0) gets terrain here. The first transfer crosses from usable cells into ones that
// need the neighbour and is cut short without an error; the second, from x 1025 to 1035, is wholly
// outside and fails.
TEST(BuiltShape, ATransferWhoseNeighbourIsMissingKeepsThePartOverItsOwnTile) {
  ContentFolder folder;
  testing::add_terrain(folder, {{0, 0}});
  // From x 850 to 950: cells up to column 14 of tile (0, 0) need no neighbour.
  testing::add_world(folder, "w+000000+000000.w",
                     transfer(1, "850 0 0", "Width ( 100 ) Height ( 10 )") +
                         transfer(2, "1030 0 0", "Width ( 10 ) Height ( 10 )"));
  const auto vfs = folder.mount();
  const BuiltShape built = build_transfer(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.1.transfer"));
  ASSERT_EQ(built.error, "");
  // Starts far below a real coordinate, so a mesh without vertices fails the check on the right
  // edge.
  double max_x = -1e9, area = 0;
  for (const formats::ShapeVertex& vertex : built.shape.vertices)
    max_x = std::max<double>(max_x, vertex.position.x);
  for (size_t k = 0; k < built.shape.indices.size(); k += 3)
    area -= turn(built.shape.vertices[k].position, built.shape.vertices[k + 1].position,
                 built.shape.vertices[k + 2].position) /
            2;
  // The last column of cells (x 896 to 1024) needs tile (1, 0)'s first samples.
  EXPECT_NEAR(max_x, 896 - 850, 1e-3);
  // The rectangle begins at x 800 and is cut at 896, which leaves 96 of its 100 m of width at the
  // full height of 10.
  EXPECT_NEAR(area, 96 * 10, 1e-2);
  EXPECT_EQ(build_transfer(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.2.transfer")).error,
            "transfer over no terrain");
}

}  // namespace
}  // namespace tarvelo::renderer
