// Where a sound script's file name leads, and the cache that loads each file once.
#include "tarvelo/audio/sound_file.h"
#include "tarvelo/audio/clip_cache.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tarvelo::audio {
namespace {

// Builds small folders in a temp directory, mounts them as a virtual file system, and checks first
// which path a name resolves to, then what the cache returns and logs. The text given to this
// helper must parse, since the result is dereferenced unchecked. Resolution looks at names alone
// here, while the cache test needs one file with real WAV bytes.
core::VirtualPath path(const char* text) { return *core::VirtualPath::parse(text); }

// Files hold just "x", enough to be found but not to decode, which is what makes bad.wav fail
// below. They are written before the index is rebuilt so that it includes them.
std::shared_ptr<core::Vfs> mount(const test_support::TempDir& dir, std::initializer_list<const char*> files) {
  for (const char* f : files) test_support::write_file(dir / f, "x");
  auto vfs = std::make_shared<core::Vfs>();
  vfs->mount_folder(dir.path(), core::MountOptions{});
  vfs->rebuild_index();
  return vfs;
}

TEST(SoundFile, ReplacementsThenTheNamedFileThenSound) {
  test_support::TempDir dir("tarvelo-sound-file");
  const auto vfs =
      mount(dir, {"TRAINS/LOCO/SOUND/horn.wav", "TRAINS/LOCO/SOUND/horn.ogg", "TRAINS/LOCO/SOUND/bell.ogg",
                  "TRAINS/LOCO/SOUND/bell.flac", "TRAINS/LOCO/SOUND/a.b/horn",
                  "TRAINS/LOCO/SOUND/a.b/horn.ogg", "TRAINS/LOCO/SOUND/plain", "TRAINS/LOCO/SOUND/plain.ogg",
                  "TRAINS/LOCO/SOUND/both.wav", "SOUND/both.ogg", "SOUND/only.wav"});
  // No such script is written to disk: its path alone supplies the folder to search first.
  const core::VirtualPath script = path("TRAINS/LOCO/SOUND/loco.sms");
  struct Case {
    const char* name;
    const char* expected;  // empty: nothing found
  } cases[] = {
      {"horn.wav", "TRAINS/LOCO/SOUND/horn.ogg"},   // a compressed file beside it wins
      {"bell.ogg", "TRAINS/LOCO/SOUND/bell.flac"},  // only the named extension is skipped
      {"a.b/horn", "TRAINS/LOCO/SOUND/a.b/horn"},   // a dot in a folder is no extension
      {"plain", "TRAINS/LOCO/SOUND/plain"},         //
      {"both.wav", "TRAINS/LOCO/SOUND/both.wav"},   // the script's folder wins over SOUND
      {"only.wav", "SOUND/only.wav"},               //
      {"none.wav", ""},                             //
  };
  // The plain case has plain.ogg beside it and still gets plain, because a name without an
  // extension has none to replace.
  for (const Case& c : cases) {
    const auto found = resolve_sound_file(*vfs, script, c.name);
    EXPECT_EQ(found ? found->text : "", c.expected) << c.name;
  }
}

TEST(ClipCache, LoadsOnceAndReportsAFailureOnce) {
  test_support::TempDir dir("tarvelo-clip-cache");
  // Four frames of mono 8-bit PCM.
  test_support::write_file(dir / "SOUND/good.wav",
                           std::string("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0"
                                       "\x01\0\x08\0data\x04\0\0\0\x80\xc0\x80\x40",
                                       48));
  // good.wav is already on disk at this point, so the mount indexes it along with bad.wav.
  auto vfs = mount(dir, {"SOUND/bad.wav"});
  std::ostringstream log;
  ClipCache cache(vfs, log);
  const auto good = cache.get(path("SOUND/good.wav"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->frames, 4u);
  // Equal shared pointers mean the same clip object, so a different letter case hits the same
  // cache entry.
  EXPECT_EQ(cache.get(path("sound/GOOD.wav")), good);
  EXPECT_FALSE(cache.get(path("SOUND/none.wav")));
  EXPECT_FALSE(cache.get(path("sound/NONE.wav")));
  EXPECT_FALSE(cache.get(path("SOUND/bad.wav")));
  EXPECT_FALSE(cache.get(path("SOUND/bad.wav")));
  // Four failed requests leave two lines: failures are remembered too, whatever the letter case,
  // and the message keeps the spelling of the first request.
  EXPECT_EQ(log.str(),
            "sound 'SOUND/none.wav': Not found: SOUND/none.wav\n"
            "sound 'SOUND/bad.wav': unsupported or damaged sound file\n");
}

}  // namespace
}  // namespace tarvelo::audio
