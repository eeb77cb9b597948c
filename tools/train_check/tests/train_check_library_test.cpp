// The train checker's parts called as a library: the test track, the test run, the report helpers
// and the shape printer on hand-made shapes.
#include "tarvelo/core/installation.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/tools/shape_inspection.h"
#include "tarvelo/tools/test_track.h"
#include "tarvelo/tools/train_check.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("train-check-library-demo");
  return root;
}

class TrainCheckDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_root().ok());
    core::mount_installation(vfs_, demo_root().root(), core::read_vfs_config(demo_root().root()));
  }
  // ASSERT cannot be used in a function that returns a value, so a load error is noted with EXPECT
  // and the wagon is returned all the same.
  formats::WagonDefinition stock(const char* folder, const char* file, bool engine) const {
    formats::WagonDefinition wagon = formats::load_rolling_stock_file(vfs_, folder, file, engine);
    EXPECT_EQ(wagon.error, "") << folder << "/" << file;
    return wagon;
  }
  core::Vfs vfs_;
};

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Going on from at + 1 counts overlapping hits too: "aa" occurs twice in "aaa". An empty part is
  // found at each position and once at the end, so it gives the length plus 1.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TrainCheckTrack, TextsAndSections) {
  EXPECT_EQ(test_track_sections_text().size(), 116u);
  const std::string header =
      "SIMISA@@@@@@@@@@JINX0T0t______\nTrackDB ( Serial ( 1 ) TrackNodes ( 3\nTrackNode ( 1 TrVectorNode ( "
      "TrVectorSections ( ";
  ASSERT_EQ(header.size(), 117u);
  const std::string two = test_track_database_text(2);
  EXPECT_TRUE(two.starts_with(
      header + "2 1 0 0 0 0 1 1 00 0 0 0 0 0.000000 0 0 0 1 0 0 0 0 1 1 00 0 0 0 0 500.000000 0 0 0 ) ) "))
      << two;
  // The header, the count, two 25-byte records with their offsets and blanks, and the tail.
  EXPECT_EQ(two.size(), 117u + 2 + 2 * (25 + 8 + 7) + 2 + 257u);

  struct Case {
    double length;
    size_t sections;
  };
  // The length is rounded up to whole sections of 500: 1000.5 needs three, so the node is 1500
  // long, more than was asked for.
  for (const Case c : {Case{1, 1}, Case{500, 1}, Case{1000, 2}, Case{1000.5, 3}}) {
    const auto track = build_test_track(c.length);
    ASSERT_TRUE(track) << c.length;
    ASSERT_TRUE(track->node(1)) << c.length;
    EXPECT_EQ(track->node(1)->sections.size(), c.sections) << c.length;
    EXPECT_DOUBLE_EQ(track->node(1)->length, 500.0 * double(c.sections)) << c.length;
    EXPECT_TRUE(track->node(2) && track->node(3)) << c.length;
  }
  // NaN gives no number of sections, and turning it into an integer would be undefined, so no
  // track comes back.
  EXPECT_FALSE(build_test_track(std::nan("")));
}

TEST(TrainCheckTrack, OffsetsIgnoreTheLocale) {
  // The text behind the pointer from setlocale may be overwritten by the next call, so the name is
  // copied.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name :
       {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "ru_RU.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = true;
      break;
    }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // Writing and reading back both happen under the comma locale, where printf would write
  // 1000,000000. The locale is restored before the checks, because a failing ASSERT leaves the
  // test at once and the setting holds for the whole process. Three sections start at 0, 500 and
  // 1000, hence one 1000.000000.
  const std::string text = test_track_database_text(3);
  const auto track = build_test_track(1500);
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(occurrences(text, "1000.000000"), 1u) << text;
  EXPECT_EQ(occurrences(text, ","), 0u);
  ASSERT_TRUE(track);
  EXPECT_DOUBLE_EQ(track->node(1)->length, 1500.0);
}

TEST_F(TrainCheckDemo, TrainCheckRuns) {
  EXPECT_EQ(run_test_consist({}, {}).error, "no cars");
  EXPECT_FALSE(run_test_consist({}, {}).passed);

  const formats::WagonDefinition loco = stock("DemoLoco", "DemoLoco", true);
  const formats::WagonDefinition flat = stock("DemoFlat", "DemoFlat", false);
  // The cars are passed as pointers, so loco and flat have to outlive the call. The time limit is
  // 600 s, so a stopping time below it means the train came to rest.
  const TestRunResult train = run_test_consist({{&loco}, {&flat}, {&flat, 1}}, {});
  EXPECT_TRUE(train.passed) << train.error;
  EXPECT_EQ(train.error, "");
  EXPECT_GT(train.top_speed, 5);
  EXPECT_GT(train.stopping_time, 0);
  EXPECT_LT(train.stopping_time, 600);

  // Wagons alone are not driven: they stand, and stand still at once.
  const TestRunResult wagons = run_test_consist({{&flat}, {&flat}}, {});
  EXPECT_TRUE(wagons.passed) << wagons.error;
  EXPECT_EQ(wagons.top_speed, 0);
  EXPECT_EQ(wagons.stopping_time, 0);

  // An engine without brakes or resistance rolls on past the 600 s.
  formats::WagonDefinition rolling = loco;
  rolling.brakes = {};
  rolling.friction = {};
  const TestRunResult runaway = run_test_consist({{&rolling}}, {});
  EXPECT_FALSE(runaway.passed);
  EXPECT_EQ(runaway.error, "did not stop within 600 s");
  EXPECT_EQ(runaway.stopping_time, 600);
  EXPECT_GT(runaway.top_speed, 0);
}

TEST(TrainCheckReport, WordsAndTimes) {
  struct Time {
    double seconds;
    const char* text;
  };
  // A negative time stands for not reached. Others are rounded to whole seconds with halves going
  // up: 12.5 gives 13, where printf with %.0f would give 12.
  for (const Time t : {Time{-1, "not in 30 min"}, Time{0, "0 s"}, Time{12.44, "12 s"}, Time{12.5, "13 s"},
                       Time{1799.95, "1800 s"}})
    EXPECT_EQ(charge_time_text(t.seconds), t.text) << t.seconds;

  struct Rails {
    const char* word;
    uint8_t code;
  };
  for (const Rails r : {Rails{"dry", 1}, Rails{"wet", 2}, Rails{"snow", 3}, Rails{"ice", 4},
                        Rails{"leaves", 5}, Rails{"Dry", 0}, Rails{"ICE", 0}, Rails{"", 0}, Rails{"mud", 0}})
    EXPECT_EQ(rail_condition_code(r.word), r.code) << r.word;

  // Slides only above the adhesion.
  EXPECT_STREQ(slide_word(0.331f, 0.331f), "holds");
  // The value from nextafter is the very next float above 0.331, so the comparison has no
  // tolerance: equal holds, one step more slides.
  EXPECT_STREQ(slide_word(std::nextafter(0.331f, 1.0f), 0.331f), "slides");
  EXPECT_STREQ(slide_word(0, 0), "holds");
}

TEST(TrainCheckShape, NameListsAndPrintableText) {
  struct Match {
    const char* name;
    const char* list;
    bool selected;
  };
  // The list is split at commas without trimming, so "arm, wheel" holds " wheel" with a blank and
  // wheel is not found. Items must match whole, in any letter case. An empty list selects just the
  // empty name. The star is an ordinary item here.
  for (const Match m :
       {Match{"Arm", "arm,wheel", true}, Match{"WHEEL", "arm,Wheel", true},
        Match{"wheel", "arm, wheel", false}, Match{"arm", "ar", false}, Match{"ar", "arm", false},
        Match{"", "", true}, Match{"", "arm", false}, Match{"Cab", "*", false}})
    EXPECT_EQ(name_in_list(m.name, m.list), m.selected) << m.name << " in " << m.list;

  struct Text {
    std::string in, out;
  };
  // Valid UTF-8 passes; control bytes, 7F among them, are written as hex. A bad sequence gives one
  // U+FFFD, not one for each byte: ED A0 80, a surrogate, and the cut-off E2 82 each become EF BF
  // BD.
  for (const Text& t : {Text{"DemoLoco.ace", "DemoLoco.ace"}, Text{"a\x1b[2Jb\x7f", "a\\x1B[2Jb\\x7F"},
                        Text{"line\nnext", "line\\x0Anext"}, Text{"caf\xc3\xa9", "caf\xc3\xa9"},
                        Text{"x\xff", "x\xef\xbf\xbd"}, Text{"\xed\xa0\x80z", "\xef\xbf\xbdz"},
                        Text{"\xe2\x82", "\xef\xbf\xbd"}})
    EXPECT_EQ(printable_text(t.in), t.out) << t.in;
}

// Three nodes: Body moved 10 m along x; Arm under it, turned a quarter about z and raised 2 m;
// Loop its own parent. Indices, prim states, textures, shaders, vertex states and nodes that
// point nowhere are mixed in.
formats::ShapeModel hand_made_shape() {
  formats::ShapeModel s;
  // The first nine numbers say where the x, y and z axes go, the last three are the shift. Arm
  // sends x to y and y to -x, then adds 2 to y.
  const auto matrix = [](std::string name, std::array<float, 12> m) {
    formats::ShapeMatrix out;
    std::copy(m.begin(), m.end(), out.transform);
    out.name = std::move(name);
    return out;
  };
  s.matrices = {matrix("Body", {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}),
                matrix("Arm", {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 2, 0}),
                matrix("Loop", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0})};
  // Each entry is the parent's index, -1 for none. Loop names itself; its matrix adds 1 to x, so
  // the x of 5 expected for draw 4 is five passes over it.
  s.hierarchy = {-1, 0, 2};
  const auto vertex = [](float x, float y, float z, float u, float v, uint32_t alpha) {
    formats::ShapeVertex out;
    out.position = {x, y, z};
    out.uv = {u, v};
    out.colour1 = alpha << 24 | 0xFFFFFF;
    return out;
  };
  s.vertices = {vertex(1, 0, 0, 0.25f, 0.5f, 0x80), vertex(0, 1, 0, 0.75f, 1, 0xFF),
                vertex(0, 0, 3, 0, 0, 0x10)};
  s.indices = {0, 1, 2, 7};
  s.images = {"Body.ace"};
  s.textures = {{0}, {9}};
  s.shader_names = {"TexDiff"};
  formats::ShapeVtxState vs;
  vs.light_material = -5;
  s.vtx_states = {vs};
  const auto state = [](uint32_t first_texture, uint32_t count, uint32_t shader, int32_t vtx) {
    formats::ShapePrimState out;
    out.first_texture = first_texture;
    out.texture_count = count;
    out.shader = shader;
    out.vtx_state = vtx;
    return out;
  };
  // In state 0 each reference is good. State 1 has no texture, state 2 starts at texture 4 of two,
  // and state 3 reaches image 9; shader 7 and vertex states 3 and 5 do not exist.
  s.prim_states = {state(0, 1, 0, 0), state(0, 0, 7, 3), state(4, 1, 0, -1), state(1, 1, 7, 5)};
  s.prim_states[0].z_bias = 0.5f;
  s.prim_states[0].alpha_test_mode = 1;
  const auto draw = [](uint32_t first, uint32_t count, uint32_t prim_state, int32_t node, uint8_t level) {
    formats::ShapeDraw out;
    out.first_index = first;
    out.index_count = count;
    out.prim_state = prim_state;
    out.matrix = node;
    out.distance_level = level;
    return out;
  };
  // Draw 0 takes in index 7, past the three vertices, and must skip it. Draw 1 is on distance
  // level 1, draw 3 names node 5 of three, draw 4 prim state 9 of four, draw 5 is empty, and draw
  // 6 starts at index 100 of four.
  s.draws = {draw(0, 4, 0, 1, 0), draw(0, 3, 0, 1, 1), draw(0, 3, 1, 0, 0),  draw(0, 3, 0, 5, 0),
             draw(2, 1, 9, 2, 0), draw(0, 0, 2, 0, 0), draw(100, 3, 3, 0, 0)};
  formats::ShapeAnimation animation;
  animation.frame_count = 10;
  animation.frame_rate = 30;
  formats::ShapeAnimNode arm;
  arm.name = "Arm";
  arm.position_keys = {{0, 1, 2, 3}};
  arm.rotation_keys = {{5, {0, 0, 0.5f, 0.75f}}};
  formats::ShapeAnimNode wheel;
  wheel.name = "Wheel";
  wheel.rotation_keys = {{10, {1, 0, 0, 0}}};
  animation.nodes = {arm, wheel};
  s.animations = {animation};
  return s;
}

std::string details(const formats::ShapeModel& shape, const std::vector<std::string>& args) {
  std::ostringstream out;
  shape_details(shape, args, out);
  return out.str();
}

TEST(TrainCheckShape, DrawVerticesCarriedThroughTheNodes) {
  const formats::ShapeModel shape = hand_made_shape();
  // The node's own matrix comes first, its parent's after. For the first vertex, (1, 0, 0) is
  // turned by Arm to (0, 1, 0), raised to (0, 3, 0), then moved by Body to (10, 3, 0).
  const std::string draw0 =
      "v 10.00000 3.00000 0.00000 uv 0.25000 0.50000\n"
      "v 9.00000 2.00000 0.00000 uv 0.75000 1.00000\n"
      "v 10.00000 2.00000 3.00000 uv 0.00000 0.00000\n";
  EXPECT_EQ(details(shape, {"--draw-vertices", "0"}), draw0);
  EXPECT_EQ(details(shape, {"--draw-vertices", "x"}), draw0);  // no number reads as 0
  // A parent chain that loops ends after one matrix more than there are nodes.
  EXPECT_EQ(details(shape, {"--draw-vertices", "4"}), "v 5.00000 0.00000 3.00000 uv 0.00000 0.00000\n");
  for (const char* none : {"-1", "7", "100"})
    EXPECT_EQ(details(shape, {"--draw-vertices", none}), "") << none;
  EXPECT_EQ(details(shape, {"--draw-vertices", "6"}), "");  // its indices lie past the list
  EXPECT_EQ(details(shape, {"--draw-vertices"}), "");
}

TEST(TrainCheckShape, AnimationNodes) {
  const formats::ShapeModel shape = hand_made_shape();
  const std::string arm =
      "animation 0 (10 frames, 30 a second) node Arm:\n"
      "  frame 0 position 1.00000 2.00000 3.00000\n"
      "  frame 5 rotation 0.00000 0.00000 0.50000 0.75000\n";
  const std::string wheel =
      "animation 0 (10 frames, 30 a second) node Wheel:\n"
      "  frame 10 rotation 1.00000 0.00000 0.00000 0.00000\n";
  EXPECT_EQ(details(shape, {"--anim-nodes", "WHEEL,arm"}), arm + wheel);
  EXPECT_EQ(details(shape, {"--anim-nodes", "arm, wheel"}), arm);
  EXPECT_EQ(details(shape, {"--anim-nodes"}), "");
  EXPECT_EQ(details(shape, {"--Anim-Nodes", "arm"}), "");
}

TEST(TrainCheckShape, NodeBoundsAndImageNodes) {
  const formats::ShapeModel shape = hand_made_shape();
  const std::string arm =
      "draw 0 Arm image 0 shader 0 (TexDiff) material -5 z_bias 0.500 zbuf 1 alpha_test 1: x 9.000..10.000 y "
      "2.000..3.000 z 0.0000..3.0000 uv 0.000..0.750 / 0.000..1.000 vertex alpha 16..255\n";
  const std::string body =
      "draw 2 Body image -1 shader 7 (?) material 0 z_bias 0.000 zbuf 1 alpha_test 0: x 10.000..11.000 y "
      "0.000..1.000 z 0.0000..3.0000 uv 0.000..0.750 / 0.000..1.000 vertex alpha 16..255\n";
  const std::string loop =
      "draw 4 Loop image -1 shader 0 (?) material 0 z_bias 0.000 zbuf 0 alpha_test 0: x 5.000..5.000 y "
      "0.000..0.000 z 3.0000..3.0000 uv 0.000..0.000 / 0.000..0.000 vertex alpha 16..16\n";
  // The bounds start inside out, at 1e9 and -1e9 and for alpha at 255 and 0, so that the first
  // vertex replaces them. A draw that reaches no vertex prints them as they are.
  const std::string unset =
      "x 1000000000.000..-1000000000.000 y 1000000000.000..-1000000000.000 z "
      "1000000000.0000..-1000000000.0000 "
      "uv 1000000000.000..-1000000000.000 / 1000000000.000..-1000000000.000 vertex alpha 255..0\n";
  const std::string empty_body =
      "draw 5 Body image -1 shader 0 (TexDiff) material 0 z_bias 0.000 zbuf 1 alpha_test 0: " + unset;
  const std::string far_body =
      "draw 6 Body image 9 shader 7 (?) material 0 z_bias 0.000 zbuf 1 alpha_test 0: " + unset;
  // For this option the star takes all nodes. Draws 1 and 3 are missing even so: the one is not on
  // level 0, the other has no valid node.
  EXPECT_EQ(details(shape, {"--node-bounds", "*"}), arm + body + loop + empty_body + far_body);
  EXPECT_EQ(details(shape, {"--node-bounds", "ARM"}), arm);
  EXPECT_EQ(details(shape, {"--node-bounds", "loop,arm"}), arm + loop);
  EXPECT_EQ(details(shape, {"--node-bounds"}), "");  // an empty filter: nodes without a name

  // Arm is listed once for image 0, though draws 0 and 1 both use it. Draw 3 has no valid node and
  // gives the question mark. Draws 2, 4 and 5 have no image and appear nowhere.
  const std::string images =
      "image 0 nodes: ? (0:TexDiff) Arm (0:TexDiff)\n"
      "image 9 nodes: Body (0:?)\n";
  EXPECT_EQ(details(shape, {"--image-nodes"}), images);

  // Fixed order whatever the order of the options; the first of a repeated option counts.
  const std::string all =
      "v 10.00000 3.00000 0.00000 uv 0.25000 0.50000\n"
      "v 9.00000 2.00000 0.00000 uv 0.75000 1.00000\n"
      "v 10.00000 2.00000 3.00000 uv 0.00000 0.00000\n"
      "animation 0 (10 frames, 30 a second) node Wheel:\n"
      "  frame 10 rotation 1.00000 0.00000 0.00000 0.00000\n" +
      arm + images;
  // Were the second --node-bounds taken, the lines of Body and Loop would be there too.
  EXPECT_EQ(details(shape, {"--image-nodes", "--node-bounds", "arm", "--anim-nodes", "wheel",
                            "--draw-vertices", "0", "--node-bounds", "*"}),
            all);
}

TEST(TrainCheckShape, EmptyModel) {
  EXPECT_EQ(details({}, {"--draw-vertices", "0", "--anim-nodes", "a", "--node-bounds", "*", "--image-nodes"}),
            "");
}

}  // namespace
}  // namespace tarvelo::tools
