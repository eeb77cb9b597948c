// The host's small helpers: texts between bytes and UTF-16, the case fold of paths, the process id
// of the command line, paths found in any case, and the dependencies an ELF file names.

#include <gtest/gtest.h>

#include <filesystem>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "kit.h"
#include "tarvelo/dllhost/host/case_fold.h"
#include "tarvelo/dllhost/host/elf_needed.h"
#include "tarvelo/dllhost/host/host_main.h"
#include "tarvelo/dllhost/host/host_text.h"
#include "tarvelo/dllhost/host/library_loader.h"

namespace tarvelo::dllhost {
namespace {

TEST(HostText, EveryByteSequenceSurvivesTheTripThroughUtf16) {
  const std::string bytes = "Поезд/\xF0\x9F\x9A\x82/\xFF\xC3(/\xED\xA0\x80/end";
  const std::u16string wide = utf8_to_wide(bytes);
  EXPECT_EQ(wide.substr(0, 6), u"Поезд/");
  EXPECT_EQ(wide.substr(6, 2), u"\U0001F682");
  EXPECT_EQ(wide.substr(9, 3), (std::u16string{0xDCFF, 0xDCC3, u'('}));
  EXPECT_EQ(wide_to_utf8(wide), bytes);
  EXPECT_EQ(wide_to_utf8(std::u16string{0xD800, u'a'}),
            "\xEF\xBF\xBD"
            "a");
}

TEST(CaseFold, FoldsLatinLatin1AndCyrillicCapitals) {
  EXPECT_TRUE(equal_ignoring_case(u"C:/Trains/ChS2.DLL", u"c:/trains/chs2.dll"));
  EXPECT_TRUE(equal_ignoring_case(u"ÀÉÖÞ", u"àéöþ"));
  EXPECT_TRUE(equal_ignoring_case(u"ЁЛЕКТРОВОЗ ЧС2Ї", u"ёлектровоз чс2ї"));
  EXPECT_FALSE(equal_ignoring_case(u"×", u"÷"));  // U+00D7 is no letter
  EXPECT_FALSE(equal_ignoring_case(u"a.dll", u"a.dl"));
  EXPECT_FALSE(equal_ignoring_case(u"ß", u"ss"));
}

TEST(HostCommandLine, AProcessIdReadsAsWcstoulReadsIt) {
  const std::pair<std::u16string, std::uint32_t> cases[] = {
      {u"12abc", 12},
      {u"  7", 7},
      {u"+9", 9},
      {u"", 0},
      {u"abc", 0},
      {u"-1", 0xFFFFFFFF},
      {u"4294967295", 0xFFFFFFFF},
      {u"99999999999", 0xFFFFFFFF},
      {u"0x10", 0},
  };
  for (const auto& [text, pid] : cases) EXPECT_EQ(parse_process_id(text), pid) << wide_to_utf8(text);
}

TEST(LibraryLoader, APathIsResolvedWhateverTheCaseOfEachPart) {
  test_support::TempDir folder("tarvelo-dllhost-case");
  test_support::write_file(folder / "Trains" / "ChS2" / "engine.DLL", "x");
  const std::string root = folder.path().string();
  EXPECT_EQ(resolve_ignoring_case(root + "/TRAINS/chs2/ENGINE.dll"), root + "/Trains/ChS2/engine.DLL");
  EXPECT_EQ(resolve_ignoring_case(root + "\\trains\\chs2\\engine.dll"), root + "/Trains/ChS2/engine.DLL");
  EXPECT_EQ(resolve_ignoring_case(root + "/trains/missing.dll"), root + "/trains/missing.dll");
  // Files that differ only in case: the one of the exact name, else the first in name order.
  test_support::write_file(folder / "Trains" / "ChS2" / "Engine.dll", "y");
  EXPECT_EQ(resolve_ignoring_case(root + "/Trains/ChS2/Engine.dll"), root + "/Trains/ChS2/Engine.dll");
  EXPECT_EQ(resolve_ignoring_case(root + "/Trains/ChS2/ENGINE.DLL"), root + "/Trains/ChS2/Engine.dll");
}

TEST(ElfNeeded, NamesTheDependenciesOfAnI386LibraryAndNothingOfAnythingElse) {
  const auto needed = elf_needed_libraries(test::kit_path("helper_user.dll"));
  EXPECT_NE(std::find(needed.begin(), needed.end(), "rts_helper.dll"), needed.end());
  EXPECT_TRUE(elf_needed_libraries(test::kit_path("x86_64.dll")).empty());
  test_support::TempDir folder("tarvelo-dllhost-elf");
  // A cut copy: its program headers lie past the end.
  const std::string whole = test_support::read_file(test::kit_path("helper_user.dll"));
  for (std::size_t size :
       {std::size_t(0), std::size_t(16), std::size_t(52), std::size_t(200), whole.size() / 2}) {
    test_support::write_file(folder / "cut.dll", whole.substr(0, size));
    elf_needed_libraries((folder / "cut.dll").string());  // must not read past the end
  }
  EXPECT_TRUE(elf_needed_libraries((folder / "none.dll").string()).empty());
}

}  // namespace
}  // namespace tarvelo::dllhost
