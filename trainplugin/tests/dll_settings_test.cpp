// A car's DLL settings read from a small installation in a temporary folder: modules found where
// they should be and nowhere else, sound sets shared, key names, the cab.
#include <gtest/gtest.h>

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

using test_support::write_file;

// The numbers 5 and 6 are what the sound set test expects back as trigger numbers.
const char* kSms = "SIMISA@@@@@@@@@@JINX0x1t______\n\nTr_SMS ( NamedTriggersTable ( horn 5 bell 6 ) )\n";

// Each test gets its own temporary installation. Since unit_ holds the address of wagon_, a test
// can change wagon_ between two reads and the next read sees the change.
class DllSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same name exists here and in GLOBAL/LIB, so a lookup of the bare name shows which folder
    // wins. aux.dll is only in GLOBAL/LIB.
    write(root_ / "TRAINS/TRAINSET/Loco/drive.dll", "beside");
    write(root_ / "GLOBAL/LIB/drive.dll", "global");
    write(root_ / "GLOBAL/LIB/aux.dll", "aux");
    write(root_ / "escape.dll", "at the root");
    write(root_ / "TRAINS/TRAINSET/Loco/SOUND/loco.sms", kSms);
    write(root_ / "TRAINS/TRAINSET/Loco/SOUND/empty.sms", "SIMISA@@@@@@@@@@JINX0x1t______\n\nTr_SMS ( )\n");
    // Switch 0 names three keys although a switch holds two, and switch 6 has neither a name nor
    // keys.
    write(root_ / "TRAINS/TRAINSET/Loco/cab.sd",
          "ESD_Interior ( Switches ( 2 Switch ( ID ( 0 ) Name ( Throttle ) States ( 3 1 ) "
          "AssignKey ( Ctrl+Shift+A \" alt + space \" F5 ) ) Switch ( ID ( 6 ) AnimTime ( 2 ) ) ) )");
    vfs_.mount_folder(root_.path(), core::MountOptions{});
    vfs_.rebuild_index();
    wagon_.name = "loco";
    wagon_.mass = 60000;
    wagon_.exterior_sound = "loco.sms";
    wagon_.cab_sound = "loco.sms";
    wagon_.engine.emplace();
    wagon_.engine->type = 1;
    wagon_.engine->library_module = "drive.dll";
    wagon_.engine->cabin = "cab.s";
    unit_.wagon = &wagon_;
    unit_.file = *core::VirtualPath::parse("TRAINS/TRAINSET/Loco/Loco.eng");
  }
  void write(const std::filesystem::path& path, std::string_view bytes) { write_file(path, bytes); }
  // The log starts empty at each read, so log_ holds the messages of the last one only. The sound
  // table is the caller's and lives on between reads.
  UnitDllSettings read(SoundSetTable& sounds) {
    UnitDllSettings out;
    log_.clear();
    read_dll_settings(out, vfs_, root_ / "cache", unit_, std::nullopt, sounds, log_);
    return out;
  }
  std::string real(const char* relative) { return (root_.path() / relative).string(); }

  test_support::TempDir root_{"dll-settings"};
  core::Vfs vfs_;
  formats::WagonDefinition wagon_;
  LegacyConsist::UnitInfo unit_;
  std::string log_;
};

TEST_F(DllSettings, ModulesAreFoundBesideTheCarFirstAndNeverAboveTheRoot) {
  const auto resolve = [&](std::string_view module) {
    const auto path = resolve_dll_path(vfs_, root_ / "cache", unit_.file, module);
    return path ? utf16_to_utf8(*path) : std::string("-");
  };
  EXPECT_EQ(resolve("drive.dll"), real("TRAINS/TRAINSET/Loco/drive.dll"));
  // The result has the spelling on disk, not the one asked for.
  EXPECT_EQ(resolve("Loco/DRIVE.DLL"), real("TRAINS/TRAINSET/Loco/drive.dll"));
  EXPECT_EQ(resolve("aux.dll"), real("GLOBAL/LIB/aux.dll"));
  // The car's folder is three levels deep, so three steps up reach the root and a fourth leaves
  // it.
  EXPECT_EQ(resolve("../../../escape.dll"), real("escape.dll")) << "still inside the installation";
  EXPECT_EQ(resolve("../../../../escape.dll"), "-");
  EXPECT_EQ(resolve("../../../../../GLOBAL/LIB/aux.dll"), "-") << "climbing out and back in is refused";
  EXPECT_EQ(resolve("missing.dll"), "-");
}

TEST_F(DllSettings, AnElectricOrDieselEngineGetsItsDllNotedOtherKindsAreNotLookedFor) {
  SoundSetTable sounds;
  wagon_.engine->aux_libraries.resize(2);
  wagon_.engine->aux_libraries[0].module = "nowhere.dll";
  wagon_.engine->aux_libraries[1].module = "aux.dll";
  // Two of these three calls come out: the 3 of run, and the -2 of canswitch, which 16 bits hold
  // as 0xFFFE. init gives no entry.
  wagon_.engine->aux_libraries[1].calls = {{"run", 3}, {"init", 1}, {"canswitch", -2}};
  UnitDllSettings s = read(sounds);
  EXPECT_EQ(s.engine_kind, 2);
  EXPECT_TRUE(s.dll_found);
  EXPECT_EQ(utf16_to_utf8(s.dll_path), real("TRAINS/TRAINSET/Loco/drive.dll"));
  // One entry for each library the wagon lists: the missing first one is -1, and the second is at
  // 0 because aux_libraries holds only those found.
  EXPECT_EQ(s.aux_index, (std::vector<std::int16_t>{-1, 0}));
  ASSERT_EQ(s.aux_libraries.size(), 1u);
  EXPECT_EQ(s.aux_libraries[0].calls, (std::vector<dllhost::AuxCall>{{1, 3}, {5, 0xFFFE}}));
  EXPECT_EQ(log_, "module: " + real("TRAINS/TRAINSET/Loco/drive.dll") +
                      "\naux library not found: nowhere.dll (loco)\nmodule: " + real("GLOBAL/LIB/aux.dll") +
                      "\n");

  // library_module still names a DLL that exists, so the empty log shows that no search was made.
  wagon_.engine->type = 2;  // steam
  wagon_.engine->aux_libraries.clear();
  s = read(sounds);
  EXPECT_EQ(s.engine_kind, 0);
  EXPECT_FALSE(s.dll_found);
  EXPECT_TRUE(s.dll_path.empty());
  EXPECT_EQ(log_, "");

  wagon_.engine->type = 0;
  wagon_.engine->library_module = "gone.dll";
  s = read(sounds);
  // The kind is set even when the DLL is missing, so it doesn't tell whether there is one to load;
  // dll_found does.
  EXPECT_EQ(s.engine_kind, 1);
  EXPECT_EQ(log_, "DLL not found: gone.dll (loco)\n");
}

TEST_F(DllSettings, OneSoundSetServesEveryCarForTheConsistsLife) {
  SoundSetTable sounds;
  UnitDllSettings first = read(sounds);
  UnitDllSettings second = read(sounds);
  // Both sounds name the same script, so they share index 0 and the table holds one set.
  EXPECT_EQ(first.exterior_sound, 0);
  EXPECT_EQ(first.cab_sound, 0);
  EXPECT_EQ(second.exterior_sound, 0);
  ASSERT_EQ(sounds.sets.size(), 1u);
  EXPECT_EQ(sounds.sets[0].trigger_numbers, (std::vector<std::uint16_t>{5, 6}));
  // The sets went to the host; a later layout keeps the index and sends nothing again.
  sounds.base += static_cast<std::int32_t>(sounds.sets.size());
  // The base must take the count before the list is cleared. It is now 1, so a new set would not
  // reuse index 0, which the cars still hold.
  sounds.sets.clear();
  EXPECT_EQ(read(sounds).cab_sound, 0);
  EXPECT_TRUE(sounds.sets.empty());
  // A script with nothing for the DLLs is remembered as unusable.
  wagon_.exterior_sound = "empty.sms";
  EXPECT_EQ(read(sounds).exterior_sound, -1);
  // The key is the script's whole path in the installation, not the bare name the wagon gives.
  EXPECT_EQ(sounds.index.at("TRAINS/TRAINSET/Loco/SOUND/empty.sms"), -1);
  wagon_.exterior_sound = "none.sms";
  EXPECT_EQ(read(sounds).exterior_sound, -1);
  EXPECT_EQ(sounds.index.size(), 2u) << "a missing script is not recorded";
}

TEST_F(DllSettings, TheCabsSwitchesWithTheirKeys) {
  SoundSetTable sounds;
  const UnitDllSettings s = read(sounds);
  ASSERT_TRUE(s.cab.parsed);
  ASSERT_EQ(s.cab.switches.size(), 2u);
  EXPECT_EQ(s.cab.switches[0].name, u"Throttle");
  EXPECT_EQ(s.cab.switches[0].initial_state, 1u);
  // The modifiers add up: shift 1, control 2, alt 4, so Ctrl+Shift is 3. F5 is the third name and
  // is dropped.
  EXPECT_EQ(s.cab.switches[0].keys, (std::array<dllhost::SwitchKey, 2>{{{'A', 3}, {' ', 4}}}));
  EXPECT_EQ(s.cab.switches[1].animation_time, 2.0f);
  EXPECT_EQ(s.interior.switches.size(), 2u);

  // The index is rebuilt after the file changes, as in SetUp, before the next read.
  write(root_ / "TRAINS/TRAINSET/Loco/cab.sd", "no cab here");
  vfs_.rebuild_index();
  const UnitDllSettings broken = read(sounds);
  EXPECT_FALSE(broken.cab.parsed);
  // The search skips the module lines logged earlier. Without a cab message, substr would throw
  // and fail the test.
  EXPECT_EQ(log_.substr(log_.find("cab ")), "cab TRAINS/TRAINSET/Loco/cab.sd: no ESD_Interior block\n");
}

TEST(KeyNames, PiecesModifiersAndTheFirstTwoNames) {
  using Keys = std::array<dllhost::SwitchKey, 2>;
  EXPECT_EQ(parse_key_name({"Ctrl+Shift+A"}), (Keys{{{'A', 3}, {0, 0}}}));
  // Only the first letter of F5 counts, while space is known as a word and the blanks around names
  // are ignored.
  EXPECT_EQ(parse_key_name({"F5", " alt + space "}), (Keys{{{'F', 0}, {' ', 4}}}));
  // The empty piece between the two plus signs is skipped, the last key of x+y wins, letters
  // become capitals, and z is one name too many.
  EXPECT_EQ(parse_key_name({"control++b", "x+y", "z"}), (Keys{{{'B', 2}, {'Y', 0}}}));
  EXPECT_EQ(parse_key_name({}), (Keys{}));
}

}  // namespace
}  // namespace tarvelo::trainplugin
