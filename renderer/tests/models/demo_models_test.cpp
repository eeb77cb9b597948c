// The demo's shed and locomotive, loaded from a demo root written for this test program, drawn on
// lavapipe and held against the silhouette of the generator's boxes under our own camera. The
// pictures compared are written as PNG files into the build tree.

#include "model_test_scene.h"

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <tarvelo/ace_tool/png_codec.h>
#include <tarvelo/core/vfs.h>
#include <tarvelo/demo/demo_root.h>
#include "tarvelo/test_support/paths.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace tarvelo::renderer {
namespace {

using testing::Camera;
using testing::FrameTarget;
using testing::Rgba;
using testing::test_gpu;

// Width and height of each picture. compare and encode_png use it for every target, so the targets
// must be made with it too.
constexpr uint32_t size = 256;

// One box of the generator: its corners in its part's frame and the part's offset from the model.
struct Part {
  const char* name;
  glm::vec3 low, high, at;
};

// demo/make_demo_root.py: the shed is box(20.0, 8.0, 5.0); the locomotive's parts hang below MAIN.
const std::vector<Part> shed_parts{{"MAIN", {-4, 0, -10}, {4, 5, 10}, {0, 0, 0}}};
// The order matters: the cab is entry 1, and the test without it picks entries 0, 2 and 3. The
// offsets are added to the corners, so the cab starts at 3.2, the top of MAIN, and the wheels,
// 0.46 in radius and raised by 0.46, touch height 0.
const std::vector<Part> loco_parts{
    {"MAIN", {-1.4f, 1.0f, -6.0f}, {1.4f, 3.2f, 6.0f}, {0, 0, 0}},
    {"CAB", {-1.4f, 0.0f, -1.6f}, {1.4f, 0.8f, 1.6f}, {0, 3.2f, 3.5f}},
    {"WHEELS11", {-0.1f, -0.46f, -0.46f}, {0.1f, 0.46f, 0.46f}, {0, 0.46f, -4.0f}},
    {"WHEELS12", {-0.1f, -0.46f, -0.46f}, {0.1f, 0.46f, 0.46f}, {0, 0.46f, 4.0f}}};

using Polygon = std::vector<glm::vec2>;

// Positive when o, a, b turn from the x axis towards the y axis, zero when they lie on one line:
// (0,0), (1,0), (0,1) gives 1. convex_hull and inside both rely on this sign, so they must change
// together.
double cross(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
  return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

// Sorts the points by x, then y, and walks them forwards for one chain and backwards for the
// other. A point that makes no positive turn is popped, which also removes repeated points and
// points in the middle of an edge. The caller passes the eight corners of a box; the backward walk
// needs at least one point.
Polygon convex_hull(std::vector<glm::vec2> points) {
  std::sort(points.begin(), points.end(),
            [](auto& a, auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  Polygon hull(2 * points.size());
  size_t k = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The last sorted point already ends the first chain, so the walk starts at the one before it.
  // The limit t keeps the pops from eating into the first chain.
  for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  // The backward walk ends on the starting point again; that repeat is dropped, and users close
  // the outline with a modulo instead.
  hull.resize(k - 1);
  return hull;
}

float edge_distance(const Polygon& hull, const glm::vec2& p) {
  float nearest = 1e9f;
  for (size_t i = 0; i < hull.size(); ++i) {
    const glm::vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
    // Projects p onto the line through a and b and clamps to the ends, so beyond a corner the
    // distance is that to the corner. Dividing is possible because the hull has no repeated points
    // and thus no edge of length zero.
    const float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
    nearest = std::min(nearest, glm::distance(p, a + (b - a) * t));
  }
  return nearest;
}

// Holds only for a convex outline in the turning direction convex_hull gives. A point exactly on
// an edge has a cross of 0 and counts as inside.
bool inside(const Polygon& hull, const glm::vec2& p) {
  for (size_t i = 0; i < hull.size(); ++i)
    if (cross(hull[i], hull[(i + 1) % hull.size()], p) < 0) return false;
  return true;
}

// The picture of a convex box is the hull of its eight projected corners, so one hull per part is
// enough, and the model covers the union of them. This needs each corner to lie in front of the
// camera.
struct Silhouette {
  std::vector<Polygon> hulls;

  Silhouette(const std::vector<Part>& parts, const Camera& camera, const glm::mat4& placement) {
    for (const Part& part : parts) {
      std::vector<glm::vec2> corners;
      for (int c = 0; c < 8; ++c) {
        // The three bits of c choose low or high for x, y and z: c = 5 takes high x, low y, high
        // z.
        const glm::vec3 local(c & 1 ? part.high.x : part.low.x, c & 2 ? part.high.y : part.low.y,
                              c & 4 ? part.high.z : part.low.z);
        corners.push_back(camera.to_pixel(glm::vec3(placement * glm::vec4(local + part.at, 1)), size, size));
      }
      hulls.push_back(convex_hull(corners));
    }
  }

  // Pixels whose centre lies within 1.5 pixels of an outline are not judged.
  std::optional<bool> covers(uint32_t x, uint32_t y) const {
    const glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
    bool covered = false;
    for (const Polygon& hull : hulls) {
      // One near outline is enough to leave the pixel out, even where another part covers it. For
      // that reason the loop can't stop at the first hull that contains the point.
      if (edge_distance(hull, p) < 1.5f) return std::nullopt;
      covered = covered || inside(hull, p);
    }
    return covered;
  }
};

// With no pixel judged the share is 0 and not 1, so an empty comparison fails the tests' limit of
// 0.995.
struct Agreement {
  uint64_t judged = 0, agreeing = 0, covered = 0;
  double share() const { return judged ? double(agreeing) / double(judged) : 0.0; }
};

Agreement compare(const FrameTarget& target, const Silhouette& silhouette) {
  Agreement a;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const std::optional<bool> expected = silhouette.covers(x, y);
      if (!expected) continue;
      // The target is cleared to alpha 0 and the models draw opaque, so alpha 255 means drawn.
      // With four samples an edge pixel can resolve to a value in between; such pixels lie in the
      // band that covers() leaves out.
      const bool drawn = target.pixel(x, y).a == 255;
      ++a.judged;
      a.agreeing += drawn == *expected;
      a.covered += *expected;
    }
  return a;
}

void write_picture(const FrameTarget& target, const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(test_support::binary_dir()) / "renderer" / "model-pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / (name + ".png");
  const std::vector<uint8_t> png = tools::encode_png(size, size, target.pixels());
  // Binary mode matters: on a platform that translates line ends, text mode would change bytes of
  // the PNG.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::printf("picture: %s\n", path.c_str());
}

struct Setup {
  int backend;
  int path;
  uint32_t samples;
};

// The OpenGL fallback (llvmpipe) builds the model pipelines too; it draws the RTS path.
GpuDevice& gpu_for(int backend) {
  if (backend != backend_opengl) return test_gpu();
  // Created at the first OpenGL case and kept until the program ends, so runs without such a case
  // never create the device.
  static GpuDevice gl = create_gpu_device(backend_opengl);
  return gl;
}

// The demo root and the file system are static: made once for the suite and shared by all
// parameter sets. Each test makes its own renderer, model and target.
class DemoModels : public ::testing::TestWithParam<Setup> {
 protected:
  static void SetUpTestSuite() {
    root_ = std::make_unique<demo::ScratchDemoRoot>("renderer_model_tests");
    ASSERT_TRUE(root_->ok());
    vfs_ = std::make_unique<core::Vfs>();
    vfs_->mount_folder(root_->root(), core::MountOptions{});
    vfs_->rebuild_index();
  }
  static void TearDownTestSuite() {
    // The file system goes before the folder it is mounted on.
    vfs_.reset();
    root_.reset();
  }
  // make_renderer sets the sample count through a free function and not on the renderer, so it is
  // put back here for the tests that follow.
  void TearDown() override { set_frame_sample_count(1); }

  static StreamedModelAsset load(const char* path) {
    return load_streamed_model_asset(*vfs_, *core::VirtualPath::parse(path), {}, nullptr, TextureVariant{});
  }

  GpuDevice& gpu() const { return gpu_for(GetParam().backend); }
  int path() const { return GetParam().path; }
  uint32_t samples() const { return GetParam().samples; }
  // Each setting gets a file name of its own, so the cases don't overwrite each other's pictures:
  // the shed on OpenGL, path 0, four samples gives shed-opengl-path0-4x.
  std::string picture_name(const char* what) const {
    return std::string(what) + (GetParam().backend == backend_opengl ? "-opengl" : "") + "-path" +
           std::to_string(path()) + "-" + std::to_string(samples()) + "x";
  }

  // A renderer for the test's path and samples, the sun low from the +x side.
  std::unique_ptr<ModelRenderer> make_renderer() const {
    // Set before the renderer is constructed. The FrameTarget must get the same number, because
    // WebGPU requires a pipeline and its attachments to agree on the sample count.
    set_frame_sample_count(samples());
    auto renderer = std::make_unique<ModelRenderer>(gpu().device, WGPUTextureFormat_RGBA8Unorm);
    renderer->set_shading_path(path());
    return renderer;
  }

  static FrameLighting lighting() {
    FrameLighting l = testing::plain_lighting();
    // The vector points the way the light travels, so a negative x means light that comes from the
    // +x side.
    l.sun_direction = glm::normalize(glm::vec3(-1.0f, -0.6f, 0.2f));
    return l;
  }

  static std::unique_ptr<demo::ScratchDemoRoot> root_;
  static std::unique_ptr<core::Vfs> vfs_;
};

std::unique_ptr<demo::ScratchDemoRoot> DemoModels::root_;
std::unique_ptr<core::Vfs> DemoModels::vfs_;

// The alpha of 0 is what compare relies on to tell background from model.
constexpr WGPUColor clear{0.1, 0.2, 0.8, 0.0};

TEST_P(DemoModels, ShedCoversItsSilhouetteAndShowsItsTexelInTheSun) {
  GpuDevice& gpu = this->gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  const StreamedModelAsset asset = load("ROUTES/Demo/SHAPES/DemoShed.s");
  ASSERT_EQ(asset.error, "");
  std::unique_ptr<ModelRenderer> renderer = make_renderer();
  ASSERT_TRUE(renderer->is_ready());
  // The model has to exist before the texture checks below. They ask for its file in other letter
  // case and compare the handles, so a second copy of the same texture would fail.
  const RenderModel shed = create_render_model(*renderer, asset);
  ASSERT_FALSE(shed.empty());

  // Repaints and other overrides come from the same cache: the shed's own texture, and a file
  // that is not there gives none.
  EXPECT_EQ(renderer->shared_texture(*vfs_, *core::VirtualPath::parse("routes/demo/textures/DEMOSHED.ACE")),
            shed.impl()->textures[0]);
  EXPECT_EQ(renderer->shared_texture(*vfs_, *core::VirtualPath::parse("ROUTES/Demo/TEXTURES/none.ace")),
            nullptr);

  const Camera camera{{25, 12, -22}, {0, 2.5f, 0}};
  const glm::mat4 placement(1.0f);
  FrameTarget target(gpu, size, size, samples());
  std::string error;
  ASSERT_TRUE(target.render(
      *renderer, camera, lighting(), [&](ModelRenderer& r) { r.submit(shed, placement); }, clear, error))
      << error;
  write_picture(target, picture_name("shed"));

  const Agreement a = compare(target, Silhouette(shed_parts, camera, placement));
  // Guards against a camera that misses the shed: an empty picture would agree with an empty
  // silhouette. 5000 is about 8 % of the 65536 pixels.
  EXPECT_GT(a.covered, 5000u);
  EXPECT_GE(a.share(), 0.995) << a.agreeing << " of " << a.judged;

  // The checker cell (1, 1) of the sunlit +x face: u runs up the face, v back along z. In the
  // RTS path it is the texel (brown, 110 70 40) times the sun's diffuse 0.5.
  if (path() != 0) return;
  // 0.375 is 1.5 / 4, the middle of the second of four cells. That gives y = 1.875 and z = -10 +
  // 0.625 * 20 = 2.5 on the face at x = 4.
  const glm::vec3 cell_centre(4.0f, 0.375f * 5.0f, -10.0f + (1.0f - 0.375f) * 20.0f);
  const glm::vec2 at = camera.to_pixel(cell_centre, size, size);
  const uint32_t x = uint32_t(at.x), y = uint32_t(at.y);
  // Truncating to a whole pixel shifts the point, so the centre of that pixel is cast back onto
  // the face. A cell is 1.25 high and 5 long, so staying within 0.5 and 2.0 of its middle keeps
  // the sample inside the cell.
  const glm::vec3 seen = camera.on_plane(float(x) + 0.5f, float(y) + 0.5f, size, size, {4, 0, 0}, {1, 0, 0});
  ASSERT_LT(std::fabs(seen.y - cell_centre.y), 0.5f);
  ASSERT_LT(std::fabs(seen.z - cell_centre.z), 2.0f);
  const Rgba pixel = target.pixel(x, y);
  EXPECT_NEAR(pixel.r, 55, 2) << pixel;
  EXPECT_NEAR(pixel.g, 35, 2) << pixel;
  EXPECT_NEAR(pixel.b, 20, 2) << pixel;
  EXPECT_EQ(pixel.a, 255);
}

TEST_P(DemoModels, LocomotivePartsSitAtTheirNodesAndTheCabCanBeHidden) {
  GpuDevice& gpu = this->gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  const StreamedModelAsset asset = load("TRAINS/TRAINSET/DemoLoco/DemoLoco.s");
  ASSERT_EQ(asset.error, "");
  std::unique_ptr<ModelRenderer> renderer = make_renderer();
  const RenderModel loco = create_render_model(*renderer, asset);
  ASSERT_FALSE(loco.empty());
  // Both distances are far beyond the 19 or so units between this camera and the model.
  EXPECT_EQ(loco.distance_levels(), (std::vector<float>{300.0f, 2000.0f}));
  EXPECT_EQ(loco.impl()->level_lists.size(), 2u);

  const Camera camera{{14, 6, -12}, {0, 2, 0}};
  // Shifted off the origin so that a renderer that ignores the placement would miss the
  // silhouette, which uses the same matrix.
  const glm::mat4 placement = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0));
  FrameTarget target(gpu, size, size, samples());
  std::string error;
  ASSERT_TRUE(target.render(
      *renderer, camera, lighting(), [&](ModelRenderer& r) { r.submit(loco, placement); }, clear, error))
      << error;
  write_picture(target, picture_name("loco"));
  Agreement a = compare(target, Silhouette(loco_parts, camera, placement));
  EXPECT_GT(a.covered, 3000u);
  EXPECT_GE(a.share(), 0.995) << a.agreeing << " of " << a.judged;

  // Names node 1, the cab, with an identity matrix; the last flag hides it.
  const PartOverride hide_cab{1, glm::mat4(1.0f), -1.0f, false, true};
  ASSERT_TRUE(target.render(
      *renderer, camera, lighting(),
      [&](ModelRenderer& r) { r.submit_posed(loco, placement, std::span(&hide_cab, 1)); }, clear, error))
      << error;
  write_picture(target, picture_name("loco-without-cab"));
  const std::vector<Part> without_cab{loco_parts[0], loco_parts[2], loco_parts[3]};
  // Where only the cab stood, the silhouette now expects background, so a cab that is still drawn
  // lowers the share.
  a = compare(target, Silhouette(without_cab, camera, placement));
  EXPECT_GE(a.share(), 0.995) << a.agreeing << " of " << a.judged;

  // A node both hidden and shown is drawn: the show wins.
  PartOverride show_cab = hide_cab;
  show_cab.hidden = false;
  show_cab.shown = true;
  // Two overrides for one node in one call, the hiding one first. The picture must match all four
  // parts again.
  const PartOverride both[] = {hide_cab, show_cab};
  ASSERT_TRUE(target.render(
      *renderer, camera, lighting(), [&](ModelRenderer& r) { r.submit_posed(loco, placement, both); }, clear,
      error))
      << error;
  a = compare(target, Silhouette(loco_parts, camera, placement));
  EXPECT_GE(a.share(), 0.995) << a.agreeing << " of " << a.judged;
}

// Vulkan runs both shading paths, OpenGL only path 0, each with one and with four samples.
INSTANTIATE_TEST_SUITE_P(BackendsPathsAndSamples, DemoModels,
                         ::testing::Values(Setup{backend_vulkan, 0, 1}, Setup{backend_vulkan, 1, 1},
                                           Setup{backend_vulkan, 0, 4}, Setup{backend_vulkan, 1, 4},
                                           Setup{backend_opengl, 0, 1}, Setup{backend_opengl, 0, 4}),
                         [](const auto& test) {
                           // GoogleTest needs unique names of letters, digits and underscores, so
                           // the parts are joined as in opengl_path0_4samples.
                           return std::string(test.param.backend == backend_opengl ? "opengl" : "vulkan") +
                                  "_path" + std::to_string(test.param.path) + "_" +
                                  std::to_string(test.param.samples) + "samples";
                         });

}  // namespace
}  // namespace tarvelo::renderer
