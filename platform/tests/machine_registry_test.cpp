// The machine registry of a compatibility prefix: its text's escapes, keys and value types, the
// 32-bit view of a 64-bit prefix, expanded values, texts that are none, and the prefix's drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tarvelo/platform/machine_registry.h"
#include "tarvelo/test_support/compatibility_prefix.h"
#include "tarvelo/test_support/files.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::platform::MachineRegistry;
using tarvelo::platform::RegistryView;
using tarvelo::test_support::registry_head;
using tarvelo::test_support::registry_key;

// A text that fails to parse marks the test as failed and yields an empty registry, so the lookups
// that follow fail as ordinary expectations instead of reading an optional without a value.
MachineRegistry parsed(const std::string& text) {
  std::string error;
  std::optional<MachineRegistry> registry = MachineRegistry::parse(text, &error);
  EXPECT_TRUE(registry) << error;
  return registry.value_or(MachineRegistry{});
}

TEST(MachineRegistry, StringsKeepTheirEscapesAndOtherTypesArePassedOver) {
  // Two layers of escapes meet here: four backslashes in the source are two in the registry text
  // and one in the parsed key. The text's own \x0444 stands for one UTF-16 unit. The Bytes value
  // runs over two lines, joined by a backslash at the line's end, and the parser must get past it
  // to reach the entries below.
  const MachineRegistry r =
      parsed(registry_head() +
             registry_key("Software\\\\Tests\\\\One",
                          "\"Plain\"=\"C:\\\\a \\\"quoted\\\" \\x0444\\x043e\\x0442\\x043e\"\n"
                          "\"Number\"=dword:00000001\n"
                          "\"Bytes\"=hex:00,01,\\\n  02,03\n"
                          "\"List\"=str(7):\"a\\0b\\0\"\n"
                          "@=\"the default\"\n"
                          "\"Twice\"=\"first\"\n\"twice\"=\"second\"") +
             registry_key("Software\\\\Tests\\\\Two", "\"Plain\"=\"other key\""));
  EXPECT_EQ(r.string_value(u"Software\\Tests\\One", u"Plain", RegistryView::bits64),
            u"C:\\a \"quoted\" \u0444\u043e\u0442\u043e");
  // Keys and names match without case, and either slash splits a key.
  EXPECT_EQ(r.string_value(u"SOFTWARE/tests/one", u"PLAIN", RegistryView::bits64),
            r.string_value(u"Software\\Tests\\One", u"Plain", RegistryView::bits64));
  EXPECT_EQ(r.string_value(u"Software\\Tests\\Two", u"Plain", RegistryView::bits64), u"other key");
  EXPECT_EQ(r.string_value(u"Software\\Tests\\One", u"", RegistryView::bits64), u"the default");
  // Twice and twice are the same name, as case does not count, and the later line wins.
  EXPECT_EQ(r.string_value(u"Software\\Tests\\One", u"Twice", RegistryView::bits64), u"second");
  // The first three names exist but hold a number, bytes and a list, so string_value answers as it
  // does for the name that is missing.
  for (const char16_t* name : {u"Number", u"Bytes", u"List", u"Missing"})
    EXPECT_FALSE(r.string_value(u"Software\\Tests\\One", name, RegistryView::bits64));
  EXPECT_FALSE(r.string_value(u"Software\\Tests\\Three", u"Plain", RegistryView::bits64));
}

TEST(MachineRegistry, AThirtyTwoBitProgramOfAWidePrefixSeesSoftwareUnderWow6432Node) {
  // The same value name under three keys, each with its own text, so the answer tells which key
  // was really read.
  const std::string keys = registry_key("Software\\\\Wow6432Node\\\\Maker\\\\App", "\"Where\"=\"narrow\"") +
                           registry_key("Software\\\\Maker\\\\App", "\"Where\"=\"wide\"") +
                           registry_key("System\\\\Maker\\\\App", "\"Where\"=\"system\"");
  const MachineRegistry wide = parsed(registry_head(true) + keys);
  EXPECT_TRUE(wide.is_64bit());
  // The 32-bit view looks below Software\Wow6432Node although the caller names plain Software; the
  // 64-bit view takes the path as given.
  EXPECT_EQ(wide.string_value(u"Software\\Maker\\App", u"Where", RegistryView::bits32), u"narrow");
  EXPECT_EQ(wide.string_value(u"Software\\Maker\\App", u"Where", RegistryView::bits64), u"wide");
  // A path that already names Wow6432Node is not redirected a second time.
  EXPECT_EQ(wide.string_value(u"Software\\Wow6432Node\\Maker\\App", u"Where", RegistryView::bits32),
            u"narrow");
  // The redirection is for Software; a key under System reads the same from the 32-bit view.
  EXPECT_EQ(wide.string_value(u"System\\Maker\\App", u"Where", RegistryView::bits32), u"system");
  // A 32-bit prefix has one side only.
  const MachineRegistry narrow = parsed(registry_head(false) + keys);
  EXPECT_FALSE(narrow.is_64bit());
  // The text still contains the Wow6432Node key, yet the 32-bit view now reads the plain one: the
  // head of the text decides whether there is a redirection at all.
  EXPECT_EQ(narrow.string_value(u"Software\\Maker\\App", u"Where", RegistryView::bits32), u"wide");
}

TEST(MachineRegistry, ExpandedValuesTakeThePrefixsEnvironmentAndLeaveUnknownNames) {
  // Values of type str(2) have their %names% filled in when read. GAMES comes from the Session
  // Manager's Environment key, and ProgramFiles from the ProgramFilesDir values of CurrentVersion.
  const MachineRegistry r = parsed(
      registry_head() +
      registry_key("System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment",
                   "\"GAMES\"=\"D:\\\\Games\"") +
      registry_key("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion",
                   "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
                   "\"ProgramFilesDir (x86)\"=\"C:\\\\Program Files (x86)\"") +
      registry_key("Software\\\\Maker\\\\App",
                   "\"A\"=str(2):\"%ProgramFiles%\\\\App\"\n"
                   "\"B\"=str(2):\"%games%\\\\App %nobody% 100%\"") +
      registry_key("Software\\\\Wow6432Node\\\\Maker\\\\App", "\"A\"=str(2):\"%ProgramFiles%\\\\App\""));
  EXPECT_EQ(r.string_value(u"Software\\Maker\\App", u"A", RegistryView::bits64), u"C:\\Program Files\\App");
  // Both keys store the same text, %ProgramFiles%\App, so the different result comes from the
  // expansion: the 32-bit view takes the (x86) folder.
  EXPECT_EQ(r.string_value(u"Software\\Maker\\App", u"A", RegistryView::bits32),
            u"C:\\Program Files (x86)\\App");
  // %games% finds GAMES without regard to case. A name that is not known keeps its percent signs,
  // and so does a single % with no partner, as in 100%.
  EXPECT_EQ(r.string_value(u"Software\\Maker\\App", u"B", RegistryView::bits64),
            u"D:\\Games\\App %nobody% 100%");
}

TEST(MachineRegistry, WhatIsNoRegistryTextIsRefused) {
  // Loaded successfully at the end of this test, which shows that the cases built from it are
  // refused for what was added to it.
  const std::string good = registry_head() + registry_key("Software\\\\A", "\"B\"=\"c\"");
  // Texts with zero bytes are built with an explicit length, 10 and 3, because a string made from
  // a plain literal would stop at the first zero. The literal is split after \x7f since the E that
  // follows would otherwise be read as another hex digit.
  const std::string cases[] = {
      "",
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\A]\n\"B\"=\"c\"\n",
      std::string("\x7f"
                  "ELF\x02\x01\x01\0\0\0",
                  10) +
          good,
      good + std::string("\0\0\0", 3),
      good + "\"D\"=\"caf\xc3\xa9\"\n",
  };
  for (const std::string& text : cases) {
    std::string error;
    EXPECT_FALSE(MachineRegistry::parse(text, &error)) << text;
    EXPECT_EQ(error, "not a registry text");
  }
  const tarvelo::test_support::CompatibilityPrefix prefix;
  std::string error;
  // Nothing has been written yet, so this is the case of a missing file. Errors from load begin
  // with the file's path, while parse gives the bare message.
  EXPECT_FALSE(MachineRegistry::load(prefix.path() / "system.reg", &error));
  EXPECT_EQ(error, (prefix.path() / "system.reg").string() + ": not there");
  prefix.write_registry(cases[2]);
  EXPECT_FALSE(MachineRegistry::load(prefix.path() / "system.reg", &error));
  EXPECT_EQ(error, (prefix.path() / "system.reg").string() + ": not a registry text");
  prefix.write_registry(good);
  EXPECT_TRUE(MachineRegistry::load(prefix.path() / "system.reg", &error)) << error;
}

TEST(MachineRegistry, ThePrefixIsWineprefixElseTheHomesWine) {
  const tarvelo::test_support::CompatibilityPrefix prefix;
  EXPECT_EQ(tarvelo::platform::compatibility_prefix(), prefix.path());
  // Copied before the environment is changed, and used to work out the expected fallback below.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("WINEPREFIX", "", 1);
  // The fallback is .wine in the home folder; without a home there is nothing to fall back on, and
  // the path is empty.
  EXPECT_EQ(tarvelo::platform::compatibility_prefix(), home.empty() ? fs::path() : fs::path(home) / ".wine");
}

TEST(PrefixNativePath, DrivesLeadThroughTheirLinksAndNamesMatchWithoutCase) {
  const tarvelo::test_support::CompatibilityPrefix prefix;
  const fs::path folder = prefix.make_folder("Program Files/Maker Games/App", true);
  // Drive c: is a link inside dosdevices. The expected paths are built from its real target
  // because the results are compared with links resolved.
  const fs::path drive_c = fs::canonical(prefix.path() / "dosdevices" / "c:");
  // Turns a result into something comparable: links and dots are resolved, and a refused path
  // becomes (none). weakly_canonical is used because prefix_native_path may return a path that
  // does not exist, for which canonical would throw.
  const auto native = [&](std::string_view windows) {
    const std::optional<fs::path> path = tarvelo::platform::prefix_native_path(prefix.path(), windows);
    return path ? fs::weakly_canonical(*path) : fs::path("(none)");
  };
  EXPECT_EQ(native("C:\\Program Files\\Maker Games\\App\\"), fs::canonical(folder));
  // Drive letter and folder names match in any case, and both kinds of slash may be mixed in one
  // path.
  EXPECT_EQ(native("c:/PROGRAM FILES\\maker games/app"), fs::canonical(folder));
  EXPECT_EQ(native("\\\\?\\C:\\Program Files\\Maker Games\\App"), fs::canonical(folder));
  // A single dot between folders is skipped. canonical throws for a missing path, so ROUTES has to
  // exist in the folder made above.
  EXPECT_EQ(native("C:\\Program Files\\.\\Maker Games\\App\\ROUTES"), fs::canonical(folder / "ROUTES"));
  // A name that is nowhere stays as written.
  EXPECT_EQ(native("C:\\Program Files\\Elsewhere"), drive_c / "Program Files" / "Elsewhere");
  // Paths that lead to no drive of this prefix: a letter it has no folder for, a path without a
  // drive, a network share, and a digit in place of the letter.
  for (const char* none : {"D:\\Games", "Program Files\\App", "\\\\server\\share\\App", "1:\\App", ""})
    EXPECT_EQ(native(none), fs::path("(none)")) << none;
}

}  // namespace
