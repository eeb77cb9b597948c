/*
 * Checks the binary shape reader from the whole model down to a single record header. A fixture
 * cube shows how tables are joined into vertices, indices and draws; small bodies made with the
 * test builder then cover refusals, defaults and tolerated layouts. Each body starts with a
 * 16-byte subheader followed by one root record, token 71, whose children are the tables. Tables
 * refer to each other by index, so many cases differ from a loadable body in one index or count.
 * Results are judged by the model's error text first, then by its contents.
 */
#include <tarvelo/formats/shapes/shape_binary.h>

#include <gtest/gtest.h>

#include "shape_fixture_files.h"
#include "shape_test_builder.h"

namespace tarvelo::formats {
namespace {

using namespace shape_test;

ShapeModel parse(const std::string& body) { return parse_binary_shape(body); }

// The body of the fixture's binary envelope, cut after the 16-byte SIMIS header.
std::string cube_body() { return read_fixture("cube.s").substr(16); }

TEST(ShapeBinary, CubeFixtureReadsEveryTable) {
  const ShapeModel m = parse(cube_body());
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.vertices.size(), 24u + 8u);
  // Both distance levels share one vertex list and one index list: 24 vertices and 36 indices from
  // the first, 8 and 36 from the second.
  ASSERT_EQ(m.indices.size(), 36u + 36u);
  ASSERT_EQ(m.draws.size(), 3u);
  // The values are first index, index count, primitive state, matrix and distance level. Draws
  // follow each other without gaps: 0 + 30 = 30, then 30 + 6 = 36, where the second level starts.
  EXPECT_EQ(m.draws[0], (ShapeDraw{0, 30, 0, 0, 0}));
  EXPECT_EQ(m.draws[1], (ShapeDraw{30, 6, 1, 1, 0}));  // prim state 1 -> vertex state 1 -> matrix 1
  EXPECT_EQ(m.draws[2], (ShapeDraw{36, 36, 0, 0, 1}));
  EXPECT_EQ(m.indices[36], 24u + 0u);  // second level's indices are offset by the first level's vertices

  // Face 0 = points 0,3,2,1 with UVs 0..3 and normal 0.
  EXPECT_EQ(m.vertices[1].position, (ShapeVec3{-1, 1, -1}));
  // Corner 1 of the face takes its position from point 3 but its UV from entry 1, so the two
  // indices must be resolved separately.
  EXPECT_EQ(m.vertices[1].uv, (ShapeUv{1, 0}));
  EXPECT_EQ(m.vertices[1].normal, (ShapeVec3{0, 0, -1}));
  EXPECT_EQ(m.vertices[1].colour1, 0xFFFFFFFFu);
  // Level 1: a normal index beyond the table gives (0,0,0); the last vertex has no UV.
  EXPECT_EQ(m.vertices[24].normal, (ShapeVec3{}));
  EXPECT_EQ(m.vertices[24].uv, (ShapeUv{0.5f, 0.5f}));
  EXPECT_EQ(m.vertices[31].uv, (ShapeUv{}));
  EXPECT_EQ(m.vertices[31].colour2, 0x11u);

  ASSERT_EQ(m.matrices.size(), 2u);
  const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_TRUE(std::equal(identity, identity + 12, m.matrices[0].transform))
      << "matrix 0 is forced to identity";
  EXPECT_EQ(m.matrices[0].name, "MAIN");
  EXPECT_EQ(m.matrices[1].name, "DOOR");
  // A transform holds nine rotation and scale values followed by the translation, so index 9 is
  // the x offset. It also shows that matrices after the first keep their file values.
  EXPECT_EQ(m.matrices[1].transform[9], 0.5f);
  // Each entry is the parent's matrix index, with -1 for no parent: DOOR hangs on MAIN.
  EXPECT_EQ(m.hierarchy, (std::vector<int32_t>{-1, 0}));

  EXPECT_EQ(m.images, (std::vector<std::string>{"Textures\\Cube.ace"}));
  EXPECT_EQ(m.textures, (std::vector<ShapeTexture>{{0, 0, -3.0f}}));
  EXPECT_EQ(m.shader_names, (std::vector<std::string>{"TexDiff", "BlendATexDiff"}));
  EXPECT_EQ(m.texture_filter_names, (std::vector<std::string>{"MipLinear"}));
  EXPECT_EQ(m.vtx_states, (std::vector<ShapeVtxState>{{0, 0, -5, 0}, {0, 1, -8, 0}}));
  ASSERT_EQ(m.prim_states.size(), 2u);
  EXPECT_EQ(m.prim_states[0], (ShapePrimState{0, 0, 1, 0, 0, 0.0f, 0, 1}));
  EXPECT_EQ(m.prim_states[1], (ShapePrimState{0, 0, 1, 1, 1, 1.0f, 1, 0}));
  EXPECT_EQ(m.lod_distances, (std::vector<float>{200.0f, 2000.0f}));

  ASSERT_EQ(m.animations.size(), 1u);
  // The keys below reach frame 30 although the count is 2, so a key's frame is not limited by
  // frame_count.
  EXPECT_EQ(m.animations[0].frame_count, 2u);
  EXPECT_EQ(m.animations[0].frame_rate, 30u);
  ASSERT_EQ(m.animations[0].nodes.size(), 1u) << "the node without keys is left out";
  const ShapeAnimNode& door = m.animations[0].nodes[0];
  EXPECT_EQ(door.name, "DOOR");
  EXPECT_EQ(door.matrix, 1);
  ASSERT_EQ(door.rotation_keys.size(), 2u);
  EXPECT_EQ(door.rotation_keys[1].frame, 30u);
  // 0.70710678 is the sine of 45 degrees, the y part of a quaternion for a quarter turn about y.
  EXPECT_NEAR(door.rotation_keys[1].rotation.y, 0.70710678f, 1e-6f);
  ASSERT_EQ(door.position_keys.size(), 2u);
  EXPECT_EQ(door.position_keys[1], (ShapePositionKey{30, 0.5f, 2.0f, 1.5f}));
}

// The image reader works without points, UVs or levels, which lets these bodies hold little more
// than an images table. It is strict where the full parser is lenient: a non-ASCII filename, a
// byte after the name or bytes after the last entry are errors.
TEST(ShapeBinary, ImagesAreReadAlone) {
  EXPECT_EQ(read_shape_images(cube_body()).names, (std::vector<std::string>{"Textures\\Cube.ace"}));
  struct Case {
    std::string body, error;
  };
  const std::vector<Case> cases = {
      {"JINX0s1", "Binary shape body has no JINX0s1b subheader."},
      {body({points(1)}), "Binary shape has no images table."},
      {body({rec(14, u32({}))}), "Images table has no count."},
      {body({table(14, {rec(15, str16(u"a.ace"))})}), "Images table has an invalid image entry."},
      {body({table(14, {rec(13, str16(u"\u00e9.ace"))})}), "Image entry has an invalid filename."},
      {body({table(14, {rec(13, str16(u"a.ace") + "x")})}), "Image entry has an invalid filename."},
      {body({rec(14, u32({1}) + rec(13, str16(u"a.ace")) + "xyz")}), "Images table has trailing bytes."},
  };
  for (const Case& c : cases) EXPECT_EQ(read_shape_images(c.body).error, c.error) << c.error;
}

// Most bodies here carry three points, one UV and a simple level, and break one thing, so that the
// expected message can come from that one fault.
TEST(ShapeBinary, RefusesBodiesAndTablesItCannotRead) {
  const Bytes pts = points(3), uvs = uv_points(1), lods = simple_lods();
  struct Case {
    const char* what;
    std::string body, error;
  };
  // Cases run from the outer frame inwards: subheader, root record, element layouts, then indices
  // between tables. An index equal to the table size is already too large, as with parent 2 for
  // two matrices or triangle index 3 for three vertices. Bodies without a matrix or
  // primitive-state table get one default entry, so a hierarchy of two entries, primitive state 1
  // and matrix 3 all miss. The primitive state in the matrix case stops after its vertex state
  // index, yet it is read far enough to reach the matrix check.
  const std::vector<Case> cases = {
      {"short body", "JINX0s1b", "Binary shape body has no JINX0s1b subheader."},
      {"wrong subheader", "JINX0s1t______\r\n" + rec(71), "Binary shape body has no JINX0s1b subheader."},
      {"root not shape", "JINX0s1b______\r\n" + rec(70), "Binary shape has no bounded root shape block."},
      {"root overruns", ("JINX0s1b______\r\n" + rec(71, pts)).substr(0, 30),
       "Binary shape has no bounded root shape block."},
      {"malformed child", "JINX0s1b______\r\n" + rec(71, pts + u32({7, 1000})),
       "Malformed root child block."},
      {"point with spare bytes", body({table(7, {rec(2, f32({1, 2, 3}) + "x")}), uvs, lods}),
       "Shape table 7 uses an unsupported binary layout."},
      {"table with spare bytes", body({rec(7, u32({0}) + "spare"), uvs, lods}),
       "Shape table 7 uses an unsupported binary layout."},
      {"wrong element token", body({pts, table(9, {rec(2, f32({1, 2}))}), lods}),
       "Shape table 9 uses an unsupported binary layout."},
      {"table without count", body({pts, uvs, lods, rec(66, "ab")}),
       "Shape table 66 uses an unsupported binary layout."},
      {"count the table cannot hold", body({pts, uvs, lods, rec(16, u32({0xFFFFFFFF}))}),
       "Shape table 16 uses an unsupported binary layout."},
      {"vertex_idxs count 0",
       body({pts, uvs, lod_controls({level({sub_object({vertices(3), primitives({trilist({})})})})})}),
       "Shape table 31 uses an unsupported binary layout."},
      {"vertex_idxs count 4",
       body({pts, uvs,
             lod_controls({level({sub_object({vertices(3), primitives({trilist({0, 1, 2, 0})})})})})}),
       "Shape table 31 uses an unsupported binary layout."},
      {"level without sub-object", body({pts, uvs, lod_controls({level({})})}),
       "Shape table 31 uses an unsupported binary layout."},
      {"sub-object without vertex",
       body({pts, uvs, lod_controls({level({sub_object({primitives({trilist({0, 1, 2})})})})})}),
       "Shape table 31 uses an unsupported binary layout."},
      {"no lod_controls", body({pts, uvs}),
       "Binary shape lacks points, UVs, or subobjects in its first distance level."},
      {"no uv_points", body({pts, lods}),
       "Binary shape lacks points, UVs, or subobjects in its first distance level."},
      {"hierarchy too long", body({pts, uvs, lod_controls({level({simple_sub_object()}, {0xFFFFFFFF, 0})})}),
       "Distance-level hierarchy count does not match the matrix table."},
      {"hierarchy parent = matrix count",
       body({pts, uvs, matrices({matrix(u"A", {}), matrix(u"B", {})}),
             lod_controls({level({simple_sub_object()}, {0xFFFFFFFF, 2})})}),
       "Distance-level hierarchy has an out-of-range parent matrix."},
      {"point index out of range", body({points(2), uvs, lods}),
       "Binary shape vertex references an out-of-range point or UV."},
      {"uv index out of range",
       body({pts, uvs,
             lod_controls({level({sub_object(
                 {table(50, {vertex(0, 1), vertex(1), vertex(2)}), primitives({trilist({0, 1, 2})})})})})}),
       "Binary shape vertex references an out-of-range point or UV."},
      {"prim state out of range",
       body({pts, uvs,
             lod_controls(
                 {level({sub_object({vertices(3), primitives({rec(56, u32({1})), trilist({0, 1, 2})})})})})}),
       "Subobject references an out-of-range primitive state."},
      {"matrix out of range",
       body({pts, uvs, table(47, {rec(46, u32({0, 3, 0, 0}))}),
             table(55, {rec(54, u32({0, 0}) + list_u32(61, {}) + f32({0}) + u32({0}))}), lods}),
       "Primitive state references an out-of-range matrix."},
      {"triangle index out of range",
       body({pts, uvs, lod_controls({level({sub_object({vertices(3), primitives({trilist({0, 1, 3})})})})})}),
       "Binary shape triangle index is out of range."},
  };
  for (const Case& c : cases) {
    const ShapeModel m = parse(c.body);
    EXPECT_EQ(m.error, c.error) << c.what;
    // These refusals leave no half-built model behind, even when the fault is found late, in a
    // triangle index.
    EXPECT_TRUE(m.vertices.empty() && m.matrices.empty() && m.prim_states.empty()) << c.what;
  }
}

// Later lookups need at least one matrix and one primitive state, so absent tables are replaced by
// an unnamed identity matrix without a parent and a default state. Primitive state 0 and matrix 0
// in the draw then point at real entries.
TEST(ShapeBinary, DefaultsForMissingTables) {
  const ShapeModel m = parse(body({points(3), uv_points(1), simple_lods()}));
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.matrices.size(), 1u);
  EXPECT_EQ(m.matrices[0], ShapeMatrix({{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, ""}));
  EXPECT_EQ(m.hierarchy, std::vector<int32_t>{-1});
  EXPECT_EQ(m.prim_states, std::vector<ShapePrimState>{ShapePrimState{}});
  EXPECT_EQ(m.prim_states[0].z_buffer_mode, 1u);
  // With no normals table, the vertex's normal index has nothing to select and gives zeros instead
  // of an error.
  EXPECT_EQ(m.vertices[2].normal, ShapeVec3{});
  EXPECT_TRUE(m.images.empty());
  EXPECT_TRUE(m.lod_distances.empty()) << "one distance level";
  EXPECT_EQ(m.draws, std::vector<ShapeDraw>({{0, 3, 0, 0, 0}}));
}

TEST(ShapeBinary, LayoutVariantsThatStillLoad) {
  const Bytes pts = points(3), uvs = uv_points(1);
  // Hierarchy -2 becomes -1; matrix names keep ASCII, other units become '?'.
  ShapeModel m = parse(body({pts, uvs, matrices({matrix(u"ROOT", {}), matrix(u"W\u00e9L", {})}),
                             lod_controls({level({simple_sub_object()}, {0, 0xFFFFFFFE})})}));
  ASSERT_EQ(m.error, "");
  // Matrix 0 names itself as parent, 0, and that also comes out as -1; a walk up the parents would
  // otherwise never end.
  EXPECT_EQ(m.hierarchy, (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(m.matrices[1].name, "W?L");

  // Spare bytes at the end of texture, vertex-state and primitive-state elements are ignored; a
  // vertex may carry 4 bytes after its vertex_uvs; a second vertices record replaces the first.
  m = parse(body(
      {pts, uvs, table(16, {rec(15, u32({0, 1}) + f32({2}) + "spare")}),
       table(47, {rec(46, u32({1, 0, 0xFFFFFFFB, 2}) + "spare")}),
       table(55, {rec(54, u32({3, 0}) + list_u32(61, {4, 5}) + f32({0.5f}) + u32({0, 1, 9, 0}) + "spare")}),
       lod_controls({level({sub_object(
           {vertices(1),
            table(50, {rec(48, u32({0, 2, 0, 0, 0}) + list_u32(49, {0}) + u32({7})), vertex(1), vertex(0)}),
            primitives({trilist({0, 1, 2})})})})})}));
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.textures[0], (ShapeTexture{0, 1, 2.0f}));
  // 0xFFFFFFFB is read as a signed number, hence -5.
  EXPECT_EQ(m.vtx_states[0], (ShapeVtxState{1, 0, -5, 2}));
  // The index list {4, 5} is reduced to its first entry, 4, and its length, 2. The 9 near the end
  // of the record does not appear in the result.
  EXPECT_EQ(m.prim_states[0], (ShapePrimState{3, 4, 2, 0, 0, 0.5f, 1, 0}));
  // One vertex from the first record and three from the second would make four if they were
  // appended. Three shows the replacement, and vertex 0 then uses point 2, which is (2, 4, 6).
  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.vertices[0].position, (ShapeVec3{2, 4, 6}));

  // A second lod_control is ignored; 300 levels give draws for the first 255 and 300 distances.
  std::vector<Bytes> levels(300, level({simple_sub_object()}, {}, 7.0f));
  m = parse(body({pts, uvs, rec(31, u32({2}) + rec(32, table(36, levels)) + rec(32, u32({0})))}));
  ASSERT_EQ(m.error, "");
  // Levels 0 to 254 get draws, while the list of distances is not cut. Code that pairs the two
  // must therefore not take the number of distances as the number of drawable levels.
  EXPECT_EQ(m.draws.size(), 255u);
  EXPECT_EQ(m.draws.back().distance_level, 254);
  EXPECT_EQ(m.lod_distances.size(), 300u);

  // Primitives without triangle lists: the data stays beside the message.
  m = parse(
      body({pts, uvs, lod_controls({level({sub_object({vertices(3), primitives({rec(56, u32({0}))})})})})}));
  // Unlike the refusals above, this error comes with a filled model, so a caller has to test the
  // error text and not whether the vertices are empty.
  EXPECT_EQ(m.error, "First shape distance level has no indexed triangle lists.");
  EXPECT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.matrices.size(), 1u);

  // A later table replaces an earlier one; unknown root children are stepped over.
  m = parse(body({points(1), rec(1234, "anything"), pts, uvs, simple_lods()}));
  // If the first points table, with its single point, stayed in force, the level's vertices would
  // refer to points 1 and 2 out of range and the parse would fail.
  EXPECT_EQ(m.error, "");
  // A broken image table does not fail the shape.
  m = parse(body({pts, uvs, simple_lods(), table(14, {rec(13, str16(u"\u00e9"))})}));
  // The filename that read_shape_images reports as invalid merely costs the shape its image list
  // here.
  EXPECT_EQ(m.error, "");
  EXPECT_TRUE(m.images.empty());
}

TEST(ShapeBinary, RecordHeaderBounds) {
  // A header is a 4-byte token, a 4-byte length and a 1-byte count of name units. The length
  // covers that count byte and the name as well, so two UTF-16 units need 1 + 2 * 2 = 5, and 4 is
  // refused although the bytes are present.
  const ShapeBody b{reinterpret_cast<const uint8_t*>("\x07\0\0\0\x04\0\0\0\x02"
                                                     "AAAAAAAA"),
                    17};
  size_t cursor = 0;
  ShapeRecord r = read_shape_record(b, cursor, 17);
  EXPECT_FALSE(r.ok) << "a name of 2 units needs a length of at least 5";
  // This record takes 4 + 4 + 1 + 2 + 2 = 13 bytes. After a read the cursor rests at 11, where the
  // two payload bytes begin, and r.end is 13, where the next record would start.
  const std::string ok = rec(7, "xy", u"N");
  const ShapeBody ob{reinterpret_cast<const uint8_t*>(ok.data()), ok.size()};
  cursor = 0;
  r = read_shape_record(ob, cursor, ok.size());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.token, 7u);
  EXPECT_EQ(cursor, 11u);
  EXPECT_EQ(r.end, ok.size());
  EXPECT_EQ(decode_shape_record_name(ob, r), "N");
  cursor = 0;
  // With the range ending at 12 the record does not fit, even though the buffer itself holds byte
  // 13. A failed read leaves the cursor where it was.
  EXPECT_FALSE(read_shape_record(ob, cursor, ok.size() - 1).ok) << "record overruns its range";
  EXPECT_EQ(cursor, 0u);
}

}  // namespace
}  // namespace tarvelo::formats
