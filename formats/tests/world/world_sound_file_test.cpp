/*
 * Checks that a world sound file yields its sound sources, with the tile coordinates taken from
 * the file name, and that failures give an error text and no sources. Most cases pass bytes and a
 * name straight to the parser, while the last test loads through a mounted Vfs.
 */
#include "tarvelo/formats/world/world_sound_file.h"

#include <gtest/gtest.h>

#include "tarvelo/core/vfs.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

TEST(WorldSoundFile, ReadsSourcesOfTheFirstBlock) {
  const WorldSoundFile ws =
      parse_world_sound_file(testing::read_fixture("world_sound/w+000010-000020.ws"), "w+000010-000020.ws");
  ASSERT_EQ(ws.error, "");
  EXPECT_EQ(ws.tile_x, 10);
  EXPECT_EQ(ws.tile_z, -20);
  ASSERT_EQ(ws.sources.size(), 3u);
  // Each source carries the coordinates of its tile, so it can be placed without the file it came
  // from.
  for (const WorldSoundSource& s : ws.sources) {
    EXPECT_EQ(s.tile_x, 10);
    EXPECT_EQ(s.tile_z, -20);
  }
  EXPECT_EQ(ws.sources[0].file_name, "horn.sms");
  EXPECT_EQ(ws.sources[0].uid, 0);
  EXPECT_EQ(ws.sources[0].x, 1.0);
  EXPECT_EQ(ws.sources[0].y, 2.0);
  EXPECT_EQ(ws.sources[0].z, 3.0);
  EXPECT_EQ(ws.sources[1].file_name, "Bells\\Church Bell.sms");
  EXPECT_EQ(ws.sources[1].uid, 77);
  EXPECT_EQ(ws.sources[1].x, -10.5);
  EXPECT_EQ(ws.sources[1].z, 0.0);  // a position with two values
  EXPECT_EQ(ws.sources[2].file_name, "plain.sms");
  EXPECT_EQ(ws.sources[2].uid, 0);
  EXPECT_EQ(ws.sources[2].x, 0.0);
}

TEST(WorldSoundFile, Errors) {
  // The first two names fail on the letter x and on a group of five digits. The third input has a
  // single byte after the two-byte UTF-16 mark, and the last has the right block nested inside
  // another, where it is not accepted.
  struct Case {
    const char* bytes;
    const char* name;
    const char* error;
  } cases[] = {
      {"tr_worldsoundfile ( )", "x+000010-000020.ws",
       "World sound file name is not a tile name: x+000010-000020.ws"},
      {"tr_worldsoundfile ( )", "w+00010-000020.ws",
       "World sound file name is not a tile name: w+00010-000020.ws"},
      {"\xFF\xFE\x41", "w+000010-000020.ws", "UTF-16LE file has an odd byte count."},
      {"outer ( tr_worldsoundfile ( soundsource ( filename ( a.sms ) ) ) )", "w+000010-000020.ws",
       "World sound file has no Tr_Worldsoundfile block."},
  };
  for (const Case& c : cases) {
    const WorldSoundFile ws = parse_world_sound_file(c.bytes, c.name);
    EXPECT_EQ(ws.error, c.error) << c.name;
    // The coordinates stay 0 even where the name is valid: w+000010-000020.ws with bad content
    // does not give 10 and -20.
    EXPECT_EQ(ws.tile_x, 0);
    EXPECT_EQ(ws.tile_z, 0);
    EXPECT_TRUE(ws.sources.empty());
  }
}

TEST(WorldSoundFile, LoadsThroughTheContentFileSystem) {
  core::Vfs vfs;
  vfs.mount_folder(testing::fixture_path("world_sound"), core::MountOptions{});
  vfs.rebuild_index();
  // The upper-case request finds the lower-case fixture, so the lookup ignores case.
  const WorldSoundFile ws = load_world_sound_file(vfs, *core::VirtualPath::parse("W+000010-000020.WS"));
  EXPECT_EQ(ws.error, "");
  EXPECT_EQ(ws.tile_z, -20);
  EXPECT_EQ(ws.sources.size(), 3u);
  EXPECT_EQ(load_world_sound_file(vfs, *core::VirtualPath::parse("w+000000+000000.ws")).error,
            "Not found: w+000000+000000.ws");
}

}  // namespace
}  // namespace tarvelo::formats
