// The import table of the kit's 32-bit Windows DLLs, read from the files, and which of the DLLs
// they need are nowhere to be found.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "kit.h"
#include "tarvelo/dllhost/host/missing_imports.h"
#include "tarvelo/dllhost/host/pe_imports.h"

namespace tarvelo::dllhost {
namespace {

namespace fs = std::filesystem;
using test::kit_path;
using Names = std::vector<std::string>;

// The tests read import tables from a path with pe_imported_libraries and from bytes in memory
// with pe_image_imports, then let missing_imports follow such tables from DLL to DLL. Names come
// back in table order and in the table's own spelling, while files and system DLLs are matched in
// any case. A file that is no 32-bit PE image, or does not exist, gives an empty list and no
// error. What the system has is answered by a callback, so no Windows is needed.
const Names kHelperUserImports = {"KERNEL32.dll", "msvcrt.dll", "rts_helper.dll"};

TEST(PeImports, TheImportTableNamesTheDllsInItsOrder) {
  EXPECT_EQ(pe_imported_libraries(kit_path("pe/helper_user.dll")), kHelperUserImports);
  EXPECT_EQ(pe_imported_libraries(kit_path("pe/rts104.dll")), (Names{"KERNEL32.dll", "msvcrt.dll"}));
  for (const std::string file :
       {"pe/bad/pe64.dll", "pe/bad/elf64.dll", "pe/bad/text.dll", "rts104.dll", "none.dll"})
    EXPECT_EQ(pe_imported_libraries(kit_path(file)), Names{}) << file;
}

TEST(PeImports, ACutImageNamesAtMostWhatTheWholeOneDoesAndAFlippedByteNothingWild) {
  std::string image = test_support::read_file(kit_path("pe/helper_user.dll"));
  // Tries each length from 0 to one byte short of the whole; a cut table may lose names but must
  // not yield a shortened or foreign one.
  for (std::size_t length = 0; length < image.size(); ++length)
    for (const std::string& name : pe_image_imports(std::string_view(image).substr(0, length)))
      EXPECT_NE(std::find(kHelperUserImports.begin(), kHelperUserImports.end(), name),
                kHelperUserImports.end())
          << length;
  for (std::size_t at = 0; at < image.size(); ++at) {
    const char kept = image[at];
    // Flips all eight bits, 0x00 becoming 0xFF, and the byte is put back below so that each round
    // differs from the file in one place only.
    image[at] = static_cast<char>(~kept);
    for (const std::string& name : pe_image_imports(image)) EXPECT_LE(name.size(), 260u) << at;
    image[at] = kept;
  }
}

bool windows_has(const std::string& name) {
  static const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll"};
  std::string folded = name;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return system.contains(folded);
}

TEST(MissingImports, ADependencyIsLookedForBesideInTheSearchFolderAndInTheSystem) {
  test_support::TempDir folder("tarvelo-missing-imports");
  const auto place = [&](const std::string& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(kit_path(from), to, fs::copy_options::overwrite_existing);
  };
  place("pe/helper_user.dll", folder / "alone" / "user.dll");
  place("pe/helper_user.dll", folder / "beside" / "user.dll");
  // The helper is stored in another case than the import table spells it, and must still be found.
  place("pe/helper/rts_helper.dll", folder / "beside" / "RTS_Helper.DLL");
  place("pe/helper/rts_helper.dll", folder / "search" / "rts_helper.dll");
  // A helper that needs a DLL which is nowhere, and imports itself: the name in its table changed.
  place("pe/helper_user.dll", folder / "deeper" / "user.dll");
  std::string needy = test_support::read_file(kit_path("pe/helper_user.dll"));
  const std::size_t at = needy.find("msvcrt.dll");
  ASSERT_NE(at, std::string::npos);
  // The new name is as long as the old one, 10 characters, so nothing else in the image moves and
  // its offsets stay valid.
  needy.replace(at, 10, "msvcrq.dll");
  test_support::write_file(folder / "deeper" / "rts_helper.dll", needy);

  struct Case {
    std::string dll;
    std::string search_folder;
    Names missing;
  };
  // An empty search folder means none, and one that does not exist finds nothing. In the last case
  // the missing DLL is needed by the helper, so the helper is named with it; its import of itself
  // must not send the search round in circles.
  const Case cases[] = {
      {"alone", "", {"rts_helper.dll"}},
      {"beside", "", {}},
      {"alone", (folder / "search").string(), {}},
      {"alone", (folder / "nowhere").string(), {"rts_helper.dll"}},
      {"deeper", "", {"msvcrq.dll for rts_helper.dll"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(missing_imports((folder / c.dll / "user.dll").string(), c.search_folder, windows_has),
              c.missing)
        << c.dll << " " << c.search_folder;
  // Without a system, its DLLs are missing too.
  EXPECT_EQ(
      missing_imports((folder / "alone" / "user.dll").string(), "", [](const std::string&) { return false; }),
      kHelperUserImports);
}

}  // namespace
}  // namespace tarvelo::dllhost
