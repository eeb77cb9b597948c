// The cab's screens handed to a fake renderer: images once per key, failures once, vertex ranges.

#include <gtest/gtest.h>

#include <map>

#include "tarvelo/viewer/scenes/scene/cab_screen_feed.h"

namespace {

using namespace tarvelo;
using viewer::CabScreen;
using viewer::CabScreenFeed;

// A fake sink and a counting loader let the tests watch what the screen feed passes on without a
// graphics device. A frame is played as an offscreen recording followed by the draw after the
// models, and the tests then compare calls, vertex ranges and image flags. The fake keeps just the
// last lists it was given but adds up its calls, so counts span frames while ranges describe the
// latest one. Supersampling is a global switch, which a guard object sets for the length of a
// test.
struct FakeScreens final : viewer::CabScreenSink {
  std::vector<bool> images;  // premultiplied flag per image
  std::vector<renderer::ScreenVertex> vertices;
  std::vector<renderer::ScreenDraw> draws;
  std::vector<renderer::ScreenSurface> surfaces;
  int records = 0, drawn = 0, sets = 0;
  std::uint32_t set_image(const formats::AceImage&, bool premultiply) override {
    images.push_back(premultiply);
    // The handle is the count after the push, so the first image gets 1 and 0 is not handed out.
    return std::uint32_t(images.size());
  }
  void set_screens(std::vector<renderer::ScreenVertex> v, std::vector<renderer::ScreenDraw> d,
                   std::vector<renderer::ScreenSurface> s) override {
    vertices = std::move(v);
    draws = std::move(d);
    surfaces = std::move(s);
    ++sets;
  }
  void record(WGPUCommandEncoder) override { ++records; }
  void draw(WGPURenderPassEncoder, const glm::mat4&, const glm::vec3&) override { ++drawn; }
};

// The path must parse, since the result is dereferenced unchecked. Vertices carry their index
// within the screen as uv.x, which shows where a screen starts in the joined list.
CabScreen screen(const char* path, int vertices, bool blended, std::uint32_t area = 0) {
  CabScreen s;
  s.texture = *core::VirtualPath::parse(path);
  s.blended = blended;
  s.vertices.resize(size_t(vertices));
  for (int i = 0; i < vertices; ++i) s.vertices[size_t(i)].uv = glm::vec2(float(i), 0);
  s.area = area;
  return s;
}

// Paths containing "missing" fail and all others give an empty image. The loader captures this
// object's address, so a Feed must stay where it was built.
struct Feed {
  std::map<std::string, int> loads;
  CabScreenFeed feed{[this](const core::VirtualPath& path) {
    ++loads[path.text];
    formats::AceDecodeResult result;
    if (path.text.find("missing") != std::string::npos)
      result.error = "no such file";
    else
      result.image.emplace();
    return result;
  }};
};

struct Supersampling {
  explicit Supersampling(bool on) { renderer::set_screen_supersampling(on); }
  // Goes back to on, not to the value found before, so tests without a guard run with
  // supersampling.
  ~Supersampling() { renderer::set_screen_supersampling(true); }
};

TEST(CabScreenFeed, AMissingTexturePrintsOnceAndLaterScreensKeepTheirRanges) {
  Supersampling on(true);
  Feed f;
  FakeScreens fake;
  // The second screen has no texture and the fourth no vertices, so two draws are expected from
  // four screens.
  const std::vector<CabScreen> screens = {
      screen("CABVIEW/a.ace", 6, false, 0), screen("CABVIEW/missing.ace", 6, true, 1),
      screen("CABVIEW/b.ace", 3, true, 2), screen("CABVIEW/a.ace", 0, false)};
  // Three corners of the area: the first edge is 3 long and the second 4, which gives the surface
  // size checked below.
  const std::vector<viewer::CabScreenArea> areas = {{glm::vec3(0), glm::vec3(3, 0, 0), glm::vec3(3, -4, 0)}};
  testing::internal::CaptureStdout();
  f.feed.record_offscreen(fake, nullptr, screens, areas);
  f.feed.draw_after_models(&fake, nullptr, glm::mat4(1), glm::vec3(0), screens, areas);
  // A second frame asks for the missing texture again; neither its message nor its load may
  // repeat.
  f.feed.record_offscreen(fake, nullptr, screens, areas);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cab screen texture CABVIEW/missing.ace: no such file\n");
  EXPECT_EQ(fake.sets, 2);  // once a frame: the draw found the frame prepared
  EXPECT_EQ(fake.records, 2);
  EXPECT_EQ(fake.drawn, 1);
  ASSERT_EQ(fake.draws.size(), 2u);
  EXPECT_EQ(fake.draws[0].first_vertex, 0u);
  EXPECT_EQ(fake.draws[0].vertex_count, 6u);
  EXPECT_EQ(fake.draws[1].first_vertex, 6u);
  EXPECT_EQ(fake.draws[1].vertex_count, 3u);
  // The screen's area number is passed through as the surface.
  EXPECT_EQ(fake.draws[1].surface, 2u);
  EXPECT_EQ(fake.draws[1].blend, 1u);
  // Vertex 6 starts again at 0, so b.ace follows a.ace directly and the failed screen's six
  // vertices were left out.
  EXPECT_EQ(fake.vertices[6].uv.x, 0.0f);
  EXPECT_EQ(fake.vertices.size(), 9u);
  ASSERT_EQ(fake.surfaces.size(), 1u);
  EXPECT_EQ(fake.surfaces[0].size, glm::vec2(3, 4));
  // a.ace opaque, b.ace premultiplied; every key loaded once.
  EXPECT_EQ(fake.images, (std::vector<bool>{false, true}));
  EXPECT_EQ(f.loads, (std::map<std::string, int>{
                         {"CABVIEW/a.ace", 1}, {"CABVIEW/b.ace", 1}, {"CABVIEW/missing.ace", 1}}));
}

TEST(CabScreenFeed, WithoutSupersamplingNothingIsPremultipliedOrRecorded) {
  Supersampling off(false);
  Feed f;
  FakeScreens fake;
  // The first screen is blended, so its image would be premultiplied if supersampling were on.
  const std::vector<CabScreen> screens = {screen("CABVIEW/a.ace", 6, true),
                                          screen("CABVIEW/b.ace", 6, false)};
  f.feed.record_offscreen(fake, nullptr, screens, {});
  f.feed.draw_after_models(&fake, nullptr, glm::mat4(1), glm::vec3(0), screens, {});
  // No offscreen pass is recorded, yet the screens are still drawn in the main pass.
  EXPECT_EQ(fake.records, 0);
  EXPECT_EQ(fake.drawn, 1);
  EXPECT_EQ(fake.images, (std::vector<bool>{false, false}));
}

TEST(CabScreenFeed, ACabWithoutScreensCallsNothingAndStillClearsTheFlag) {
  Feed f;
  FakeScreens fake;
  f.feed.record_offscreen(fake, nullptr, {}, {});
  EXPECT_FALSE(f.feed.prepared());
  // Prepared with a screen but drawn with none: the flag must still drop, or the next frame would
  // take the old lists for its own.
  f.feed.prepare(fake, {screen("CABVIEW/a.ace", 3, false)}, {});
  EXPECT_TRUE(f.feed.prepared());
  f.feed.draw_after_models(&fake, nullptr, glm::mat4(1), glm::vec3(0), {}, {});
  EXPECT_FALSE(f.feed.prepared());
  EXPECT_EQ(fake.drawn, 0);
  EXPECT_EQ(fake.sets, 1);
}

}  // namespace
