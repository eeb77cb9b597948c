// Variant folders, candidate paths, resolution with a batch's decode cache, material overrides
// and repaint matching.

#include "content_folder.h"

#include "tarvelo/renderer/models/texture_resolution.h"

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;
using Names = std::vector<std::string>;

// Checks how a texture name becomes a decoded image: a variant yields folder names, the shape's
// path yields candidate paths, and resolve_texture tries them in order and decodes the file it
// finds, through a batch's cache if one is given. Material overrides, repaint matching and the
// path hash are checked beside it. Tests that need files write them to a ContentFolder and mount
// it, and letter case is varied on purpose, because lookups must ignore it. This helper turns path
// lists into plain strings, so that their order can be compared.
std::vector<std::string> texts(const std::vector<core::VirtualPath>& paths) {
  std::vector<std::string> out;
  for (const core::VirtualPath& path : paths) out.push_back(path.text);
  return out;
}

TEST(TextureResolution, VariantFolders) {
  struct Case {
    int32_t value;
    TextureVariant variant;  // night, season, weather, fullbright_day
    Names folders;
  };
  // With 252 the season picks the folder and weather 1 adds SNOW to its name, while weather 2 does
  // not; season 1 gives none. 257 is 256 plus 1: by night it gives only NIGHT, never SNOW as well,
  // and by day it behaves like 1.
  for (const Case& c : {
           Case{0, {1, 3, 1, 0}, {}},
           Case{252, {0, 3, 0, 0}, {"WINTER"}},
           Case{252, {0, 3, 1, 0}, {"WINTERSNOW"}},
           Case{252, {0, 1, 1, 0}, {}},
           Case{252, {0, 0, 2, 0}, {"SPRING"}},
           Case{252, {0, 0, 1, 0}, {"SPRINGSNOW"}},
           Case{252, {0, 2, 0, 0}, {"AUTUMN"}},
           Case{252, {1, 2, 1, 0}, {"AUTUMNSNOW"}},
           Case{1, {0, 2, 1, 0}, {"SNOW"}},
           Case{1, {0, 2, 0, 0}, {}},
           Case{1, {0, 3, 0, 0}, {"SNOW"}},
           Case{1, {0, 1, 1, 0}, {}},  // never snow in summer
           Case{257, {1, 3, 0, 0}, {"NIGHT"}},
           Case{257, {0, 3, 0, 0}, {"SNOW"}},
           Case{256, {1, 3, 1, 0}, {"NIGHT"}},
           Case{256, {0, 3, 1, 0}, {}},
       }) {
    EXPECT_EQ(variant_folders(c.value, c.variant), c.folders)
        << c.value << " season " << int(c.variant.season);
  }
  // Night and fullbright_day are both set. The second folder needs these two and the boolean
  // argument; the four checks below drop one condition at a time, and NIGHT stays first.
  const TextureVariant night_keep{1, 1, 0, 1};
  EXPECT_EQ(night_variant_folders(256, true, night_keep), (Names{"NIGHT", "fullbright-day"}));
  EXPECT_EQ(night_variant_folders(256, false, night_keep), (Names{"NIGHT"}));
  EXPECT_EQ(night_variant_folders(256, true, {0, 1, 0, 1}), Names{});
  EXPECT_EQ(night_variant_folders(256, true, {1, 1, 0, 0}), (Names{"NIGHT"}));
}

TEST(TextureResolution, CandidatePaths) {
  const core::VirtualPath shape = vpath("ROUTES/R/SHAPES/a.s");
  // Without search folders the order is the shape's own folder, TEXTURES inside it, then TEXTURES
  // beside it.
  EXPECT_EQ(texts(texture_candidates(shape, "b.ace", {})),
            (Names{"ROUTES/R/SHAPES/b.ace", "ROUTES/R/SHAPES/TEXTURES/b.ace", "ROUTES/R/TEXTURES/b.ace"}));
  // A search folder equal to the shape's own folder (in other letter case) adds nothing twice.
  EXPECT_EQ(texts(texture_candidates(shape, "b.ace", {vpath("ROUTES/R/TEXTURES"), vpath("routes/r/shapes")})),
            (Names{"ROUTES/R/TEXTURES/b.ace", "routes/r/shapes/b.ace", "ROUTES/R/SHAPES/TEXTURES/b.ace"}));

  ContentFolder folder;
  const auto vfs = folder.mount();
  // Nothing exists in the folder, so the result lists every path that was tried. The variant goes
  // in just before the file name, and all three variant paths come before the first plain one: a
  // NIGHT file in the last folder beats a plain file in the first.
  const ResolvedTexture missing =
      resolve_texture(*vfs, "b.ace", texture_candidates(shape, "b.ace", {}), {"NIGHT"}, nullptr);
  // The error gives the name that was asked for, not a path, since no candidate was found.
  EXPECT_EQ(missing.error, "Texture unresolved: b.ace");
  EXPECT_FALSE(missing.found);
  EXPECT_FALSE(missing.image);
  EXPECT_EQ(texts(missing.candidates),
            (Names{"ROUTES/R/SHAPES/NIGHT/b.ace", "ROUTES/R/SHAPES/TEXTURES/NIGHT/b.ace",
                   "ROUTES/R/TEXTURES/NIGHT/b.ace", "ROUTES/R/SHAPES/b.ace", "ROUTES/R/SHAPES/TEXTURES/b.ace",
                   "ROUTES/R/TEXTURES/b.ace"}));
}

TEST(TextureResolution, FirstExistingCandidateWins) {
  ContentFolder folder;
  // The two images differ in width, 20 and 32, so the width alone tells which file was decoded.
  folder.copy_fixture("alpha20x12_rgba.ace", "ROUTES/R/TEXTURES/b.ace");
  folder.copy_fixture("gradient32_dxt1.ace", "ROUTES/R/TEXTURES/SNOW/b.ace");
  folder.write("ROUTES/R/SHAPES/bad.ace", "not an ace file");
  const auto vfs = folder.mount();
  const core::VirtualPath shape = vpath("ROUTES/R/SHAPES/a.s");

  const ResolvedTexture plain =
      resolve_texture(*vfs, "b.ace", texture_candidates(shape, "b.ace", {}), {}, nullptr);
  ASSERT_TRUE(plain.found);
  EXPECT_EQ(plain.found->text, "ROUTES/R/TEXTURES/b.ace");
  ASSERT_TRUE(plain.image) << plain.error;
  EXPECT_EQ(plain.image->width, 20u);

  // The candidates are built from "B.ACE" while the file is b.ace, so this also needs a lookup
  // that ignores case. Width 32 shows that the SNOW file won over the plain one.
  const ResolvedTexture snowy =
      resolve_texture(*vfs, "b.ace", texture_candidates(shape, "B.ACE", {}), {"SNOW"}, nullptr);
  ASSERT_TRUE(snowy.image) << snowy.error;
  EXPECT_EQ(snowy.image->width, 32u);

  const ResolvedTexture bad =
      resolve_texture(*vfs, "bad.ace", texture_candidates(shape, "bad.ace", {}), {}, nullptr);
  // The path is set although there is no image: callers can tell a file that cannot be decoded
  // from one that is missing.
  ASSERT_TRUE(bad.found);
  EXPECT_FALSE(bad.image);
  EXPECT_FALSE(bad.error.empty());
  // Searching backwards from position 0 can match only at the start, so npos means the message
  // does not begin with that text.
  EXPECT_EQ(bad.error.rfind("Texture unresolved", 0), std::string::npos) << bad.error;
}

// The cache is observed through the files: once decoded, a file removed from disk still gives the
// image within the batch, while a load without the cache reads it again and fails.
TEST(TextureResolution, ABatchDecodesEachFileOnce) {
  ContentFolder folder;
  folder.copy_fixture("gradient32_dxt1.ace", "SHAPES/shared.ace");
  folder.write("SHAPES/bad.ace", "junk");
  const auto vfs = folder.mount();
  const core::VirtualPath shape = vpath("SHAPES/a.s");
  // Passing a null cache makes each call read the file itself.
  auto resolve = [&](const char* name, TextureDecodeCache* cache) {
    return resolve_texture(*vfs, name, texture_candidates(shape, name, {}), {}, cache);
  };

  TextureDecodeCache cache;
  const ResolvedTexture first = resolve("shared.ace", &cache);
  ASSERT_TRUE(first.image) << first.error;
  const ResolvedTexture bad_first = resolve("bad.ace", &cache);
  // The failed decode takes an entry too, so there are two.
  EXPECT_EQ(cache.size(), 2u);

  // The files change in opposite ways, the good one removed and the bad one replaced by a good
  // one, so a stale answer and a fresh one cannot be confused.
  folder.remove("SHAPES/shared.ace");
  folder.copy_fixture("alpha20x12_rgba.ace", "SHAPES/bad.ace");
  const ResolvedTexture again = resolve("SHARED.ACE", &cache);
  ASSERT_TRUE(again.image) << again.error;
  // Comparing pointers, not pixels, shows that no second decode took place.
  EXPECT_EQ(again.image.get(), first.image.get());               // the same decoded image, shared read-only
  EXPECT_EQ(resolve("bad.ace", &cache).error, bad_first.error);  // a failure is kept too

  const ResolvedTexture uncached = resolve("shared.ace", nullptr);
  EXPECT_FALSE(uncached.image);
  EXPECT_FALSE(uncached.error.empty());
  // Read anew, the replaced file decodes. Within the batch it would go on failing, so a cache must
  // not outlive the batch it was made for.
  EXPECT_TRUE(resolve("bad.ace", nullptr).image);
}

TEST(TextureResolution, MaterialOverridesFromRegistryOrFile) {
  ContentFolder folder;
  folder.write("SHAPES/lamp.s.tarvelo",
               "SIMISA@@@@@@@@@@JINX0t1t______\n\nTarveloShapeOverride ( 1 PrimState ( 2 Image ( lamp.ace ) "
               "LightMaterial ( -8 ) ) )\n");
  const auto vfs = folder.mount();
  const core::VirtualPath shape = vpath("SHAPES/Lamp.s");
  // The suffix is added to the whole file name, extension included. The shape is spelt Lamp.s and
  // the file on disk lamp.s.tarvelo, so reading it relies on a lookup that ignores case.
  EXPECT_EQ(override_file_path(shape).text, "SHAPES/Lamp.s.tarvelo");

  const MaterialOverrides from_file = material_overrides_for(*vfs, shape);
  ASSERT_EQ(from_file.size(), 1u) << "override file not read";
  EXPECT_EQ(from_file[0].prim_state, 2u);
  EXPECT_EQ(from_file[0].light_material, -8);

  // An empty list is an entry of its own and differs from no entry: it means no overrides,
  // whatever the file says. The path is in other letter case and still refers to the same shape.
  set_material_overrides(vpath("shapes/lamp.s"), MaterialOverrides{});  // hides the file
  EXPECT_TRUE(material_overrides_for(*vfs, shape).empty());
  // Replaces the empty entry. Registry and file are not merged: only state 5 comes back, not the
  // file's state 2.
  set_material_overrides(shape, MaterialOverrides{{5, "", -5, true}});
  ASSERT_EQ(material_overrides_for(*vfs, shape).size(), 1u);
  EXPECT_EQ(material_overrides_for(*vfs, shape)[0].prim_state, 5u);
  // Removes the entry, after which the file counts again. The registry is not tied to this file
  // system, so an entry left here would outlast the test.
  set_material_overrides(shape, std::nullopt);
  EXPECT_EQ(material_overrides_for(*vfs, shape), from_file);
  EXPECT_TRUE(material_overrides_for(*vfs, vpath("SHAPES/other.s")).empty());
}

TEST(TextureResolution, RepaintReplacementMatchesByFileName) {
  const std::vector<TextureReplacement> replacements{
      {"body.ace", "red_body.ace"}, {"Textures\\Door.ACE", "Textures/red.ace"}, {"door.ace", "blue.ace"}};
  // Both sides are reduced to their file names, whichever slash they use, and compared without
  // regard to case. Two entries match door.ace; the earlier one wins, giving red and not blue.
  const TextureReplacement* door = find_repaint_replacement(replacements, "door.ace");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->replacement, "Textures/red.ace");
  EXPECT_EQ(find_repaint_replacement(replacements, "x/BODY.ace")->replacement, "red_body.ace");
  // No match is a null pointer, not an empty replacement, so callers have to test it before use.
  EXPECT_EQ(find_repaint_replacement(replacements, "roof.ace"), nullptr);
  EXPECT_EQ(find_repaint_replacement({}, "door.ace"), nullptr);
}

// The empty text gives the starting value unchanged. For "a" the byte is XORed in before the
// multiplication; the other order would give a different hash. "foobar" checks that this carries
// on over several bytes.
TEST(TextureResolution, PathKeyHashIsFnv1a) {
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

}  // namespace
}  // namespace tarvelo::renderer
