// The asset dumper on the demo installation and on broken copies of it.

#include "tarvelo/tools/asset_dump.h"

#include "tarvelo/demo/demo_root.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

// The demo tree is generated once, on first use, and shared by the tests of this process. Treat it
// as read-only: a test that needs damage takes broken_copy(). The check stands outside the
// static's initialiser, so it runs on each call and a failed generator shows up in each test that
// asks for the tree.
const demo::ScratchDemoRoot& scratch() {
  static const demo::ScratchDemoRoot s("asset-dump-tests");
  EXPECT_TRUE(s.ok()) << "the demo generator failed";
  return s;
}

const fs::path& demo_root() { return scratch().root(); }

// A copy of the demo root for the running test, to break as it likes.
fs::path broken_copy() {
  // The test's own name keeps its copy apart from those of other tests. This works only inside a
  // running test, because GoogleTest has no current test info outside one.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return scratch().copy(std::string(info->name()) + "-copy");
}

void write(const fs::path& file, const std::string& bytes) { tarvelo::test_support::write_file(file, bytes); }

struct Output {
  // No test expects -1, so a result whose code was never set cannot pass for a real one.
  int code = -1;
  std::string out;
};

// Runs the dumper inside the test process. The arguments start after the program name, so an empty
// list stands for a bare command.
Output dump(std::vector<std::string> args) {
  std::ostringstream out;
  Output r;
  r.code = run_asset_dump(args, out);
  r.out = out.str();
  return r;
}

// Takes the text from the printer itself, so the tests that compare against it survive a new
// wording and just UsageTextIsExact has to be edited.
std::string usage() {
  std::ostringstream out;
  print_asset_dump_usage(out);
  return out.str();
}

TEST(AssetDump, UsageTextIsExact) {
  EXPECT_EQ(usage(),
            "Usage: tarvelo_asset_dump --root <installation> --kind <shape|texture|library|train> --asset "
            "<relative-path> [--route <name>] [--trainset <name>]\n"
            "   or: tarvelo_asset_dump --root <installation> --sd <relative-sd-path> [--route <name>] "
            "[--trainset <name>]\n"
            "   or: tarvelo_asset_dump --root <installation> --route <name> --world <relative-world-path>\n"
            "   or: tarvelo_asset_dump --root <installation> --lights <route name | all>\n");
}

TEST(AssetDump, RejectedCommandLinesPrintTheUsage) {
  const std::string root = demo_root().string();
  // The cases are missing values, unknown words, no root, a kind without an asset and the reverse,
  // a world without a route, and two modes at once. The last shows that option names are
  // case-sensitive.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--root"},
      {"--root", root, "--kind"},
      {"--help", "x"},
      {"--root", root, "--help", "x"},
      {"--kind", "shape", "--asset", "DemoStation.s"},
      {"--root", root, "--kind", "Shape", "--asset", "DemoStation.s"},
      {"--root", root, "--asset", "DemoStation.s"},
      {"--root", root, "--kind", "shape"},
      {"--root", root, "--world", "WORLD/w+000000+000000.w"},
      {"--root", root, "--route", "Demo", "--world", "WORLD/w+000000+000000.w", "--sd", "DemoStation.sd"},
      {"--root", root, "--route", "Demo", "--world", "WORLD/w+000000+000000.w", "--kind", "shape"},
      {"--root", root, "--sd", "DemoStation.sd", "--asset", "DemoStation.s"},
      {"--ROOT", root, "--lights", "all"},
  };
  for (const auto& args : cases) {
    const Output r = dump(args);
    EXPECT_EQ(r.code, kAssetDumpUsage) << ::testing::PrintToString(args);
    // Comparing the whole output shows that nothing was printed before the usage text, so the
    // command line is judged before any lookup is reported.
    EXPECT_EQ(r.out, usage()) << ::testing::PrintToString(args);
  }
  // A kind in capitals is no kind, so beside --sd it is ignored; a repeated option keeps its last value.
  EXPECT_EQ(dump({"--root", root, "--kind", "Shape", "--sd", "DemoStation.sd", "--route", "Demo"}).code,
            kAssetDumpOk);
  EXPECT_EQ(dump({"--root", "/nowhere", "--root", root, "--kind", "shape", "--asset", "DemoStation.s",
                  "--route", "Demo"})
                .code,
            kAssetDumpOk);
}

TEST(AssetDump, LooksAssetsUpInTheirKindsFolders) {
  const std::string root = demo_root().string();
  Output r = dump({"--root", root, "--kind", "texture", "--asset", "DemoTrack.ace", "--route", "Demo"});
  EXPECT_EQ(r.code, kAssetDumpOk);
  // The route's folder is tried before GLOBAL. The exact match also shows that a texture asked for
  // by kind is resolved but not decoded, as no ace lines follow.
  EXPECT_EQ(r.out,
            "requested: DemoTrack.ace\n"
            "kind: texture\n"
            "asset requested: DemoTrack.ace\n"
            "tried: ROUTES/Demo/TEXTURES/DemoTrack.ace [missing]\n"
            "tried: GLOBAL/TEXTURES/DemoTrack.ace [found]\n"
            "asset resolved: GLOBAL/TEXTURES/DemoTrack.ace\n");
  // With no trainset named there is no folder to try for a train asset, so the report goes from
  // the request straight to not found, without a tried line.
  r = dump({"--root", root, "--kind", "train", "--asset", "DemoLoco.eng"});
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  EXPECT_EQ(r.out,
            "requested: DemoLoco.eng\nkind: train-asset\nasset requested: DemoLoco.eng\n"
            "asset resolved: <not found>\n");
  r = dump({"--root", root, "--kind", "library", "--asset", "DemoLoco.eng", "--trainset", "DemoLoco"});
  EXPECT_EQ(r.code, kAssetDumpOk);
  EXPECT_NE(r.out.find("kind: locomotive-library\n"), std::string::npos);
  EXPECT_NE(r.out.find("tried: TRAINS/TRAINSET/DemoLoco/DemoLoco.eng [found]\n"), std::string::npos);
  // The requested line turns backslashes into slashes but keeps the dots, while the tried line has
  // sub/.. cancelled out.
  r = dump({"--root", root, "--kind", "shape", "--asset", "sub\\..\\DemoSignal.s"});
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  EXPECT_NE(r.out.find("requested: sub/../DemoSignal.s\n"), std::string::npos);
  EXPECT_NE(r.out.find("tried: GLOBAL/SHAPES/DemoSignal.s [missing]\n"), std::string::npos);
  // A leading slash yields no candidates at all, not even a missing one, although a route is given
  // to search in.
  r = dump({"--root", root, "--kind", "shape", "--asset", "/DemoSignal.s", "--route", "Demo"});
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  EXPECT_EQ(r.out.find("tried:"), std::string::npos);
}

// A train's shape and its description are found in the trainset folder that --trainset names.
TEST(AssetDump, TrainsetShapesAndDescriptionsAreFound) {
  const std::string root = demo_root().string();
  Output r = dump({"--root", root, "--kind", "shape", "--asset", "DemoLoco.s", "--trainset", "DemoLoco"});
  EXPECT_EQ(r.code, kAssetDumpOk) << r.out;
  // Only the start is compared, because the shape's own tables follow the lookup lines.
  EXPECT_TRUE(
      r.out.starts_with("requested: DemoLoco.s\nkind: shape\nasset requested: DemoLoco.s\n"
                        "tried: TRAINS/TRAINSET/DemoLoco/DemoLoco.s [found]\n"
                        "asset resolved: TRAINS/TRAINSET/DemoLoco/DemoLoco.s\n"))
      << r.out;
  r = dump({"--root", root, "--sd", "DemoLoco.sd", "--trainset", "DemoLoco"});
  EXPECT_EQ(r.code, kAssetDumpOk) << r.out;
  // The trainset option leads to the description; the shape is then found because it lies beside
  // it.
  EXPECT_NE(r.out.find("sd resolved: TRAINS/TRAINSET/DemoLoco/DemoLoco.sd\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("shape resolved: TRAINS/TRAINSET/DemoLoco/DemoLoco.s\n"), std::string::npos) << r.out;
  // Without it the trainset is not searched.
  r = dump({"--root", root, "--kind", "shape", "--asset", "DemoLoco.s"});
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  EXPECT_EQ(r.out.find("TRAINSET"), std::string::npos) << r.out;
}

TEST(AssetDump, ShapeReportListsImagesLevelsAndMatrices) {
  // The path is taken from GLOBAL/SHAPES, so the two steps up reach the installation root and the
  // shape is found without --trainset.
  const Output r = dump({"--root", demo_root().string(), "--kind", "shape", "--asset",
                         "../../TRAINS/TRAINSET/DemoLoco/DemoLoco.s"});
  EXPECT_EQ(r.code, kAssetDumpOk);
  // MAIN's -1 is read from the hierarchy; a matrix without an entry there would print -2. CAB
  // hangs on matrix 0 and is moved but not rotated. The other two matrices are counted but not
  // compared.
  EXPECT_NE(r.out.find("asset resolved: TRAINS/TRAINSET/DemoLoco/DemoLoco.s\n"
                       "images: 1, textures: 1, primitive states: 4, draws: 8\n"
                       "  image DemoLoco.ace x1\n"
                       "distance levels: 300 m 2000 m\n"
                       "matrices: 4\n"
                       "  0 MAIN parent -1 at (0, 0, 0) rows (1 0 0 | 0 1 0 | 0 0 1)\n"
                       "  1 CAB parent 0 at (0, 3.2, 3.5) rows (1 0 0 | 0 1 0 | 0 0 1)\n"),
            std::string::npos)
      << r.out;
  // Ending on this line also shows that no parse error was printed after the tables.
  EXPECT_TRUE(r.out.ends_with("animations: 0\n"));
}

TEST(AssetDump, BrokenShapesEndWithThree) {
  const fs::path root = broken_copy();
  const fs::path shapes = root / "ROUTES" / "Demo" / "SHAPES";
  write(shapes / "DemoShed.s", "SIMISA@F\x10\x00\x00\x00@@@@not a zlib stream");
  Output r = dump({"--root", root.string(), "--kind", "shape", "--asset", "DemoShed.s", "--route", "Demo"});
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  // A read error comes from the unwrapping step, before any table line is printed.
  EXPECT_NE(r.out.find("shape read error: "), std::string::npos) << r.out;
  // A body the parser refuses is reported rather than shown as an empty shape.
  write(shapes / "DemoShed.s", std::string("SIMISA@@@@@@@@@@JINX0s1b______\r\n") + std::string(40, '\x07'));
  r = dump({"--root", root.string(), "--kind", "shape", "--asset", "DemoShed.s", "--route", "Demo"});
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  // The zero counts do appear here, since the tables are printed before the parser's error is
  // looked at. It is the error line and the exit code that tell this file from a shape that is
  // really empty.
  EXPECT_NE(r.out.find("images: 0, textures: 0, primitive states: 0, draws: 0\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("shape parse error: "), std::string::npos) << r.out;
}

TEST(AssetDump, ShapeDescriptionFollowsItsShapeAndTextures) {
  Output r = dump({"--root", demo_root().string(), "--sd", "DemoStation.sd", "--route", "Demo"});
  EXPECT_EQ(r.code, kAssetDumpOk);
  EXPECT_NE(r.out.find("sd resolved: ROUTES/Demo/SHAPES/DemoStation.sd\n"
                       "shape reference: DemoStation.s\n"
                       "shape requested: DemoStation.s\n"
                       "tried: ROUTES/Demo/SHAPES/DemoStation.s [found]\n"
                       "shape resolved: ROUTES/Demo/SHAPES/DemoStation.s\n"
                       "shape representation: compressed-binary\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("texture references: 1\ntexture reference: DemoStation.ace\n"), std::string::npos);
  EXPECT_NE(r.out.find("ace representation: compressed\n"), std::string::npos);
  EXPECT_NE(r.out.find("ace header: version=1 options=0 size=16x16 "), std::string::npos) << r.out;
  // 16 x 16 pixels of four bytes make 1024. As the last line of output it also shows that the
  // single texture ends the report.
  EXPECT_TRUE(r.out.ends_with("ace decoded RGBA8: 16x16 (1024 bytes)\n")) << r.out;
  // Without the route only GLOBAL/SHAPES is searched.
  r = dump({"--root", demo_root().string(), "--sd", "DemoStation.sd"});
  // The run stops at the first lookup, so the three lines below are the entire report.
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  EXPECT_EQ(r.out,
            "sd requested: DemoStation.sd\ntried: GLOBAL/SHAPES/DemoStation.sd [missing]\nsd resolved: <not "
            "found>\n");
}

TEST(AssetDump, BrokenShapeDescriptions) {
  const fs::path root = broken_copy();
  const fs::path shapes = root / "ROUTES" / "Demo" / "SHAPES";
  const fs::path textures = root / "ROUTES" / "Demo" / "TEXTURES";
  // Each call is a full new run on the broken copy, so it sees the files as the latest write left
  // them.
  auto sd = [&](const std::string& name) {
    return dump({"--root", root.string(), "--sd", name, "--route", "Demo"});
  };
  // The description is found but names no shape, which counts as unreadable. The next case does
  // name one, but the file does not exist, and that counts as not found.
  write(shapes / "DemoShed.sd", "comment ( nothing here )");
  Output r = sd("DemoShed.sd");
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  EXPECT_TRUE(r.out.ends_with("sd parse error: SD file does not contain a Shape(...) node.\n")) << r.out;

  write(shapes / "DemoShed.sd", "shape ( Missing.s )");
  r = sd("DemoShed.sd");
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  // The last candidate is the description's own folder, and the search ends there.
  EXPECT_TRUE(r.out.ends_with("tried: ROUTES/Demo/SHAPES/Missing.s [missing]\nshape resolved: <not found>\n"))
      << r.out;

  // An empty file is found and read, so the lookup succeeds. Its envelope is still described, as
  // invalid, and that kind decides the exit code.
  write(shapes / "DemoPlatform.s", "");
  r = sd("DemoPlatform.sd");
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  EXPECT_NE(r.out.find("shape representation: invalid\n"), std::string::npos) << r.out;

  // An uncompressed binary shape: its envelope is described, no texture references are listed.
  write(shapes / "DemoSignal.s", std::string("SIMISA@@@@@@@@@@JINX0s1b______\r\n") + std::string(64, '\0'));
  r = sd("DemoSignal.sd");
  EXPECT_EQ(r.code, kAssetDumpOk);
  EXPECT_NE(r.out.find("shape representation: binary\n"), std::string::npos) << r.out;
  // Image names are read just from a compressed body, so even the heading must be absent here.
  EXPECT_EQ(r.out.find("texture references"), std::string::npos);

  // A compressed body without an images table, and a texture that does not decode.
  const std::string body = "JINX0s1b______\r\n";
  // compressBound gives the worst-case size, and compress stores the real one in packed_size.
  // Without the resize below, the file would carry unused zero bytes after the zlib stream.
  std::string packed(compressBound(body.size()), '\0');
  uLongf packed_size = packed.size();
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                     reinterpret_cast<const Bytef*>(body.data()), body.size()),
            Z_OK);
  packed.resize(packed_size);
  // The body is 16 bytes long, and that size goes into one char followed by three zero bytes, a
  // little-endian 32-bit number. The explicit length 7 keeps those zeros, since a string built
  // from the bare literal would stop at the first. The single char holds the size just while the
  // body stays short.
  write(shapes / "DemoSpeedPost.s",
        std::string("SIMISA@F") + char(body.size()) + std::string("\0\0\0@@@@", 7) + packed);
  r = sd("DemoSpeedPost.sd");
  // The stream inflates well, so a missing images table costs the texture list but not the exit
  // code.
  EXPECT_EQ(r.code, kAssetDumpOk) << r.out;
  EXPECT_NE(r.out.find("texture references: unavailable; "), std::string::npos) << r.out;

  // The opening bytes are enough for the probe to call it uncompressed, while the rest fails in
  // the decoder. The shape itself is intact, so the run still succeeds.
  write(textures / "DemoStation.ace", "SIMISA@@@@@@@@@@ but nothing after it that decodes as a texture");
  r = sd("DemoStation.sd");
  EXPECT_EQ(r.code, kAssetDumpOk);
  EXPECT_NE(r.out.find("ace representation: uncompressed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ace decode: unavailable; "), std::string::npos) << r.out;
}

TEST(AssetDump, WorldTileReport) {
  Output r = dump({"--root", demo_root().string(), "--route", "Demo", "--world", "WORLD/w+000000+000000.w"});
  EXPECT_EQ(r.code, kAssetDumpOk);
  // The comparison covers the route lines, the tile line and the first object, which fixes their
  // order. Later objects are looked for one by one, so the demo tile can change elsewhere,
  // provided the count of 43 is kept up to date.
  EXPECT_TRUE(
      r.out.starts_with("route: Demo\nroute start: tile=0,0 local=0,-880\nworld tile: 0,0 objects: 43\n"
                        "TrackObj uid=1 shape=DemoTrack100m.s local=0,0,-900 rotation=0,0,0,1\n"))
      << r.out;
  EXPECT_NE(r.out.find("Signal uid=27 shape=DemoSignal.s local=0,1.3,-340 rotation=0,0,0,1\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\nLevelCr uid=32 shape=DemoCrossing.s local=0,1.5,700 rotation=0,0,0,1\n"),
            std::string::npos);

  // A rooted path does not join to the route folder, so it is treated as a command-line mistake.
  // The route lines precede the usage text because the route is loaded first.
  r = dump({"--root", demo_root().string(), "--route", "Demo", "--world", "/etc/passwd"});
  EXPECT_EQ(r.code, kAssetDumpUsage);
  EXPECT_EQ(r.out, "route: Demo\nroute start: tile=0,0 local=0,-880\n" + usage());

  // An unknown route is reported through its route file, so it ends as unreadable and not as not
  // found.
  r = dump({"--root", demo_root().string(), "--route", "Nowhere", "--world", "WORLD/w+000000+000000.w"});
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  EXPECT_TRUE(r.out.starts_with("route parse error: ")) << r.out;
}

// A tile with dynamic track and a platform as a route editor writes them: every object is
// counted and shown with its kind; a Dyntrack without sections is named as left out.
TEST(AssetDump, WorldTileWithDyntrackAndPlatform) {
  const fs::path root = broken_copy();
  // The file name supplies the tile 5,0 of the report. The first Dyntrack declares five sections,
  // of which three are real and two, with id 4294967295, are fillers that must not be printed.
  // Four objects are written and three survive, as the one with UiD 3 has no sections.
  write(root / "ROUTES" / "Demo" / "WORLD" / "w+000005+000000.w",
        "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\r\n"
        "\tStatic ( UiD ( 1 ) FileName ( DemoStation.s ) Position ( 5 0 5 ) QDirection ( 0 0 0 1 ) )\r\n"
        "\tDyntrack (\r\n\t\tUiD ( 2 )\r\n\t\tTrackSections ( 5\r\n"
        "\t\t\tTrackSection ( SectionCurve ( 0 ) 40000 120 0 )\r\n"
        "\t\t\tTrackSection ( SectionCurve ( 1 ) 40001 -0.25 400 )\r\n"
        "\t\t\tTrackSection ( SectionCurve ( 1 ) 40002 0.25 600 )\r\n"
        "\t\t\tTrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\r\n"
        "\t\t\tTrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\r\n\t\t)\r\n"
        "\t\tSectionIdx ( 30000 )\r\n\t\tElevation ( 0 )\r\n\t\tStaticFlags ( 00100000 )\r\n"
        "\t\tPosition ( 1 2 3 )\r\n\t\tQDirection ( 0 0.5 0 0.5 )\r\n\t)\r\n"
        "\tDyntrack ( UiD ( 3 ) TrackSections ( 5 ) SectionIdx ( 30001 ) Position ( 0 0 0 ) )\r\n"
        "\tPlatform ( UiD ( 4 ) PlatformData ( ffff0000 ) TrItemId ( 0 7 ) TrItemId ( 0 8 )"
        " Position ( 9 0 9 ) QDirection ( 0 0 0 1 ) )\r\n)\r\n");
  const Output r = dump({"--root", root.string(), "--route", "Demo", "--world", "WORLD/w+000005+000000.w"});
  EXPECT_EQ(r.code, kAssetDumpOk) << r.out;
  // The rotation 0,0.5,0,0.5 is printed as written, not scaled to length one. For the platform,
  // the second number of each TrItemId is listed, so ( 0 7 ) and ( 0 8 ) give items=7,8, and names
  // that the file does not give print as empty quotes.
  EXPECT_NE(r.out.find("world tile: 5,0 objects: 3\n"
                       "Static uid=1 shape=DemoStation.s local=5,0,5 rotation=0,0,0,1\n"
                       "Dyntrack uid=2 shape= local=1,2,3 rotation=0,0.5,0,0.5 track shape=30000 "
                       "sections=40000 straight 120 m;40001 curve -0.25 rad radius 400 m;"
                       "40002 curve 0.25 rad radius 600 m\n"
                       "Platform uid=4 shape= local=9,0,9 rotation=0,0,0,1 name=\"\" station=\"\" items=7,8\n"
                       "kinds: Static 1, Dyntrack 1, Platform 1\n"
                       "left out: Dyntrack UiD 3: no track sections; object left out\n"),
            std::string::npos)
      << r.out;
}

TEST(AssetDump, BrokenWorldAndRouteFiles) {
  const fs::path root = broken_copy();
  const fs::path route = root / "ROUTES" / "Demo";
  // This case has to run before Demo.trk is overwritten below, because a broken route file ends
  // the run before the tile is reached.
  write(route / "WORLD" / "notatile.w", "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile ( )");
  Output r = dump({"--root", root.string(), "--route", "Demo", "--world", "WORLD/notatile.w"});
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  EXPECT_NE(r.out.find("world parse error: "), std::string::npos) << r.out;
  write(route / "Demo.trk", "SIMISA@@@@@@@@@@JINX0r1t______\r\n\r\nTr_RouteFile ( Name ( \"No id\" ) )");
  // The absolute world path would bring up the usage text if it were reached. Getting just the
  // route error shows that the route file is checked first.
  r = dump({"--root", root.string(), "--route", "Demo", "--world", "/absolute.w"});
  EXPECT_EQ(r.code, kAssetDumpUnreadable);
  EXPECT_EQ(r.out, "route parse error: Route file contains no RouteID.\n");
}

TEST(AssetDump, LampSurveyOfTheDemoRoute) {
  // The extra --kind and --asset name a shape that is not looked up: --lights wins and the survey
  // is all that is printed.
  const Output r =
      dump({"--root", demo_root().string(), "--lights", "Demo", "--kind", "shape", "--asset", "x.s"});
  EXPECT_EQ(r.code, kAssetDumpOk);
  // The ranked shapes account for the sphere total: 5 x 1 + 1 x 1 = 6. Tile 0,0 holds 43 of the 45
  // objects, so the other tile adds two.
  EXPECT_EQ(
      r.out,
      "Demo: 2 world files, 45 objects, 7 with lamps; lamps: 0 cone, 6 sphere, 2 box; 6 burn only at night\n"
      "  sphere: DemoLamppost.s placed 5 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: DemoStation.s placed 1 times, 1 sphere lamp(s) each, reach about 6 m\n");
}

TEST(AssetDump, LampSurveyOfEveryRoute) {
  const fs::path root = broken_copy();
  const fs::path world = root / "ROUTES" / "Demo" / "WORLD";
  // A tile with a capital extension must still count and a .bak copy must not, so Demo keeps its 2
  // files and 45 objects at the end of this test.
  fs::rename(world / "w+000001+000000.w", world / "w+000001+000000.W");
  fs::copy_file(world / "w+000000+000000.w", world / "w+000000+000000.w.bak");
  // Bare has a route file but no WORLD folder, while Empty has the folder but no tile in it. The
  // first gets a message, the second a line of zeros.
  write(root / "ROUTES" / "Bare" / "Bare.trk",
        "SIMISA@@@@@@@@@@JINX0r1t______\r\n\r\nTr_RouteFile ( RouteID ( Bare ) )");
  fs::create_directories(root / "ROUTES" / "Empty" / "WORLD");
  write(root / "ROUTES" / "Empty" / "WORLD" / "readme.txt", "no tiles yet");
  const Output r = dump({"--root", root.string(), "--lights", "all"});
  // The run ends as not found even though Demo and Empty were surveyed and printed.
  EXPECT_EQ(r.code, kAssetDumpNotFound);
  EXPECT_NE(r.out.find("Bare: no WORLD folder\n"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("Empty: 0 world files, 0 objects, 0 with lamps; lamps: 0 cone, 0 sphere, 0 box; 0 burn only "
                 "at night\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Demo: 2 world files, 45 objects, 7 with lamps"), std::string::npos) << r.out;
}

// A route written here: ten sphere-lamp shapes placed 1 to 10 times, a shape with two cone lamps
// placed five times, a lamp flagged both cone and sphere, and lamps of measured reach.
TEST(AssetDump, LampSurveyCountsAndRanks) {
  // A root of its own makes the totals depend on nothing but the shapes and objects written below.
  // Clearing it first removes what an earlier run may have left.
  const fs::path root = scratch().folder() / "lamps";
  fs::remove_all(root);
  const fs::path route = root / "ROUTES" / "L";
  const fs::path shapes = route / "SHAPES";
  // The lamp sits 4 m above the point it is aimed at, which gives the reach of about 4 m in the
  // report when no attenuation is added.
  auto lamp = [](const std::string& flags, const std::string& extra = "") {
    return "LightSource ( Position ( 0 4 0 ) PointsTo ( 0 0 0 ) Flags ( " + flags + " ) " + extra + " ) ";
  };
  // The .s file is just a placeholder, as the survey takes its lamps from the description. The
  // count is written into the list header, so it must match the number of lamps in the string.
  auto shape = [&](const std::string& name, const std::string& lamps, int count) {
    write(shapes / (name + ".s"), "any bytes");
    write(shapes / (name + ".sd"),
          "shape ( " + name + ".s ESD_LightSources ( " + std::to_string(count) + " " + lamps + ") )");
  };
  std::string objects;
  // The counter is shared by all calls of place, so no two objects in the tile get the same UiD.
  int uid = 0;
  auto place = [&](const std::string& name, int times) {
    for (int i = 0; i < times; ++i) {
      objects +=
          "Static ( UiD ( " + std::to_string(++uid) + " ) FileName ( " + name + ".s ) Position ( 0 0 0 ) )\n";
    }
  };
  // Placing shape number i exactly i times gives each a different rank and 1 + 2 + ... + 10 = 55
  // objects in total.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "s" + std::to_string(i);
    shape(name, lamp("light_sphere night_auto"), 1);
    place(name, i);
  }
  // One of the two cones burns only at night, so five placements give 10 cones and 5 night lamps.
  shape("cones", lamp("light_cone") + lamp("light_cone night_only"), 2);
  place("cones", 5);
  // The first lamp carries both flags and goes into the totals as a cone, so this shape adds one
  // cone and one sphere.
  shape("both", lamp("light_cone light_sphere", "Attenuation ( 1 1 0 )") + lamp("light_sphere"), 2);
  place("both", 1);
  shape("boxes", lamp("flash"), 1);
  place("boxes", 2);
  // No files exist for this name. Its three objects count among the 66 but not among the 63 with
  // lamps, and they do not make the run fail.
  place("missing", 3);
  write(route / "WORLD" / "w+000000+000000.w",
        "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\n" + objects + ")\n");
  const Output r = dump({"--root", root.string(), "--lights", "L"});
  // The ranking stops after eight lines, so s2, s1 and both, which are placed least often, do not
  // appear. It goes by placements, not by name: s10 comes before s9.
  EXPECT_EQ(r.code, kAssetDumpOk);
  // 55 sphere placements, 5 x 2 cones, 1 cone + 1 sphere, 2 boxes; night: 55 + 5.
  EXPECT_EQ(
      r.out,
      "L: 1 world files, 66 objects, 63 with lamps; lamps: 11 cone, 56 sphere, 2 box; 60 burn only at night\n"
      "  sphere: s10.s placed 10 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s9.s placed 9 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s8.s placed 8 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s7.s placed 7 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s6.s placed 6 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s5.s placed 5 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s4.s placed 4 times, 1 sphere lamp(s) each, reach about 4 m\n"
      "  sphere: s3.s placed 3 times, 1 sphere lamp(s) each, reach about 4 m\n");
  // The shape whose cone lamp also names light_sphere: one sphere lamp, reach 4 x (1 + 1).
  write(route / "WORLD" / "w+000000+000000.w",
        "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile ( Static ( UiD ( 1 ) FileName ( both.s ) "
        "Position ( 0 0 0 ) ) )\n");
  // With a single object in the tile, this shape now makes the list. The plain sphere lamp alone
  // would reach 4 m, so the 8 m comes from the lamp with the attenuation, even though the totals
  // count that one as a cone.
  EXPECT_EQ(
      dump({"--root", root.string(), "--lights", "L"}).out,
      "L: 1 world files, 1 objects, 1 with lamps; lamps: 1 cone, 1 sphere, 0 box; 0 burn only at night\n"
      "  sphere: both.s placed 1 times, 1 sphere lamp(s) each, reach about 8 m\n");
}

// The real program: its exit codes and the usage text on standard output.
Output run_program(const std::string& args) {
  // The program path is quoted here for the shell, but args go in as they are, so callers must
  // quote their own paths. Standard error is discarded, which leaves just standard output in the
  // result.
  const auto result = tarvelo::test_support::output(
      std::string("'") + test_support::built(TARVELO_ASSET_DUMP_EXE) + "' " + args + " 2>/dev/null");
  Output r;
  r.code = result.code;
  r.out = result.out;
  return r;
}

TEST(AssetDump, ProgramExitCodes) {
  const std::string root = "'" + demo_root().string() + "'";
  const fs::path broken = broken_copy();
  write(broken / "ROUTES" / "Demo" / "SHAPES" / "DemoShed.s", "");
  // The codes are written as plain numbers and not as the kAssetDump constants, so changing a
  // constant makes this test fail. Scripts that call the program see these numbers.
  const struct {
    std::string args;
    int code;
  } cases[] = {
      {"", 64},
      {"--help", 64},
      {"--root " + root + " --kind shape --asset DemoShed.s --route Demo", 0},
      {"--root " + root + " --kind shape --asset Nothing.s --route Demo", 2},
      {"--root '" + broken.string() + "' --kind shape --asset DemoShed.s --route Demo", 3},
      {"--root " + root + " --lights Demo", 0},
  };
  for (const auto& c : cases) {
    const Output r = run_program(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    if (c.code == 64) {
      // As standard error was thrown away, a match shows that the usage text went to standard
      // output.
      EXPECT_EQ(r.out, usage());
    }
  }
}

}  // namespace
}  // namespace tarvelo::tools
