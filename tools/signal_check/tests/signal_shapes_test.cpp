// Looks into shapes: the shape-space chain, ray order and parsing, texture alpha with its cache,
// and the three diagnostics on shapes that tests/tools/make_signal_shapes.py writes.
#include "tarvelo/tools/signal_shapes.h"
#include "signal_check_program.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/paths.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace tarvelo::tools {
namespace {

using formats::ShapeModel;
using formats::ShapeVec3;
using testing::demo_root;
using testing::signal_check;
namespace fs = std::filesystem;

// Builds a matrix that only shifts. The 12 numbers are three axes of three, here the unit axes,
// followed by the shift in elements 9 to 11.
formats::ShapeMatrix translation(float x, float y, float z, const char* name = "") {
  formats::ShapeMatrix m;
  const float t[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
  std::copy(t, t + 12, m.transform);
  m.name = name;
  return m;
}

// The root copy with the test shapes in it, written once per test program.
const fs::path& shape_root() {
  // A static initialised by a lambda runs once, at the first call, so the Python script writes the
  // shapes a single time whatever the order of the tests. They all share this folder, and a test
  // that changes a file in it affects the others. The check is non-fatal because the lambda
  // returns a value.
  static const fs::path root = [] {
    const fs::path r = demo_root().copy("shapes");
    const std::string command =
        "python3 " +
        test_support::quote(fs::path(test_support::source_dir()) / "tools" / "signal_check" / "tests" /
                            "tools" / "make_signal_shapes.py") +
        " " + test_support::quote(r);
    EXPECT_EQ(test_support::run(command), 0);
    return r;
  }();
  return root;
}

TEST(ShapeSpace, ChainStopsAtUnknownMatricesAndLoops) {
  ShapeModel shape;
  shape.matrices = {translation(1, 0, 0), translation(0, 2, 0), translation(0, 0, 4)};
  shape.hierarchy = {-1, 0, 1};
  // The lambda refers to the shape and does not copy it, so each change to the hierarchy below
  // applies to the next call.
  const auto at = [&](int32_t m) { return to_shape_space(shape, m, {0.5f, 0, 0}); };
  // The chain runs from matrix 2 through 1 to 0, and each adds its shift: 4 in z, 2 in y and 1 in
  // x, turning 0.5 into 1.5.
  EXPECT_EQ(at(2), (ShapeVec3{1.5f, 2, 4}));
  // A matrix number outside the list, below or above, leaves the point as it is.
  EXPECT_EQ(at(-1), (ShapeVec3{0.5f, 0, 0}));
  EXPECT_EQ(at(3), (ShapeVec3{0.5f, 0, 0}));
  shape.hierarchy = {-1, 0, 7};  // a parent beyond the matrices ends the chain
  EXPECT_EQ(at(2), (ShapeVec3{0.5f, 0, 4}));
  shape.hierarchy = {-1, 0};  // matrix 2 has no hierarchy entry
  EXPECT_EQ(at(2), (ShapeVec3{0.5f, 0, 4}));
  shape.hierarchy = {1, 0, 1};  // a loop: 64 matrices at most
  // Matrices 0 and 1 name each other as parent. Of the 64 rounds every second one uses matrix 1
  // with its shift of 2, so y becomes 32 * 2 = 64. Without the limit the walk would never end.
  EXPECT_EQ(at(0).y, 64.0f);
  shape.matrices[0].transform[0] = 2;  // a turned axis
  shape.hierarchy = {-1, 0, 1};
  // The axes are applied before the shift: 0.5 * 2 + 1 = 2. The other order would give (0.5 + 1) *
  // 2 = 3.
  EXPECT_EQ(at(0), (ShapeVec3{2.0f, 0, 0}));
}

TEST(ShapeSpace, TrianglesNeverReadOutOfRange) {
  ShapeModel shape;
  shape.vertices.resize(4);
  shape.vertices[3].position = {1, 2, 3};
  shape.indices = {0, 1, 2, 3, 3, 9, 0, 1};
  // A draw holds first index, index count, prim state, matrix and detail level. Draw 1 would end
  // at 12 with only 8 indices present, and draw 2 belongs to level 1. The last one starts at 2^32
  // - 2, where adding 3 in 32 bits wraps to 1 and would slip through a plain comparison of the end
  // with the size.
  shape.draws = {{0, 6, 0, 0, 0}, {6, 6, 0, 0, 0}, {0, 3, 0, 0, 1}, {4294967294u, 3, 0, 0, 0}};
  const auto triangles = level0_triangles(shape);
  ASSERT_EQ(triangles.size(), 1u);  // the second triple names vertex 9; draw 1 runs past the indices
  // Points are taken index by index, not by whole triangles: draw 0 gives 5, leaving out vertex 9,
  // and draw 1 still gives the 2 indices before the end of the list.
  EXPECT_EQ(level0_points(shape).size(), 7u);
  EXPECT_EQ(level0_points(shape)[3], (ShapeVec3{1, 2, 3}));
}

// Hits are ordered by z first, then by the fourth field, and the first field also breaks ties. A
// NaN z comes after every number, and two NaN hits fall back to the later fields. With a plain <
// on z, NaN would seem equal to every number, which is not the consistent order that std::sort
// requires.
TEST(RayHits, OrderIsStrictAndWeakWithNan) {
  const float nan = std::nanf("");
  EXPECT_TRUE(ray_hit_less({0, 0, 0, 1, 1.0f}, {0, 0, 0, 0, 2.0f}));
  EXPECT_TRUE(ray_hit_less({0, 0, 0, 0, 1.0f}, {0, 0, 0, 1, 1.0f}));
  EXPECT_TRUE(ray_hit_less({0.5f, 0, 0, 0, 1.0f}, {0.6f, 0, 0, 0, 1.0f}));
  EXPECT_FALSE(ray_hit_less({0, 0, 0, 0, 1.0f}, {0, 0, 0, 0, 1.0f}));
  EXPECT_TRUE(ray_hit_less({0, 0, 0, 5, 1e30f}, {0, 0, 0, 0, nan}));
  EXPECT_FALSE(ray_hit_less({0, 0, 0, 0, nan}, {0, 0, 0, 5, 1.0f}));
  EXPECT_TRUE(ray_hit_less({0, 0, 0, 0, nan}, {0, 0, 0, 1, nan}));

  // The fixed seed gives the same 500 hits in each run. The few possible values produce many ties,
  // and about a quarter of the z values are NaN, so all branches of the order get used.
  std::mt19937 random(7);
  std::vector<RayHit> hits;
  for (int i = 0; i < 500; ++i)
    hits.push_back({0, 0, 0, random() % 3, random() % 4 == 0 ? nan : static_cast<float>(random() % 5)});
  std::sort(hits.begin(), hits.end(), ray_hit_less);
  EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), ray_hit_less));
  EXPECT_TRUE(std::isnan(hits.back().z));
  EXPECT_FALSE(std::isnan(hits.front().z));
}

TEST(RayHits, ParsedRays) {
  using R = std::vector<std::pair<double, double>>;
  // A piece that cannot be read is dropped and the rest keep their order; one bad entry does not
  // spoil the list.
  EXPECT_EQ(parse_rays("0:0,bad,1:1"), (R{{0, 0}, {1, 1}}));
  EXPECT_EQ(parse_rays("0.5:-1.25"), (R{{0.5, -1.25}}));
  // Dropped here are words, a missing number on either side, NaN and a piece with three numbers;
  // only 2:3 is left.
  EXPECT_EQ(parse_rays("x:1,1:y,:1,1:,nan:1,1:2:3,2:3"), (R{{2, 3}}));
  EXPECT_EQ(parse_rays(""), R{});
}

TEST(TextureAlpha, WrapsAndDecodesEachImageOnce) {
  ASSERT_TRUE(demo_root().ok());
  core::Vfs vfs;
  ShapeModel shape;
  shape.images = {"x\\RayAlpha.ace", "Missing.ace"};
  // Each texture names an image by index. Image 0 has a readable file, image 1 has none, and image
  // 7 does not exist in the list. The five prim states below lead to these cases, to no texture at
  // all and to a texture index out of range.
  shape.textures = {{0}, {1}, {7}};
  shape.prim_states.resize(5);
  shape.prim_states[0].texture_count = 1;
  shape.prim_states[1].texture_count = 1, shape.prim_states[1].first_texture = 1;
  shape.prim_states[2].texture_count = 0;
  shape.prim_states[3].texture_count = 1, shape.prim_states[3].first_texture = 2;
  shape.prim_states[4].texture_count = 1, shape.prim_states[4].first_texture = 9;
  // A copy of its own: the test removes it.
  const fs::path copy = shape_root() / "ROUTES" / "Lens" / "TEXTURES" / "RayAlpha.ace";
  fs::create_directories(copy.parent_path());
  // The original in SHAPES has to stay, since the copy in TEXTURES is deleted later and other
  // tests share this root. Overwriting lets the copy succeed even if one is already there.
  fs::copy_file(shape_root() / "ROUTES" / "Lens" / "SHAPES" / "RayAlpha.ace", copy,
                fs::copy_options::overwrite_existing);
  core::mount_installation(vfs, shape_root(), core::read_vfs_config(shape_root()));
  TextureAlphaCache cache{&shape, {}, *core::VirtualPath::parse("ROUTES/Lens/TEXTURES"), &vfs};
  // Coordinates wrap: -0.25 reads the same place as 0.75, v = 3.5 the same as 0.5, and 1.0 starts
  // again at 0, while 0.9999 is still at the far edge. NaN gives a defined result of 0. The
  // negative results are codes: -1 when the prim state leads to no image, -2 when the image cannot
  // be read.
  const std::vector<std::tuple<uint32_t, float, float, int32_t>> cases = {
      {0, 0.1f, 0.5f, 0},  {0, 0.3f, 0.5f, 85},  {0, -0.25f, 0.5f, 255},   {0, 0.75f, 3.5f, 255},
      {0, 1.0f, 0.0f, 0},  {0, 0.9999f, 0, 255}, {0, std::nanf(""), 0, 0}, {1, 0.5f, 0.5f, -2},
      {1, 0.5f, 0.5f, -2}, {2, 0.5f, 0.5f, -1},  {3, 0.5f, 0.5f, -1},      {4, 0.5f, 0.5f, -1},
      {99, 0.5f, 0.5f, -1}};
  for (const auto& [ps, u, v, alpha] : cases)
    EXPECT_EQ(texture_alpha_at(cache, ps, u, v), alpha) << ps << " " << u;
  // The entries are keyed by image index. The missing image was asked for twice but has one entry,
  // and the cases that gave -1 added none.
  EXPECT_EQ(cache.cache.size(), 2u);
  // Kept once decoded: the file is not read again.
  fs::remove(copy);
  // The file is gone by now, so this value can only come from the cached image.
  EXPECT_EQ(texture_alpha_at(cache, 0, 0.8f, 0.5f), 255);
  // A failed read is kept as well, with no image but with its message, so it is not tried again
  // for every ray.
  EXPECT_FALSE(cache.cache.at(1).image);
  EXPECT_FALSE(cache.cache.at(1).message.empty());
}

TEST(ShapeDiagnostics, LightsBehindTheGlass) {
  ASSERT_TRUE(demo_root().ok());
  const auto r = signal_check({shape_root().string(), "--lenses", "Lens"});
  EXPECT_EQ(r.code, 0) << r.out;
  char line[200];
  // Built with padded columns to match the output exactly. Of the two lights only the one behind a
  // surface gets a line of its own; the other shows up just in the total.
  std::snprintf(line, sizeof line, "  %-40s %-28s light %u (%s): %3ld mm behind the glass\n", "lenssig.s",
                "LensA", 0u, "Near", 100L);
  EXPECT_EQ(r.out, std::string(line) + "1 shapes, 2 lights, 1 behind a surface\n");

  const auto broken = signal_check({shape_root().string(), "--lenses", "Nowhere"});
  EXPECT_EQ(broken.code, 1);
  // In this mode the message starts at the very beginning, without the route name and indentation
  // of the route report.
  EXPECT_EQ(broken.out.rfind("sigcfg: sigcfg.dat: ", 0), 0u) << broken.out;
}

TEST(ShapeDiagnostics, RaysListHitsNearestFirst) {
  ASSERT_TRUE(demo_root().ok());
  const auto r = signal_check({shape_root().string(), "--rays", "ROUTES/Lens/SHAPES/RayShape.s",
                               "ROUTES/Lens/SHAPES", "0:0,bad,1:1"});
  EXPECT_EQ(r.code, 0) << r.out;
  std::string hits;
  char line[200];
  // The rows stand in order of z, and the draw numbers 1, 0, 2 show that the hits are sorted and
  // not listed in draw order. The alpha column uses the codes of texture_alpha_at: the u of -0.25
  // wraps and reads 255, and -2 marks an image that cannot be read.
  const std::tuple<float, int, unsigned, const char*, float, int> rows[] = {
      {0.5f, 1, 1, "BlendATexDiff", 0.5f, -1},
      {1.0f, 0, 0, "TexDiff", -0.25f, 255},
      {2.0f, 2, 2, "TexDiff", 0.5f, -2}};
  for (const auto& [z, draw, prim, shader, u, alpha] : rows) {
    std::snprintf(line, sizeof line, "  z %7.3f  draw %d prim %u %-14s uv %.3f %.3f alpha %d\n", z, draw,
                  prim, shader, u, 0.5, alpha);
    hits += line;
  }
  // Both valid rays meet the same surfaces at the same depths. The piece "bad" between them leaves
  // no trace, not even a heading.
  EXPECT_EQ(r.out, "ray x 0.000 y 0.000:\n" + hits + "ray x 1.000 y 1.000:\n" + hits);

  // A shape that cannot be loaded gives exit code 1 and nothing on standard output.
  const auto none = signal_check({shape_root().string(), "--rays", "ROUTES/Lens/SHAPES/None.s", "x", "0:0"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
}

TEST(ShapeDiagnostics, ShapeReportOfAFile) {
  ASSERT_TRUE(demo_root().ok());
  // The extra argument after the file must not change the result.
  const auto r = signal_check({shape_root().string(), "--shape", "ROUTES/Lens/SHAPES/Coplanar.s", "ignored"});
  EXPECT_EQ(r.code, 0) << r.out;
  // Two of these lines need explaining. The direction (0 0 2)/2 is the normal (0, 0, 1) counted in
  // half steps. The geometry range running from 1000000000 down to -1000000000 is what an empty
  // range looks like: no point lies above 2 m, so the starting limits are printed unchanged.
  for (const char* line :
       {" 0 MAIN                 parent -1  t   0.000   0.000   0.000  x( 1.00  0.00  0.00) y( 0.00  1.00  "
        "0.00)\n",
        "  y 0.0..0.3: x 0.00..1.00, z near x=0 0.00..0.00\n",
        "prim state 1: shader TexDiff, alpha test 0, z mode 1, texture slot 0, flags 00000000\n",
        "draw 1: prim state 1, matrix 0, 1 triangles\n",
        "normals: 6 vertices, length 1.000..1.000, 1 coarse directions\n  (0 0 2)/2: 6\n",
        "coplanar: draw 0 (prim state 0, matrix 0) x draw 1 (prim state 1, matrix 0): 1 triangles\n"
        "  largest plane gap 0.00050 m; z bias 0.000 / 0.500\n",
        "geometry above 2 m: x 1000000000.00..-1000000000.00  y 1000000000.00..-1000000000.00  z "
        "1000000000.00..-1000000000.00\n",
        "level 0: up to 0 m, 2 draws, 2 triangles\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  const auto none = signal_check({shape_root().string(), "--shape", "ROUTES/Lens/SHAPES/None.s"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
}

TEST(ShapeDiagnostics, ShapeReportOfABuiltModel) {
  // The shape reader refuses a hierarchy shorter than the matrices; a built model has one.
  ShapeModel shape;
  shape.matrices = {translation(0, 0, 0, "MAIN"), translation(0, 3, 0, "TOP")};
  // TOP has no entry here, and the report prints its parent as -9, distinct from the -1 of a real
  // root. Its own shift of 3 still applies.
  shape.hierarchy = {-1};
  shape.vertices.resize(3);
  shape.vertices[1].position = {1, 0, 0};
  shape.vertices[2].position = {0, 1, 0};
  // Both draws use the same three vertices, so the two triangles coincide and the plane gap is
  // exactly 0.
  shape.indices = {0, 1, 2, 0, 1, 2};
  shape.prim_states.resize(1);
  shape.draws = {{0, 3, 0, 1, 0}, {3, 3, 7, 1, 0}};  // prim state 7 does not exist
  shape.lod_distances = {100, 500};
  std::ostringstream out;
  shape_report(shape, out);
  const std::string text = out.str();
  EXPECT_NE(text.find(" 1 TOP                  parent -9  t   0.000   3.000"), std::string::npos) << text;
  // Matrix 1 lifts the triangle from y 0..1 to 3..4. It passes the 2 m limit only because heights
  // are measured after the matrix chain.
  EXPECT_NE(text.find("geometry above 2 m: x 0.00..1.00  y 3.00..4.00  z 0.00..0.00\n"), std::string::npos)
      << text;
  // The missing prim state 7 is reported by its number, and its z bias reads as 0.
  EXPECT_NE(
      text.find("coplanar: draw 0 (prim state 0, matrix 1) x draw 1 (prim state 7, matrix 1): 1 triangles\n"
                "  largest plane gap 0.00000 m; z bias 0.000 / 0.000\n"),
      std::string::npos)
      << text;
  // The levels come from the list of distances, so level 1 is printed even though no draw belongs
  // to it.
  EXPECT_NE(
      text.find("level 0: up to 100 m, 2 draws, 2 triangles\nlevel 1: up to 500 m, 0 draws, 0 triangles\n"),
      std::string::npos)
      << text;
}

}  // namespace
}  // namespace tarvelo::tools
