// The RTS config.ini: where it is found, how keys are read, and the view scale formed from it.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <string>

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"

namespace {

using namespace tarvelo::viewer;
namespace fs = std::filesystem;
using tarvelo::test_support::TempDir;

// Feeds config texts to the readers, first as literals and then through files in a temporary
// folder, and checks the numbers that come out. config_value and config_number pick one key out of
// a text, rts_view_distances and rts_view_scale form their results from a whole text, and
// read_rts_config and rts_config_fov start from the root folder and choose the file themselves.
// One test switches the locale of the whole process, which the other tests share, so it puts the
// old one back before its last checks.
TEST(RtsConfig, KeysAreReadAtLineStartsWithAnEqualsSign) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<float> value;
  };
  // A line whose value is zero, negative or no number does not end the search: in
  // "viewdistance=0\nviewdistance=700" the second line gives 700. Keys match whole and in any
  // case, so "maxviewdistance" does not answer for "viewdistance". 1e39 is passed over because a
  // float ends near 3.4e38, and 0x1p4 is 1 times 2 to the 4th, 16.
  const Case cases[] = {
      {"[General]\r\nViewDistance = 2500\r\n", "viewdistance", 2500.0f},
      {"viewdistance 2500\n", "viewdistance", std::nullopt},
      {"maxviewdistance=900\n", "viewdistance", std::nullopt},
      {"viewdistance=0\nviewdistance=700\n", "viewdistance", 700.0f},
      {"viewdistance=-5\nviewdistance=x\n viewdistance=12.5", "ViewDistance", 12.5f},
      {"fov=60", "fov", 60.0f},
      {"", "fov", std::nullopt},
      // A comma is no decimal point; what is beyond a float, or no finite number, is no value.
      {"fov=60,5", "fov", 60.0f},
      {"fov=inf\nfov=1e39\nfov=nan\nfov=50", "fov", 50.0f},
      {"fov=0x1p4", "fov", 16.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(config_value(c.text, c.key), c.value) << c.text;

  // With no usable line the view distance falls back to 1000; a line without an equals sign or
  // with a longer key counts as no line.
  EXPECT_EQ(rts_view_distances("").view, 1000.0f);
  EXPECT_EQ(rts_view_distances("viewdistance 2500\nmaxviewdistance=900\n").view, 1000.0f);
  const RtsViewDistances set = rts_view_distances("ViewDistance = 2500\nMaxLightDistance=400\n");
  EXPECT_EQ(set.view, 2500.0f);
  EXPECT_EQ(set.max_light, 400.0f);
}

// Lines may also set a key after a blank, and 0 or less is a value like any other.
TEST(RtsConfig, NumbersAreReadAfterABlankOrAnEqualsSignWhateverTheirSign) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // Here the first finite number wins whatever its sign, so "= 0" yields 0 where config_value
  // would read on. nan and inf are still skipped: the third line's 1.9 is taken.
  const Case cases[] = {
      {"engineer.height 3\n", 3.0f},
      {"Engineer.Height = 0\n", 0.0f},
      {"  engineer.height\t-2\n", -2.0f},
      {"engineer.height1 2\nengineer.height=1.5", 1.5f},  // another key is not this one
      {"xengineer.height 2\n", std::nullopt},
      {"engineer.height nan\nengineer.height inf\nengineer.height 1.9\r\n", 1.9f},
      {"engineer.height\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(config_number(c.text, "engineer.height"), c.value) << c.text;
}

// The process may run under a locale whose decimal point is a comma (the simulator's own start
// sets none, but a library or an embedding program may); the file's numbers read the same.
TEST(RtsConfig, NumbersReadTheSameUnderADecimalCommaLocale) {
  // Copied into a string because a later setlocale call may overwrite the text its returned
  // pointer leads to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  // The same locale is spelled differently from system to system; a name that is not installed
  // returns null and changes nothing.
  for (const char* name :
       {"ru_RU.utf8", "ru_RU.UTF-8", "de_DE.utf8", "de_DE.UTF-8", "fr_FR.utf8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  }
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
  // Were a comma expected as the decimal point, reading 2500.75 would stop at the point and give
  // 2500.
  const std::optional<float> point = config_value("ViewDistance = 2500.75\r\nfov=60,5\r\n", "viewdistance");
  const std::optional<float> comma = config_value("fov=60,5\r\n", "fov");
  const float scale = rts_view_scale("fullscreen=0\nwindowheight=600.5\nfov=60\n", 1080.0f, 0.785398f);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(point, 2500.75f);
  EXPECT_EQ(comma, 60.0f);
  EXPECT_EQ(scale, rts_view_scale("fullscreen=0\nwindowheight=600.5\nfov=60\n", 1080.0f, 0.785398f));
}

TEST(RtsConfig, AUtf16CopyReadsTheSame) {
  TempDir dir;
  const std::string text = "[General]\r\nViewDistance = 2500\r\nFullScreen=0\r\n";
  tarvelo::test_support::write_file(dir.path() / "utf8.ini", text);
  // The bytes FF FE are the little-endian byte order mark. They are written first because iconv
  // adds none when the target is named UTF-16LE.
  ASSERT_EQ(tarvelo::test_support::run(
                "printf '\\377\\376' > " + tarvelo::test_support::quote(dir.path() / "utf16.ini") +
                " && iconv -f UTF-8 -t UTF-16LE " + tarvelo::test_support::quote(dir.path() / "utf8.ini") +
                " >> " + tarvelo::test_support::quote(dir.path() / "utf16.ini")),
            0);
  const std::string utf16 = tarvelo::test_support::read_file(dir.path() / "utf16.ini");
  // Two bytes for the mark and two for each ASCII character, which proves that the conversion took
  // place before the reading is judged.
  ASSERT_EQ(utf16.size(), 2 + 2 * text.size());
  EXPECT_EQ(config_value(utf16, "viewdistance"), 2500.0f);
  // The key is there, but its 0 is no value to config_value.
  EXPECT_EQ(config_value(utf16, "fullscreen"), std::nullopt);
}

TEST(RtsConfig, TheRtsFolderWinsOverTheRootInAnyCase) {
  TempDir dir;
  const fs::path root = dir.path();
  // An empty path and a folder without the file both give an empty text, not an error.
  EXPECT_EQ(read_rts_config({}), "");
  EXPECT_EQ(read_rts_config(root), "");
  tarvelo::test_support::write_file(root / "config.ini", "viewdistance=1\n");
  EXPECT_EQ(read_rts_config(root), "viewdistance=1\n");
  tarvelo::test_support::write_file(root / "Rts" / "CONFIG.INI", "viewdistance=2\n");
  EXPECT_EQ(read_rts_config(root), "viewdistance=2\n");
}

TEST(RtsConfig, TheWindowLoopsFieldOfViewFollowsTheSameFile) {
  TempDir dir;
  const fs::path root = dir.path();
  EXPECT_EQ(rts_config_fov({}), std::nullopt);
  tarvelo::test_support::write_file(root / "config.ini", "FOV=70\n");
  EXPECT_EQ(rts_config_fov(root), 70.0f);
  tarvelo::test_support::write_file(root / "Rts" / "CONFIG.INI", "fov = 60\n");
  EXPECT_EQ(rts_config_fov(root), 60.0f);
}

TEST(RtsConfig, TheViewScaleComparesRtsPictureWithOurs) {
  // 45 degrees. The text below that sets no fov must come to the same angle, or the 768 case would
  // not give 1.
  const float ours = 45.0f * std::numbers::pi_v<float> / 180.0f;
  const std::string windowed = "fullscreen=0\nwindowheight=600\nfov=60\n";
  // A picture's scale is its height / (2 tan(fov / 2)): 600 at 60 degrees gives 519.6, 1080 at 45
  // degrees gives 1303.7, and their quotient is 0.3986.
  EXPECT_NEAR(rts_view_scale(windowed, 1080.0f, ours), 0.398577f, 1e-5f);
  // Full screen (absent or 1): RTS draws at our own height.
  const float same_height =
      (1080.0f / (2 * std::tan(std::numbers::pi_v<float> / 6))) / (1080.0f / (2 * std::tan(ours / 2)));
  // The height cancels out, leaving tan 22.5 / tan 30 degrees, about 0.717; windowheight=600 must
  // have no effect here.
  EXPECT_NEAR(rts_view_scale("windowheight=600\nfov=60\n", 1080.0f, ours), same_height, 1e-5f);
  EXPECT_NEAR(rts_view_scale("fullscreen=1\nwindowheight=600\nfov=60\n", 1080.0f, ours), same_height, 1e-5f);
  // Windowed without a height: 768.
  EXPECT_NEAR(rts_view_scale("fullscreen=0\n", 768.0f, ours), 1.0f, 1e-6f);
  // A height or angle of zero leaves nothing to compare with, so the scale stays 1 instead of
  // becoming infinite or zero.
  EXPECT_EQ(rts_view_scale(windowed, 0.0f, ours), 1.0f);
  EXPECT_EQ(rts_view_scale(windowed, 1080.0f, 0.0f), 1.0f);
}

}  // namespace
