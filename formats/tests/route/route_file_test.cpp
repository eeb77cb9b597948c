/*
 * Checks how a route's .trk file is located and read, and how names are joined to a content
 * folder. Lookups run find_route_file on the mounted fixtures or on files written to a scratch
 * root, while single values go through the short parse helper. Failures come back as text in the
 * error field of the returned RouteFile. The envelope test packs its own zlib stream, and the last
 * test reads numbers under a decimal-comma locale.
 */
#include "tarvelo/formats/route/route_file.h"

#include "decimal_comma_locale.h"
#include "route_content.h"
#include "tarvelo/formats/text/content_path.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

namespace {

f::RouteFile parse(std::string_view text) { return f::parse_route(text); }

}  // namespace

TEST(RouteFile, FixtureRoute) {
  const auto vfs = mount_root(content_fixture_root());
  // Only demo.TRK is there: the joined ROUTES/Demo/Demo.trk finds it regardless of case.
  const f::RouteFile route = f::find_route_file(*vfs, vpath("ROUTES/Demo"));
  EXPECT_EQ(route.error, "");
  EXPECT_EQ(route.route_id, "Demo_Route");  // the earlier id inside a comment is overwritten
  EXPECT_EQ(route.folder, std::filesystem::path("ROUTES/Demo"));
  ASSERT_TRUE(route.start);
  EXPECT_EQ(*route.start, (f::RoutePosition{-12, 34, -413.5, 0, 412.25}));
  ASSERT_EQ(route.environments.size(), 3u);
  EXPECT_EQ(route.environments[0].name, "SpringClear");
  EXPECT_EQ(route.environments[0].file, "sc.env");
  EXPECT_EQ(route.environments[1].name, "SpringSnow");
  EXPECT_EQ(route.environments[1].file, "ss.env");
  EXPECT_EQ(route.environments[2].file, "winter snow.env");
  EXPECT_FLOAT_EQ(route.speed_limit, 33.3f);
  EXPECT_EQ(route.temp_restricted_speed, 0.0f);  // 11.5m is no number
  EXPECT_TRUE(route.electrified);

  // A UTF-16LE copy made by iconv reads the same.
  const std::string utf16 = utf16_copy(content_fixture_root() / "ROUTES/Demo/demo.TRK");
  ASSERT_EQ(static_cast<unsigned char>(utf16[0]), 0xFF);
  f::RouteFile from_utf16 = f::parse_route(utf16);
  // The folder is known only to the lookup, not to parse_route, so it is copied over before the
  // whole structs are compared.
  from_utf16.folder = route.folder;
  EXPECT_EQ(from_utf16, route);
}

TEST(RouteFile, FindingTheFileAndItsErrors) {
  const auto root = scratch_root();
  write_file(root / "ROUTES/Two/b.trk", "RouteID ( B )");
  write_file(root / "ROUTES/Two/a.trk", "RouteID ( A )");
  write_file(root / "ROUTES/Two/x.trk.bak", "RouteID ( Bak )");
  write_file(root / "ROUTES/None/x.trk.bak", "RouteID ( Bak )");
  // Makes old.trk a folder, which must not be taken for a route file although its name ends in
  // .trk.
  write_file(root / "ROUTES/None/old.trk/inner.txt", "");
  write_file(root / "ROUTES/NoId/NoId.trk", "");
  write_file(root / "ROUTES/Odd/Odd.trk", std::string("\xFF\xFE"
                                                      "A",
                                                      3));
  const auto vfs = mount_root(root);

  // Neither file is named after the folder, so the listing decides. It puts a.trk first even
  // though b.trk was written earlier.
  EXPECT_EQ(f::find_route_file(*vfs, vpath("ROUTES/Two")).route_id, "A");  // first in listing
  const f::RouteFile none = f::find_route_file(*vfs, vpath("ROUTES/None"));
  EXPECT_EQ(none.error, "No .trk file in ROUTES/None");
  EXPECT_EQ(none.folder, std::filesystem::path("ROUTES/None"));
  EXPECT_EQ(f::find_route_file(*vfs, vpath("ROUTES/Missing")).error, "No .trk file in ROUTES/Missing");
  EXPECT_EQ(f::find_route_file(*vfs, vpath("ROUTES/NoId")).error, "Route file contains no RouteID.");
  EXPECT_EQ(f::find_route_file(*vfs, vpath("ROUTES/Odd")).error, "UTF-16LE file has an odd byte count.");
}

TEST(RouteFile, Values) {
  // The start is all or nothing: a value that is not accepted as a number, here +12, or a missing
  // fourth value leaves it unset.
  EXPECT_FALSE(parse("RouteID ( x ) RouteStart ( +12 34 1 2 )").start);
  EXPECT_FALSE(parse("RouteID ( x ) RouteStart ( 1 2 3 )").start);
  // Four numbers fill a position of five fields. The fourth field is not in the text and becomes
  // 0, so 1 2 1e2 -.5 gives 1, 2, 100, 0, -0.5.
  EXPECT_EQ(parse("RouteID ( x ) RouteStart ( 1 2 1e2 -.5 )").start, (f::RoutePosition{1, 2, 100, 0, -0.5}));
  EXPECT_EQ(parse("RouteID ( x ) SpeedLimit ( 33.3m )").speed_limit, 0.0f);
  EXPECT_FALSE(parse("RouteID ( x ) Electrified ( 0 )").electrified);
  EXPECT_FALSE(parse("RouteID ( x ) Electrified ( yes )").electrified);
  // The value behaves as a hexadecimal number: a is 10 and so true, while yes has no digit to
  // start with and counts as 0.
  EXPECT_TRUE(parse("RouteID ( x ) Electrified ( a )").electrified);
  // The last RouteID wins, and its name is matched regardless of case.
  EXPECT_EQ(parse("RouteID ( first ) routeid ( second )").route_id, "second");
  // The first RouteID has no bracket after it and is passed over. For the second, the quoted
  // bracket counts as an opening one, so the next word is the id.
  EXPECT_EQ(parse("RouteID x RouteID \"(\" quoted )").route_id, "quoted");
  EXPECT_EQ(parse("").error, "Route file contains no RouteID.");
  // An empty RouteID block does not take its own closing bracket as the id, nor swallow what
  // follows.
  const f::RouteFile empty_id = parse("Tr_RouteFile ( RouteID ( ) Electrified ( 1 ) )");
  EXPECT_EQ(empty_id.route_id, "");
  EXPECT_TRUE(empty_id.electrified);
}

TEST(RouteFile, CompressedAndBinaryEnvelopes) {
  const std::string body = "JINX0r1t______\r\n\r\nTr_RouteFile ( RouteID ( Packed ) )\r\n";
  std::string packed(compressBound(body.size()), '\0');
  // Goes in as the capacity of the buffer and comes out as the number of bytes used, to which the
  // buffer is then cut.
  uLongf packed_size = packed.size();
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                     reinterpret_cast<const Bytef*>(body.data()), body.size()),
            Z_OK);
  packed.resize(packed_size);
  std::string file = "SIMISA@F";
  const uint32_t size = static_cast<uint32_t>(body.size());
  // The size of the unpacked body follows the signature as four bytes, lowest first. Four @ signs
  // and the zlib stream come after it.
  for (int k = 0; k < 4; ++k) file += static_cast<char>((size >> (8 * k)) & 0xFF);
  file += "@@@@" + packed;
  EXPECT_EQ(parse(file).route_id, "Packed");
  EXPECT_EQ(parse(file).error, "");

  // A damaged stream is an error, never an empty route file that reads as a success.
  std::string damaged = file;
  // Removes the four checksum bytes that end a zlib stream and the last two bytes of the
  // compressed data.
  damaged.resize(damaged.size() - 6);
  EXPECT_NE(parse(damaged).error, "");
  EXPECT_NE(parse(damaged).error, "Route file contains no RouteID.");
  // The header has a b in JINX0r1b where the text body above has a t, and this marks the content
  // as binary.
  EXPECT_EQ(parse("SIMISA@@@@@@@@@@JINX0r1b______\x01\x02").error,
            "binary SIMIS file; only text files can be read");
}

TEST(ContentPath, NamesAboveTheRootAreRefused) {
  const auto folder = vpath("ROUTES/Demo");
  EXPECT_EQ(f::join_content_name(folder, "script.dat")->text, "ROUTES/Demo/script.dat");
  // Two steps up from ROUTES/Demo end at the root itself, which is still allowed. Backslashes
  // count as separators.
  EXPECT_EQ(f::join_content_name(folder, "..\\..\\GLOBAL\\sigscr.dat")->text, "GLOBAL/sigscr.dat");
  // A third step up leaves the root and is refused. Absolute paths and drive names are refused
  // too, not taken as relative to the folder.
  EXPECT_FALSE(f::join_content_name(folder, "../../../etc/passwd"));
  EXPECT_FALSE(f::join_content_name(folder, "/etc/passwd"));
  EXPECT_FALSE(f::join_content_name(folder, "C:\\x"));
  EXPECT_EQ(f::route_id_file(folder, "Demo_Route", ".rtsdb")->text, "ROUTES/Demo/Demo_Route.rtsdb");
  EXPECT_FALSE(f::route_id_file(folder, "..\\..\\..\\x", ".rtsdb"));
}

TEST(RouteFile, NumbersIgnoreTheProcessLocale) {
  DecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
  const f::RouteFile route = parse("RouteID ( x ) SpeedLimit ( 33.5 ) RouteStart ( 1 2 3.25 4.5 )");
  EXPECT_EQ(route.speed_limit, 33.5f);
  EXPECT_EQ(route.start, (f::RoutePosition{1, 2, 3.25, 0, 4.5}));
  // The point is the only decimal mark in any locale. The 33 before the comma is not kept, and the
  // whole value gives 0.
  EXPECT_EQ(parse("RouteID ( x ) SpeedLimit ( 33,5 )").speed_limit, 0.0f);
}
