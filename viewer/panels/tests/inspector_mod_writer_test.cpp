// The mod writer on copies of the demo: the override file, the [Mods] line in tarvelo.ini, the
// setting, the refused names, a mod folder linked outside, and that nothing else changes.

#include "inspector_fixture.h"
#include "tarvelo/viewer/panels/inspector.h"
#include "tarvelo/viewer/panels/mods_ini.h"
#include "tarvelo/viewer/panels/utf8_path_text.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using testing::InspectorWorld;

// Binary, so that "\r\n" is compared byte for byte. A file that cannot be opened reads as empty
// text.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary: it is flushed and closed at the end of the statement, before a test
// reads the file back.
void write_file(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Every regular file under the root with its content.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Keys are relative with forward slashes, so a test can erase an expected file by the text it
  // also looks for in the message. Empty folders leave no entry and do not count as a change.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = read_file(e.path());
  return files;
}

TEST(ModsIni, TheLineGoesAfterTheLastEntryInTheFilesOwnStyle) {
  const fs::path root = testing::demo_root().folder() / "ini";
  fs::create_directories(root);
  struct Case {
    const char* before;
    const char* after;
    ModListing listing;
  };
  // Numbered entries go on from the number, not the count: after "7 = b" comes "8 = m", though
  // only two are listed. "first = a" has a key but no number, so numbering starts at 1, while bare
  // names get a bare line. The header and the listed name match in any case, and a trailing
  // comment is ignored. Of two [Mods] sections the first with an entry takes the line, so an empty
  // first one is passed over.
  const Case cases[] = {
      {"[Mods]\na\nb\n\n; mine\n[Folders]\nx\n", "[Mods]\na\nb\nm\n\n; mine\n[Folders]\nx\n",
       ModListing::added},
      {"[Mods]\r\n1 = a\r\n7 = b\r\n[Other]\r\n", "[Mods]\r\n1 = a\r\n7 = b\r\n8 = m\r\n[Other]\r\n",
       ModListing::added},
      {"[Mods]\nfirst = a\n", "[Mods]\nfirst = a\n1 = m\n", ModListing::added},
      {"[Mods]\n2 = M ; listed\n", "[Mods]\n2 = M ; listed\n", ModListing::listed},
      {"[ mODs ]\na\n[Folders]\nx\n[Mods]\nb\n", "[ mODs ]\na\nm\n[Folders]\nx\n[Mods]\nb\n",
       ModListing::added},
      {"[Mods]\n[Mods]\nb\n", "[Mods]\n[Mods]\nb\nm\n", ModListing::added},
      {"[Mods]\n[Other]\n", "[Mods]\nm\n[Other]\n", ModListing::added},
      {"[Folders]\nx", "[Folders]\nx\n\n[Mods]\nm\n", ModListing::added},
      {"", "[Mods]\nm\n", ModListing::added},
      // The mark keeps the first line from being the header: a section of its own is appended.
      {"\xEF\xBB\xBF[Mods]\na\n", "\xEF\xBB\xBF[Mods]\na\n\n[Mods]\nm\n", ModListing::added},
  };
  // Each case overwrites the same file, so the text before the call, printed on failure, is what
  // tells the cases apart.
  for (const Case& c : cases) {
    write_file(root / "tarvelo.ini", c.before);
    EXPECT_EQ(add_mod_to_ini(root, "m"), c.listing) << c.before;
    EXPECT_EQ(read_file(root / "tarvelo.ini"), c.after) << c.before;
  }
  fs::remove(root / "tarvelo.ini");
  EXPECT_EQ(add_mod_to_ini(root, "m"), ModListing::added);
  EXPECT_EQ(read_file(root / "tarvelo.ini"), "[Mods]\nm\n") << "a missing file";

  // One that cannot be read is left alone rather than rewritten from nothing.
  fs::remove(root / "tarvelo.ini");
  // A folder of that name exists but cannot be read as text. Unlike cleared permission bits, this
  // also fails for a superuser.
  fs::create_directories(root / "tarvelo.ini");
  EXPECT_EQ(add_mod_to_ini(root, "m"), ModListing::unreadable);
  EXPECT_TRUE(fs::is_directory(root / "tarvelo.ini"));
  fs::remove_all(root);
}

TEST(Utf8ToPathText, WellFormedTextStaysAndBadBytesBecomeReplacements) {
  EXPECT_EQ(utf8_to_path_text("").native(), "");
  EXPECT_EQ(utf8_to_path_text("ROUTES/Демо/a.s").native(), "ROUTES/Демо/a.s");
  // The literal is split because the "b" would otherwise be read as a further hex digit of \xFF.
  // C0 AF is an overlong form of "/": it has to become two replacements and not a path separator.
  EXPECT_EQ(utf8_to_path_text("a\xFF"
                              "b\xC0\xAF")
                .native(),
            "a\uFFFDb\uFFFD\uFFFD");
  // Each of the three bytes gets a replacement of its own, not one for the whole sequence.
  EXPECT_EQ(utf8_to_path_text("\xED\xA0\x80").native(), "\uFFFD\uFFFD\uFFFD") << "a surrogate";
}

// Each test gets its own copy of the demo and an inspector holding one unsaved edit, so writes and
// leftovers cannot reach another test.
struct ModWriter : ::testing::Test {
  void SetUp() override {
    set_language(1);
    root = testing::demo_root().copy("mods");
    world = std::make_unique<InspectorWorld>(root);
    shape = world->object("DemoStation.s").model_path;
    // The edits belong to a shape by its key, which must be that of the shape saved below.
    inspector.edits_shape = shape.key;
    inspector.edits = {{0, "demostation.ace", -5, true}};
    inspector.not_saved = true;
  }
  void TearDown() override {
    // The world reads from the copied folder, so it goes before the folder is deleted.
    world.reset();
    fs::remove_all(root);
    set_language(0);
  }
  void name(std::string_view text) {
    // string_view::copy writes no terminator. Clearing first and leaving the last byte out keeps
    // the buffer a C string, also after a longer name.
    inspector.mod_name.fill(0);
    text.copy(inspector.mod_name.data(), inspector.mod_name.size() - 1);
  }
  std::string saved_message() {
    // Success and refusal are both told through `message`, so the tests compare its text.
    inspector.save_mod(world->context(), shape);
    return inspector.message;
  }

  const fs::path& home = testing::settings_home();  // before the inspector reads its setting
  fs::path root;
  std::unique_ptr<InspectorWorld> world;
  core::VirtualPath shape;
  Inspector inspector;
};

constexpr const char* kAdded =
    "The mod was added to tarvelo.ini: it is mounted from the next start (here the change is on already).";

TEST_F(ModWriter, SavesTheOverrideListsTheModOnceAndRemovesTheFileOfNoEdits) {
  const auto before = snapshot(root);
  name("tarvelo_edits");
  // Below the mod's folder the path repeats the shape's own path, with ".tarvelo" added to the
  // file name.
  const std::string relative = "MODS_TARVELO/tarvelo_edits/ROUTES/Demo/SHAPES/DemoStation.s.tarvelo";
  EXPECT_EQ(saved_message(), "Saved: " + relative + "\n" + kAdded);
  EXPECT_FALSE(inspector.not_saved);
  EXPECT_EQ(
      read_file(root / relative),
      "TarveloShapeOverride ( 1\n\tPrimState ( 0 Image ( \"demostation.ace\" ) LightMaterial ( -5 ) )\n)\n");
  EXPECT_EQ(read_file(root / "tarvelo.ini"), "[Mods]\ntarvelo_edits\n");
  EXPECT_EQ(read_setting("inspector_mod"), "tarvelo_edits");
  // With the two expected files taken out, the rest must equal the first snapshot, which also
  // catches a changed shape or texture.
  auto after = snapshot(root);
  after.erase(relative);
  after.erase("tarvelo.ini");
  EXPECT_EQ(after, before) << "only the named files change";

  inspector.not_saved = true;
  EXPECT_EQ(saved_message(), "Saved: " + relative) << "listed already: no second line";

  // Saving without edits deletes the override instead of writing an empty one. The mod stays
  // listed in the ini.
  inspector.edits.clear();
  EXPECT_EQ(saved_message(), "Removed: " + relative);
  EXPECT_FALSE(fs::exists(root / relative));
  EXPECT_EQ(read_file(root / "tarvelo.ini"), "[Mods]\ntarvelo_edits\n");
}

TEST_F(ModWriter, NamesAreTrimmedAndRefusedWhenTheyLeaveTheirFolderOrBreakTheIni) {
  const auto before = snapshot(root);
  // These would name another folder or a path below one, so they are refused with a message of
  // their own.
  for (const char* bad : {"../x", "a/b", "a\\b", "c:d", ".", ".."}) {
    name(bad);
    EXPECT_EQ(saved_message(), "The mod's name is a folder name, without slashes.") << bad;
  }
  // These could stand in a folder name but would change how the line in tarvelo.ini is read, as
  // ";" starts a comment there.
  for (const char* bad : {"a;b", "a=b", "[a", "a]", "a\tb"}) {
    name(bad);
    EXPECT_EQ(saved_message(), "The mod's name cannot hold ; = [ ] or control characters.") << bad;
  }
  // The refusals came before any file was written, and the edits still count as unsaved, so
  // another name can be tried.
  EXPECT_EQ(snapshot(root), before);
  EXPECT_TRUE(inspector.not_saved);

  // A mod folder that is a link out of the installation is not written through.
  const fs::path outside = testing::demo_root().folder() / "outside";
  fs::create_directories(outside);
  fs::create_directories(root / "MODS_TARVELO");
  // The path lies under the root by its text but resolves outside it, so a check of the name alone
  // would let it pass.
  fs::create_directory_symlink(outside, root / "MODS_TARVELO" / "linked");
  name("linked");
  EXPECT_EQ(saved_message(), "Could not write MODS_TARVELO/linked/ROUTES/Demo/SHAPES/DemoStation.s.tarvelo");
  EXPECT_TRUE(fs::is_empty(outside));
  // A failed write must not list the mod, or the ini would name one without its override.
  EXPECT_FALSE(fs::exists(root / "tarvelo.ini"));
  EXPECT_TRUE(inspector.not_saved);
  fs::remove_all(outside);

  name("  my mod  ");
  // 27 is the length of "Saved: MODS_TARVELO/my mod/": only the outer spaces are dropped, for the
  // folder and the setting alike.
  EXPECT_EQ(saved_message().substr(0, 27), "Saved: MODS_TARVELO/my mod/");
  EXPECT_TRUE(fs::exists(root / "MODS_TARVELO/my mod/ROUTES/Demo/SHAPES/DemoStation.s.tarvelo"));
  EXPECT_EQ(read_setting("inspector_mod"), "my mod");
  EXPECT_EQ(std::string(inspector.mod_name.data()), "  my mod  ") << "the typed text stays";
}

TEST_F(ModWriter, AnIniThatCannotBeReadIsLeftAloneAndSaid) {
  // The override is written even though the listing fails, so the message carries both outcomes.
  fs::create_directories(root / "tarvelo.ini");
  name("tarvelo_edits");
  EXPECT_EQ(saved_message(),
            "Saved: MODS_TARVELO/tarvelo_edits/ROUTES/Demo/SHAPES/DemoStation.s.tarvelo\n"
            "tarvelo.ini cannot be read: the mod is not listed");
  EXPECT_TRUE(fs::is_directory(root / "tarvelo.ini"));
}

}  // namespace
}  // namespace tarvelo::viewer
