// The sound checker on the demo installation and on copies of it with broken or odd content.
#include "tarvelo/tools/sound_check.h"

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;
using test_support::quote;

// Generated on first use and then shared by the tests in this process. Tests that change content
// must work on copy_of_demo(), or they would alter what the others see.
const demo::ScratchDemoRoot& scratch() {
  static const demo::ScratchDemoRoot s("sound-check-tests");
  EXPECT_TRUE(s.ok()) << "the demo generator failed";
  return s;
}

// Without the flat wagon's definition that the demo holds broken on purpose, so that each copy
// shows only what its test breaks.
fs::path copy_of_demo() {
  // The copy is named after the running test, so no two tests here write to the same folder.
  const fs::path root =
      scratch().copy(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::remove(root / "TRAINS/TRAINSET/DemoFlat/SOUND/DemoFlat.sms");
  return root;
}

struct CheckRun {
  int code = -1;
  std::string out;
};

// Calls the checker in this process, without the program around it, and keeps the exit code
// together with the text.
CheckRun check(const fs::path& root) {
  std::ostringstream out;
  CheckRun r;
  r.code = run_sound_check(root, out);
  r.out = out.str();
  return r;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// A sound definition of the given groups' texts, each group holding its own Streams block.
std::string sms(const std::vector<std::string>& groups) {
  std::string out = "SIMISA@@@@@@@@@@JINX0x1t______\r\n\r\nTr_SMS (\r\n";
  for (const std::string& g : groups) out += " ScalabiltyGroup ( 5\r\n" + g + " )\r\n";
  return out + ")\r\n";
}

// The caller gives count, which has to equal the number of triggers in the text.
std::string cab_group(const std::string& triggers, int count) {
  return "  Activation ( CabCam ( ) )\r\n  Streams ( 1\r\n   Stream (\r\n    Triggers ( " +
         std::to_string(count) + "\r\n" + triggers + "    )\r\n   )\r\n  )\r\n";
}

std::string loop_of(const std::string& file) {
  return "     Initial_Trigger ( StartLoop ( 1 File ( \"" + file +
         "\" -1 ) SelectionMethod ( SequentialSelection ) ) )\r\n";
}

// The redirections work from left to right: errors go to the captured pipe first, and only then is
// standard output thrown away. The echo puts the exit code into the text, so one comparison covers
// both.
TEST(SoundCheck, UsageWithoutARoot) {
  const auto r =
      test_support::output(test_support::built(TARVELO_SOUND_CHECK_EXE) + " 2>&1 >/dev/null; echo \"rc=$?\"");
  EXPECT_EQ(r.out, "usage: tarvelo-sound-check <installation root>\nrc=2\n");
}

// Runs the real program on the untouched demo and pins the whole report, so any change in wording
// or counts shows here.
TEST(SoundCheck, DemoInstallation) {
  const auto r =
      test_support::output(test_support::built(TARVELO_SOUND_CHECK_EXE) + " " + quote(scratch().root()));
  // The flat wagon's own definition does not read, on purpose.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "scripts: 4 parsed, 1 failed; 4 streams, 4 triggers\n"
            "as RTS reads them: 0 triggers and 0 actions do nothing; 0 groups list no activation camera\n"
            "  of those, 0 have no Activation block\n"
            "world sound files: 1, 0 failed, 1 sources\n"
            "sound files: 3 used, 3 decoded (0 with a loop region), 0 names missing\n"
            "  FAIL TRAINS/TRAINSET/DemoFlat/SOUND/DemoFlat.sms: UTF-16LE file has an odd byte count.\n");
}

TEST(SoundCheck, ARootThatDoesNotExist) {
  const auto r = check(scratch().folder() / "no-such-root");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "no installation at " + (scratch().folder() / "no-such-root").string() + "\n");
}

// The file is found and resolved, so it counts as used and not as missing; only the decoding
// fails. That leaves 2 of 3 decoded and exit code 1.
TEST(SoundCheck, AnUndecodableSoundFileFails) {
  const fs::path root = copy_of_demo();
  test_support::write_file(root / "ROUTES" / "Demo" / "SOUND" / "DemoBell.wav",
                           "RIFF, but no sound in it at all");
  const auto r = check(root);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("sound files: 3 used, 2 decoded (0 with a loop region), 0 names missing\n"
                       "  DECODE ROUTES/Demo/SOUND/demobell.wav: unsupported or damaged sound file\n"),
            std::string::npos)
      << r.out;
}

// A definition with a bracket never closed loses streams in silence otherwise: it is a failure,
// named with the line.
TEST(SoundCheck, AnUnbalancedDefinitionFails) {
  const fs::path root = copy_of_demo();
  // The copy has to pass first, or the failure below could not be put down to the new script.
  const auto before = check(root);
  ASSERT_EQ(before.code, 0) << before.out;
  std::string text = sms({cab_group(loop_of("DemoBell.wav"), 1)});
  const std::string open = "Stream (\r\n";
  ASSERT_NE(text.find(open), std::string::npos);
  text.insert(text.find(open) + open.size(), "    Volume ( 0.5\r\n");
  test_support::write_file(root / "SOUND" / "unclosed.sms", text);
  const auto r = check(root);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(" parsed, 1 failed;"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("\n  FAIL SOUND/unclosed.sms: unbalanced brackets: 1 block not closed at the end of the "
                 "file, most likely the one opened on line 8\n"),
      std::string::npos)
      << r.out;
}

// Checks the cap of ten, the sorting by name and the count per name, and that missing files leave
// the exit code at 0.
TEST(SoundCheck, MissingNamesAreListedButDoNotFail) {
  const fs::path root = copy_of_demo();
  // Twelve missing names, written in reverse, one of them in two actions; one present file
  // named by ten scripts.
  std::string triggers;
  // The names run from m12 down to m01, so the sorted list cannot come from the order in the
  // script. The leading zero makes the order of the text match that of the numbers.
  for (int i = 12; i >= 1; --i)
    triggers += loop_of("m" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav");
  triggers += loop_of("m05.wav");
  test_support::write_file(root / "SOUND" / "missing.sms", sms({cab_group(triggers, 13)}));
  for (int i = 0; i < 10; ++i)
    test_support::write_file(root / "ROUTES" / "Demo" / "SOUND" / ("s" + std::to_string(i) + ".sms"),
                             sms({cab_group(loop_of("DemoBell.wav"), 1)}));
  const auto r = check(root);
  EXPECT_EQ(r.code, 0) << r.out;
  // The copy has 4 scripts with 4 triggers. The new ones add 1 + 10 scripts and 13 + 10 triggers,
  // which makes 15 and 27.
  EXPECT_NE(r.out.find("scripts: 15 parsed, 0 failed; 15 streams, 27 triggers\n"), std::string::npos)
      << r.out;
  // Ten more scripts name DemoBell.wav, yet the used count stays at 3 because each path is held
  // once.
  EXPECT_NE(r.out.find("sound files: 3 used, 3 decoded (0 with a loop region), 12 names missing\n"),
            std::string::npos)
      << r.out;
  const auto missing = lines_starting(r.out, "  missing ");
  ASSERT_EQ(missing.size(), 10u) << r.out;
  EXPECT_EQ(missing[0], "  missing m01.wav (1 scripts, e.g. SOUND/missing.sms)");
  EXPECT_EQ(missing[4], "  missing m05.wav (2 scripts, e.g. SOUND/missing.sms)");
  EXPECT_EQ(missing[9], "  missing m10.wav (1 scripts, e.g. SOUND/missing.sms)");
}

// Twenty scripts fail but fifteen are listed, while the summary still says 20.
TEST(SoundCheck, FailuresAreCountedPastTheListedFifteen) {
  const fs::path root = copy_of_demo();
  for (int i = 0; i < 20; ++i)
    test_support::write_file(root / "SOUND" / "bad" / ("b" + std::to_string(100 + i) + ".sms"), "\xff\xfe!");
  // Three bytes are a UTF-16LE mark and half a character, hence the odd byte count. World sound
  // files are read after the scripts, which have filled the list by then, so this failure appears
  // in the count alone.
  test_support::write_file(root / "ROUTES" / "BROKEN" / "WORLD" / "w+000001+000001.ws", "\xff\xfe!");
  const auto r = check(root);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("scripts: 4 parsed, 20 failed; 4 streams, 4 triggers\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("world sound files: 2, 1 failed, 1 sources\n"), std::string::npos) << r.out;
  const auto fails = lines_starting(r.out, "  FAIL ");
  ASSERT_EQ(fails.size(), 15u) << r.out;
  for (const std::string& f : fails) {
    EXPECT_EQ(f.rfind("  FAIL SOUND/bad/b1", 0), 0u) << f;
    EXPECT_TRUE(f.ends_with(".sms: UTF-16LE file has an odd byte count.")) << f;
  }
}

// One script holds both odd groups: one with no Activation block at all, one whose block names a
// distance but no camera. Both count as without a camera, only the first as without a block.
TEST(SoundCheck, WhatIsCollectedAndWhatDoesNothing) {
  const fs::path root = copy_of_demo();
  const std::string no_activation =
      "  Streams ( 1\r\n   Stream (\r\n    Triggers ( 2\r\n" +
      std::string("     Discrete_Trigger ( 8 )\r\n") +
      "     Sometimes_Trigger ( 3 PlayOneShot ( 1 File ( \"x.wav\" -1 ) ) )\r\n" + "    )\r\n   )\r\n  )\r\n";
  // This group has no streams, so the one stream and two triggers added to the demo's 4 and 4 come
  // from the other group.
  const std::string distance_only = "  Activation ( Distance ( 100 ) )\r\n  Streams ( 0 )\r\n";
  test_support::write_file(root / "SOUND" / "ODD.SMS", sms({no_activation, distance_only}));
  // Its content would fail if it were read as a script, so the exit code of 0 shows that it was
  // not collected.
  test_support::write_file(root / "SOUND" / "old.sms.bak", "\xff\xfe!");
  const auto r = check(root);
  EXPECT_EQ(r.code, 0) << r.out;
  // x.wav does not appear among the missing names: the file named under the unknown trigger
  // keyword never reaches the tally. The script is listed twice as an example, once for each
  // group.
  EXPECT_EQ(r.out,
            "scripts: 5 parsed, 0 failed; 5 streams, 6 triggers\n"
            "as RTS reads them: 1 triggers and 1 actions do nothing; 2 groups list no activation camera\n"
            "  of those, 1 have no Activation block\n"
            "  e.g. SOUND/ODD.SMS\n"
            "  e.g. SOUND/ODD.SMS\n"
            "world sound files: 1, 0 failed, 1 sources\n"
            "sound files: 3 used, 3 decoded (0 with a loop region), 0 names missing\n"
            "unknown keywords:\n"
            "  trigger:sometimes_trigger        1 scripts\n");
}

}  // namespace
}  // namespace tarvelo::tools
