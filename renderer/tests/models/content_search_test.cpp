/*
 * Builds a small content tree on disk, mounts it and checks which file a search by kind, name and
 * context picks. SetUp writes the files first, then mounts the folder and rebuilds the index, so
 * that the searches see them. The table test compares the file found as well as the ordered list
 * of paths tried, so a wrong search order fails even when the right file turns up. The last test
 * asks the same question through an object that shares ownership of its file system.
 */
#include "tarvelo/renderer/models/content_search.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvelo::renderer {
namespace {

namespace fs = std::filesystem;

class ContentSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: CTest runs the tests of this fixture in parallel processes.
    root_ = dir_.path();
    // both.s lies in the route and in the global folder, so the one found shows which folder comes
    // first. global.s lies only in the global folder, so finding it from a route proves the
    // fall-back.
    for (const char* file : {"ROUTES/R/SHAPES/both.s", "GLOBAL/SHAPES/both.s", "GLOBAL/SHAPES/global.s",
                             "GLOBAL/SHAPES/sub/deep.s", "ROUTES/R/TEXTURES/t.ace", "GLOBAL/LIB/lib.dat",
                             "TRAINS/TRAINSET/Loco/loco.eng"}) {
      fs::create_directories((root_ / file).parent_path());
      std::ofstream(root_ / file) << "x";
    }
    // A folder with the name of a shape file: the search must report its path as not existing.
    fs::create_directories(root_ / "GLOBAL/SHAPES/folder.s");
    vfs_.mount_folder(root_, core::MountOptions{});
    vfs_.rebuild_index();
  }

  std::vector<std::string> tried(const ContentSearchResult& r) {
    std::vector<std::string> out;
    for (const auto& c : r.tried) out.push_back(c.path.text + (c.exists ? " +" : " -"));
    return out;
  }

  // Declared before vfs_ and so destroyed after it: the folder outlives the file system mounted on
  // it.
  test_support::TempDir dir_{"tarvelo-content-search"};
  fs::path root_;
  core::Vfs vfs_;
};

using Lines = std::vector<std::string>;

// A search stops at the first file that exists, so both.s with a route lists one path and
// nowhere.s lists two misses. An empty list means that no path was even built, as for names that
// start with a slash or a drive. In sub\.\x\..\deep.s the dot is dropped and x is cancelled by the
// two dots, which leaves sub/deep.s although there is no folder x.
TEST_F(ContentSearchTest, FoldersOfEachKindInOrder) {
  const SearchContext route{"R", std::nullopt};
  const SearchContext none{};
  const SearchContext trainset{std::nullopt, "Loco"};
  const struct {
    ContentKind kind;
    const char* name;
    SearchContext context;
    const char* found;  // "" for none
    Lines tried;
  } cases[] = {
      {ContentKind::shape, "both.s", route, "ROUTES/R/SHAPES/both.s", {"ROUTES/R/SHAPES/both.s +"}},
      {ContentKind::shape, "both.s", none, "GLOBAL/SHAPES/both.s", {"GLOBAL/SHAPES/both.s +"}},
      {ContentKind::shape,
       "global.s",
       route,
       "GLOBAL/SHAPES/global.s",
       {"ROUTES/R/SHAPES/global.s -", "GLOBAL/SHAPES/global.s +"}},
      {ContentKind::shape,
       "nowhere.s",
       route,
       "",
       {"ROUTES/R/SHAPES/nowhere.s -", "GLOBAL/SHAPES/nowhere.s -"}},
      {ContentKind::shape,
       "sub\\.\\x\\..\\deep.s",
       none,
       "GLOBAL/SHAPES/sub/deep.s",
       {"GLOBAL/SHAPES/sub/deep.s +"}},
      {ContentKind::shape, "folder.s", none, "", {"GLOBAL/SHAPES/folder.s -"}},
      {ContentKind::texture, "t.ace", route, "ROUTES/R/TEXTURES/t.ace", {"ROUTES/R/TEXTURES/t.ace +"}},
      {ContentKind::library,
       "lib.dat",
       trainset,
       "GLOBAL/LIB/lib.dat",
       {"TRAINS/TRAINSET/Loco/lib.dat -", "GLOBAL/LIB/lib.dat +"}},
      {ContentKind::train,
       "loco.eng",
       trainset,
       "TRAINS/TRAINSET/Loco/loco.eng",
       {"TRAINS/TRAINSET/Loco/loco.eng +"}},
      {ContentKind::train, "loco.eng", none, "", {}},
      {ContentKind::shape, "/both.s", route, "", {}},
      {ContentKind::shape, "\\both.s", route, "", {}},
      {ContentKind::shape, "C:both.s", route, "", {}},
      {static_cast<ContentKind>(7), "both.s", route, "", {}},
  };
  for (const auto& c : cases) {
    const auto r = content_search_paths(vfs_, c.kind, c.name, c.context);
    EXPECT_EQ(r.requested, c.name);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.found ? r.found->text : "", c.found) << c.name;
    EXPECT_EQ(tried(r), c.tried) << c.name;
  }
}

TEST_F(ContentSearchTest, SharedSearchGivesTheSameAnswer) {
  auto shared = std::make_shared<core::Vfs>();
  shared->mount_folder(root_, core::MountOptions{});
  shared->rebuild_index();
  const ContentSearch search(shared);
  const auto r =
      search.content_search_paths(ContentKind::shape, "global.s", SearchContext{"R", std::nullopt});
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.found->text, "GLOBAL/SHAPES/global.s");
  // One miss in the route's folder, then the hit in the global one.
  EXPECT_EQ(r.tried.size(), 2u);
}

}  // namespace
}  // namespace tarvelo::renderer
