/*
 * Checks the step before binary parsing: telling from a file's first bytes how its shape is
 * packed, and turning it into a binary body. describe_shape_envelope classifies,
 * inflate_shape_body unpacks the narrow compressed form, and detect_shape_representation chooses
 * the way and returns a body that parse_binary_shape accepts. load_shape_file does this for a file
 * in the virtual file system. Error texts are compared exactly, as they pass unchanged from the
 * inner step to the outer one.
 */
#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_envelope.h>
#include <tarvelo/formats/shapes/shape_file.h>
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "shape_fixture_files.h"
#include "shape_test_builder.h"

namespace tarvelo::formats {
namespace {

using shape_test::read_fixture;
using K = ShapeEnvelopeKind;

// Suits ASCII alone, since the high byte of each unit is fixed at zero.
std::string wide(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Makes a 16-byte header, 8 + 4 + 4, followed by the zlib stream. The declared size is a separate
// argument so that a test can state one that does not match the body. compressBound gives the
// largest possible size, and the string is cut to the real one afterwards.
std::string compressed(const std::string& body, uint32_t declared) {
  uLongf size = compressBound(body.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
           body.size());
  z.resize(size);
  return "SIMISA@F" + shape_test::u32({declared}) + "@@@@" + z;
}

TEST(ShapeEnvelope, ClassifiesTheFirstBytes) {
  struct Case {
    std::string bytes;
    K kind;
    const char* description;
  };
  const std::string narrow = "SIMISA@@@@@@@@@@";
  // The length decides several cases. A narrow compressed header needs 16 bytes, so 15 are
  // truncated. The wide one needs 2 + 16 + 16 = 34, so 33 are truncated. Cut to 16 bytes, the wide
  // text no longer includes the F and passes as plain UTF-16 text. Uncompressed files are told
  // apart by the last letter of the subheader at byte 16, b or t.
  const std::vector<Case> cases = {
      {"SIMISA@F", K::invalid, "Truncated narrow compressed SIMIS envelope."},
      {"SIMISA@F1234567", K::invalid, "Truncated narrow compressed SIMIS envelope."},
      {std::string("SIMISA@F\x10\0\0\0zzzz", 16), K::compressed_binary,
       "Narrow compressed SIMIS shape; body begins with a zlib stream at byte 16."},
      {"S", K::invalid, "Unrecognised shape envelope; no body was interpreted."},
      {wide("SIMISA@F") + std::string(16, '\0'), K::compressed_utf16,
       "UTF-16LE compressed SIMIS shape; zlib body begins at byte 34."},
      {wide("SIMISA@F") + std::string(15, '\0'), K::invalid, "Truncated UTF-16 compressed SIMIS envelope."},
      {wide("SIMISA@F").substr(0, 16), K::text,
       "UTF-16LE SIMIS text envelope."},  // too short for the longer test
      {wide("SIMISA"), K::text, "UTF-16LE SIMIS text envelope."},
      {wide("SIMIS"), K::invalid, "Unrecognised UTF-16LE shape envelope."},
      {narrow + "JINX0s1b", K::binary, "Uncompressed binary SIMIS shape envelope."},
      {narrow + "JINX0s1t", K::text, "Narrow text SIMIS shape envelope."},
      {narrow + "JINX0s1", K::invalid, "Unrecognised shape envelope; no body was interpreted."},
      {narrow + "JINX0s1x", K::invalid, "Unrecognised shape envelope; no body was interpreted."},
  };
  for (const Case& c : cases) {
    const ShapeEnvelope e = describe_shape_envelope(c.bytes);
    EXPECT_EQ(e.kind, c.kind) << c.description;
    EXPECT_EQ(e.description, c.description);
    EXPECT_EQ(e.has_declared_size, c.kind == K::compressed_binary || c.kind == K::compressed_utf16)
        << c.description;
  }
  // The size is stored low byte first, so 10 20 00 00 reads as 0x2010.
  EXPECT_EQ(describe_shape_envelope(std::string("SIMISA@F\x10\x20\0\0zzzz", 16)).declared_size, 0x2010u);
  std::string utf16z = wide("SIMISA@F") + std::string(16, '\0');
  // Byte 18 follows the mark and eight wide characters, 2 + 8 * 2, and is the low byte of the
  // declared size.
  utf16z[18] = 7;
  EXPECT_EQ(describe_shape_envelope(utf16z).declared_size, 7u);
  EXPECT_STREQ(shape_envelope_kind_name(static_cast<K>(9)), "invalid");
  EXPECT_STREQ(shape_envelope_kind_name(K::compressed_binary), "compressed-binary");
}

TEST(ShapeEnvelope, UnsupportedRepresentationsAndInflationErrors) {
  // The UTF-16 compressed form is recognised by name but not loaded, so it ends in the same
  // message as an invalid one.
  EXPECT_EQ(detect_shape_representation("SIMISA@F1234").error, "Unsupported shape representation (invalid).");
  EXPECT_EQ(detect_shape_representation(wide("SIMISA@F") + std::string(16, '\0')).error,
            "Unsupported shape representation (compressed-utf16).");
  EXPECT_EQ(detect_shape_representation(std::string("SIMISA@@@@@@@@@@JINX0s1")).error,
            "Unsupported shape representation (invalid).");

  const std::string body = read_fixture("cube.s").substr(16);
  const std::string good = compressed(body, static_cast<uint32_t>(body.size()));
  struct Case {
    const char* what;
    std::string bytes, error;
  };
  // The output buffer is bound to the declared size, so the two mismatches fail differently. A
  // stream one byte too long fills it and zlib reports -5, a buffer error; one byte too short
  // inflates well and fails the size comparison afterwards. A cut stream gives -3, a data error.
  // Deflate cannot expand this small body's stream to nearly 4 GiB, so 0xFFFFFFF0 ends as a plain
  // mismatch.
  const std::vector<Case> cases = {
      {"not compressed", read_fixture("cube.s"), "Shape is not a narrow compressed binary SIMIS file."},
      {"declared 0", compressed(body, 0), "Compressed shape has no valid declared inflated size."},
      {"stream shorter than declared", compressed(body, uint32_t(body.size() + 1)),
       "Inflated shape body size does not match the SIMIS envelope."},
      {"stream longer than declared", compressed(body, uint32_t(body.size() - 1)),
       "zlib failed to inflate shape body (status -5)."},
      {"truncated stream", good.substr(0, good.size() - 20),
       "zlib failed to inflate shape body (status -3)."},
      {"declared size no stream can reach", compressed(body, 0xFFFFFFF0u),
       "Inflated shape body size does not match the SIMIS envelope."},
  };
  for (const Case& c : cases) {
    const ShapeBytes b = inflate_shape_body(c.bytes);
    EXPECT_FALSE(b.ok) << c.what;
    EXPECT_TRUE(b.body.empty()) << c.what;
    EXPECT_EQ(b.error, c.error) << c.what;
    // The uncompressed cube is left out, because detection accepts it without inflating.
    if (c.bytes.starts_with("SIMISA@F")) {
      EXPECT_EQ(detect_shape_representation(c.bytes).error, c.error) << c.what;
    }
  }
  const ShapeBytes inflated = inflate_shape_body(good);
  ASSERT_TRUE(inflated.ok);
  EXPECT_EQ(inflated.body, body);
}

TEST(ShapeEnvelope, OneCubeInFourEnvelopesGivesOneModel) {
  const char* files[] = {"cube.s", "cube_compressed.s", "cube_text.s", "cube_utf16.s"};
  const K kinds[] = {K::binary, K::compressed_binary, K::text, K::text};
  ShapeModel first;
  for (size_t i = 0; i < 4; ++i) {
    const std::string bytes = read_fixture(files[i]);
    ASSERT_FALSE(bytes.empty()) << files[i];
    EXPECT_EQ(describe_shape_envelope(bytes).kind, kinds[i]) << files[i];
    const ShapeBytes b = detect_shape_representation(bytes);
    ASSERT_TRUE(b.ok) << files[i] << ": " << b.error;
    // Text shapes are converted to the binary form as well, so one parser serves all four files.
    EXPECT_TRUE(b.body.starts_with("JINX0s1b")) << files[i];
    const ShapeModel m = parse_binary_shape(b.body);
    ASSERT_EQ(m.error, "") << files[i];
    // Fixed counts make sure that the comparison below is not between two empty models.
    ASSERT_EQ(m.vertices.size(), 32u) << files[i];
    ASSERT_EQ(m.animations.size(), 1u) << files[i];
    if (i == 0)
      first = m;
    else
      EXPECT_TRUE(m == first) << files[i] << " differs from the binary cube";
  }
}

TEST(ShapeEnvelope, LoadsThroughTheFileSystem) {
  const auto dir = std::filesystem::path(test_support::binary_dir()) / "shape_envelope_test";
  // A failed assertion leaves the test early and skips the removal at the end, so remains of an
  // earlier run are cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "SHAPES");
  std::filesystem::copy_file(std::filesystem::path(test_support::test_data()) / "cube_compressed.s",
                             dir / "SHAPES" / "Cube.s");
  core::Vfs vfs;
  vfs.mount_folder(dir, core::MountOptions{});
  vfs.rebuild_index();
  // The file is stored as SHAPES/Cube.s, so finding it here depends on a lookup that ignores case.
  const ShapeBytes b = load_shape_file(vfs, *core::VirtualPath::parse("shapes/cube.s"));
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(parse_binary_shape(b.body).error, "");

  std::string expected;
  // Reading the missing path directly yields the file system's own message, which load_shape_file
  // must hand on unchanged.
  vfs.read(*core::VirtualPath::parse("shapes/none.s"), &expected);
  const ShapeBytes missing = load_shape_file(vfs, *core::VirtualPath::parse("shapes/none.s"));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.starts_with("Not found: ")) << missing.error;
  EXPECT_EQ(missing.error, expected);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvelo::formats
