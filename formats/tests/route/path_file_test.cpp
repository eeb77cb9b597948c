/*
 * Checks reading, writing and filtering of .pat track paths. Fixture and scratch files are read
 * through a Vfs, while the error cases hand text straight to parse_path. The writing tests start
 * from sample_path, turn it into bytes with write_path and parse those bytes again. They also pass
 * the bytes through command-line tools, so the writer is measured against iconv and not only
 * against its own reader.
 */
#include "tarvelo/formats/route/path_file.h"

#include "decimal_comma_locale.h"
#include "route_content.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

namespace {

std::string command_output(const std::string& command) { return tarvelo::test_support::output(command).out; }

// A path that strains the writer: quotes inside a name, a character outside the basic plane next
// to Cyrillic, an empty end name and coordinates with more than three decimals. It must stay
// drivable, because the filter test expects remove_unusable_paths to keep it.
f::TrackPath sample_path() {
  f::TrackPath p;
  p.path_name = "Yard to \"Halt\"";
  p.display_name = "Main Line \xF0\x9F\x9A\x82 Магистраль";
  p.start_name = "Demo Yard";
  p.end_name = "";
  p.points = {{-1, 2, 10.5, 20.25, -30.0, 2, 1}, {-1, 3, 60.12345, -0.0004, 1.0005, 1, 0}};
  // The last number of a node is an index into points, so with two points only 0 and 1 are valid.
  p.nodes = {{0, 1, f::kPathNoNext, 0}, {0x00200002u, f::kPathNoNext, f::kPathNoNext, 1}};
  return p;
}

}  // namespace

TEST(PathFile, FixtureFolder) {
  const auto vfs = mount_root(content_fixture_root());
  const auto paths = f::list_route_paths(*vfs, vpath("ROUTES/Demo"));
  ASSERT_EQ(paths.size(), 2u);  // c.pat.bak, .pat and the folder d.pat are passed over
  EXPECT_EQ(paths[0].name, "A1");
  EXPECT_EQ(paths[1].name, "b");
  const f::TrackPath& a1 = paths[0];
  EXPECT_EQ(a1.error, "");
  EXPECT_EQ(a1.path_name, "A1");
  EXPECT_EQ(a1.display_name, "Main Line");
  EXPECT_EQ(a1.start_name, "Demo Yard");
  EXPECT_EQ(a1.end_name, "Halt");
  ASSERT_EQ(a1.points.size(), 3u);
  EXPECT_EQ(a1.points[0].kind, 2u);
  EXPECT_EQ(a1.points[0].aux, 1u);
  EXPECT_EQ(a1.points[1].x, 60.5);  // "trackpdp(" without a blank is found
  EXPECT_EQ(a1.points[1].aux, 0u);
  EXPECT_EQ(a1.points[2].kind, 0u);
  ASSERT_EQ(a1.nodes.size(), 3u);  // TRPATHNODE in capitals is found
  EXPECT_EQ(a1.nodes[0].alt_next, 0xFFFFFFFFu);
  EXPECT_EQ(a1.nodes[1].flags, 10u);
  EXPECT_EQ(a1.nodes[1].alt_next, 0xFFFFFFFFu);  // -1
  EXPECT_EQ(a1.nodes[2].flags, 0x00020002u);
  EXPECT_EQ(a1.nodes[2].next, 0xFFFFFFFFu);

  f::TrackPath utf16 = f::parse_path(utf16_copy(content_fixture_root() / "ROUTES/Demo/PATHS/A1.pat"));
  // The name comes from the listing and is not part of the file's text, so it is copied over
  // before the two paths are compared as a whole.
  utf16.name = a1.name;
  EXPECT_EQ(utf16, a1);
  EXPECT_TRUE(f::list_route_paths(*vfs, vpath("ROUTES/Nowhere")).empty());
}

TEST(PathFile, ReadingErrors) {
  // Wraps the given points and nodes in an otherwise complete file. The node count of 9 matches
  // none of the cases, yet the first one reads without error: the reader goes by the blocks it
  // finds.
  const auto pat = [](std::string_view pdps, std::string_view nodes) {
    return f::parse_path("TrackPDPs ( " + std::string(pdps) + " ) TrackPath ( TrPathName ( x ) " +
                         "TrPathNodes ( 9 " + std::string(nodes) + " ) )");
  };
  const std::string two = "TrackPDP ( 0 0 1 2 3 1 0 ) TrackPDP ( 0 0 4 5 6 ) ";
  // Two points have the indices 0 and 1, so a node on 1 is the last that fits and a node on 2 is
  // refused.
  EXPECT_EQ(pat(two, "TrPathNode ( 0 1 -1 1 )").error, "");
  EXPECT_EQ(pat(two, "TrPathNode ( 0 1 -1 2 )").error, "TrPathNode refers to a missing TrackPDP");
  // A point with four numbers is skipped, so the node on the last point now misses it.
  const f::TrackPath short_point =
      pat("TrackPDP ( 0 0 1 2 3 ) TrackPDP ( 0 0 4 5 )", "TrPathNode ( 0 1 -1 1 )");
  EXPECT_EQ(short_point.error, "TrPathNode refers to a missing TrackPDP");
  // The error does not clear what was read. Callers must look at error before they follow a node
  // to its point, since the index may lie past the end.
  EXPECT_EQ(short_point.points.size(), 1u);
  EXPECT_EQ(short_point.nodes.size(), 1u);
  // A node with only two numbers is skipped. None is left, so the path fails, but its points and
  // name are kept.
  const f::TrackPath no_nodes = pat(two, "TrPathNode ( 0 1 )");
  EXPECT_EQ(no_nodes.error, "no TrPathNodes");
  EXPECT_EQ(no_nodes.points.size(), 2u);
  EXPECT_EQ(no_nodes.path_name, "x");
  // Without a TrackPath block the result has no points either, although both are well formed in
  // the text.
  const f::TrackPath no_track = f::parse_path("TrackPDPs ( " + two + " )");
  EXPECT_EQ(no_track.error, "no TrackPath block");
  EXPECT_TRUE(no_track.points.empty());
  EXPECT_EQ(f::parse_path("SIMISA@F\x10\x00\x00\x00@@@@x\x9c\x01\x02").error, "no TrackPath block");
  EXPECT_EQ(f::parse_path(std::string("\xFF\xFE\x41", 3)).error, "UTF-16LE file has an odd byte count.");
  // The end of "trpathname" is no "name" block.
  EXPECT_EQ(pat(two, "TrPathNode ( 0 1 -1 1 )").display_name, "");

  const auto root = scratch_root();
  write_file(root / "P/Z.pat", "TrackPath ( TrPathNodes ( 1 TrPathNode ( 0 -1 -1 0 ) ) )");
  write_file(root / "P/a.pat", "");
  write_file(root / "P/B.pat", "");
  write_file(root / "P/gone.pat", "");
  const auto vfs = mount_root(root);
  std::filesystem::remove(root / "P/gone.pat");  // listed by the index, but no longer readable
  // A file that cannot be read or parsed still gets an entry with its name and an error, so the
  // count stays at four.
  const auto paths = f::load_route_paths(*vfs, vpath("P"));
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0].name, "B");  // bytes compared: capitals first
  EXPECT_EQ(paths[1].name, "Z");
  EXPECT_EQ(paths[2].name, "a");
  EXPECT_EQ(paths[1].error, "TrPathNode refers to a missing TrackPDP");
  EXPECT_EQ(paths[2].error, "no TrackPath block");
  EXPECT_EQ(paths[3].name, "gone");
  EXPECT_EQ(paths[3].error, "cannot read");
  EXPECT_TRUE(paths[3].points.empty() && paths[3].path_name.empty());

  // None of them can be driven: the errors, and Z's nodes without a point.
  std::vector<f::TrackPath> usable = paths;
  // One good path joins the bad ones, to show that the filter keeps it and leaves it unchanged.
  usable.push_back(sample_path());
  f::remove_unusable_paths(usable);
  ASSERT_EQ(usable.size(), 1u);
  EXPECT_EQ(usable[0], sample_path());
}

TEST(PathFile, WrittenFileIsUtf16WithCrlfAndReadsBack) {
  const f::TrackPath path = sample_path();
  const std::string bytes = f::write_path(path);
  const auto file = scratch_root() / "written.pat";
  write_file(file, bytes);

  // The byte-order mark, then the S of SIMISA as one UTF-16LE unit.
  const std::string hex = command_output("xxd -p -l 4 '" + file.string() + "'");
  EXPECT_EQ(hex, "fffe5300\n");
  // tail starts at the third byte to drop the byte-order mark, which iconv would otherwise carry
  // into the text as a character when told the input is UTF-16LE.
  const std::string text = command_output("tail -c +3 '" + file.string() + "' | iconv -f UTF-16LE -t UTF-8");
  ASSERT_FALSE(text.empty());
  // The 34 characters are 16 up to the last @, 14 from JINX to the last underscore, and two line
  // ends of two characters each.
  EXPECT_EQ(text.substr(0, 34), "SIMISA@@@@@@@@@@JINX0P0t______\r\n\r\n");
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      // Checked first, because text[i - 1] would lie in front of the string for a line feed at
      // index 0.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(text[i - 1], '\r') << "line " << lines;
    }
  }
  EXPECT_EQ(lines, 18u);
  EXPECT_EQ(text.substr(text.size() - 7), "\t)\r\n)\r\n");
  // Coordinates are cut to three decimals: 60.12345 becomes 60.123, and -0.0004 becomes -0.000
  // with its sign kept.
  EXPECT_NE(text.find("\tTrackPDP ( -1 3 60.123 -0.000 1.000 1 0 )\r\n"), std::string::npos) << text;
  // The flags are written as eight hexadecimal digits. An absent link is written as decimal
  // 4294967295, not as -1, and the reader takes either form.
  EXPECT_NE(text.find("\t\tTrPathNode ( 00200002 4294967295 4294967295 1 )\r\n"), std::string::npos);
  // Double quotes inside a name become single ones, so the name stays one quoted word. Reading
  // does not turn them back, so this name does not survive a round trip.
  EXPECT_NE(text.find("\tTrPathName ( \"Yard to 'Halt'\" )\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tTrPathEnd ( \"\" )\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tTrPathNodes ( 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("Main Line \xF0\x9F\x9A\x82 Магистраль"), std::string::npos);  // surrogate pair

  const f::TrackPath back = f::parse_path(bytes);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.path_name, "Yard to 'Halt'");
  EXPECT_EQ(back.display_name, path.display_name);
  EXPECT_EQ(back.start_name, path.start_name);
  EXPECT_EQ(back.end_name, "");
  EXPECT_EQ(back.nodes, path.nodes);
  ASSERT_EQ(back.points.size(), 2u);
  // This point comes back exactly, because 10.5, 20.25 and -30 need no more than three decimals.
  EXPECT_EQ(back.points[0], path.points[0]);
  EXPECT_EQ(back.points[1].x, 60.123);
  // The text -0.000 compares equal to 0.0 whichever sign the zero has.
  EXPECT_EQ(back.points[1].y, 0.0);
  EXPECT_EQ(back.points[1].z, 1.0);  // 1.0005 rounds to even in binary: 1.000
  EXPECT_EQ(back.points[1].tile_z, 3);

  // A path with nothing in it is written and reads back as having no nodes.
  const std::string empty = f::write_path(f::TrackPath{});
  EXPECT_EQ(f::parse_path(empty).error, "no TrPathNodes");
}

TEST(PathFile, InvalidUtf8IsWrittenAsReplacementCharacters) {
  f::TrackPath path = sample_path();
  // A lone continuation byte, a cut sequence, an overlong slash, an encoded surrogate, a code
  // point above U+10FFFF and a byte that starts nothing.
  path.display_name = std::string(
      "a\x80"
      "b\xE2\x82"
      "c\xC0\xAF"
      "d\xED\xA0\x80"
      "e\xF4\x90\x80\x80"
      "f\xFF");
  const std::string bytes = f::write_path(path);
  // Every UTF-16 unit is a character or a well-formed surrogate pair.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // The low byte comes first, and i starts at 2 to pass over the byte-order mark.
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                     << 8;
    // A unit from D800 to DBFF opens a pair and must be followed by one from DC00 to DFFF.
    // Skipping that second half here means the other branch can treat any such unit it meets as an
    // error.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      ASSERT_LT(i + 3, bytes.size());
      const unsigned low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3])
                                                                          << 8;
      ASSERT_TRUE(low >= 0xDC00 && low <= 0xDFFF);
      i += 2;
    } else {
      ASSERT_FALSE(unit >= 0xDC00 && unit <= 0xDFFF);
    }
  }
  const std::string name = f::parse_path(bytes).display_name;
  const std::string fffd = "\xEF\xBF\xBD";
  // Each bad byte gives one U+FFFD, not each bad sequence: 1 after a, 2 after b, 2 after c, 3
  // after d, 4 after e and 1 after f, 13 in all.
  EXPECT_EQ(name, "a" + fffd + "b" + fffd + fffd + "c" + fffd + fffd + "d" + fffd + fffd + fffd + "e" + fffd +
                      fffd + fffd + fffd + "f" + fffd);
  // iconv accepts the file as UTF-16LE.
  const auto file = scratch_root() / "replaced.pat";
  write_file(file, bytes);
  EXPECT_EQ(run("tail -c +3 '" + file.string() + "' | iconv -f UTF-16LE -t UTF-8 > /dev/null"), 0);
}

TEST(PathFile, NumbersIgnoreTheProcessLocale) {
  DecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
  // Under such a locale printf would write 60,123 and strtod would stop at the point in 60.123.
  // Writer and reader must therefore both convert numbers without the process locale.
  const std::string bytes = f::write_path(sample_path());
  const f::TrackPath back = f::parse_path(bytes);
  ASSERT_EQ(back.points.size(), 2u);
  EXPECT_EQ(back.points[0].x, 10.5);
  EXPECT_EQ(back.points[1].x, 60.123);
}
