// Hot reload through the model library on lavapipe: a demo root copy watched by the content file
// system, its shed drawn every frame while its texture and shape are rewritten on disk, shared
// textures, creations in flight and texture variants.

#include "model_test_scene.h"

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <tarvelo/core/utf8.h>
#include <tarvelo/core/vfs.h>
#include <tarvelo/demo/demo_root.h>
#include <tarvelo/test_support/shell.h>
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

namespace tarvelo::renderer {
namespace {

using testing::Camera;
using testing::FrameTarget;
using testing::Rgba;

constexpr uint32_t size = 128;
constexpr WGPUColor clear{0.1, 0.2, 0.8, 0.0};
const char* const shed_path = "ROUTES/Demo/SHAPES/DemoShed.s";

core::VirtualPath vpath(const char* text) { return *core::VirtualPath::parse(text); }

// The sunlit +x face of the shed seen from the side, and a point above its roof.
const Camera camera{{25, 6, 0}, {0, 5, 0}};
const glm::vec3 face_point{4.0f, 2.5f, 0.0f};
const glm::vec3 above_roof{4.0f, 8.0f, 0.0f};

FrameLighting side_lighting() {
  FrameLighting l = testing::plain_lighting();
  l.sun_direction = glm::normalize(glm::vec3(-1.0f, -0.6f, 0.2f));
  return l;
}

class HotReload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::make_unique<demo::ScratchDemoRoot>("renderer_reload_tests");
    ASSERT_TRUE(root_->ok());
  }
  static void TearDownTestSuite() { root_.reset(); }

  void SetUp() override {
    ASSERT_NE(testing::test_gpu().device, nullptr) << testing::test_gpu().error;
    copy_ = root_->copy(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    library_.reset();
    renderer_.reset();
  }

  // Mounts the copy as it is now, with the watcher when asked.
  void mount(bool watching) {
    vfs_ = std::make_shared<core::Vfs>();
    vfs_->mount_folder(copy_, core::MountOptions{});
    vfs_->rebuild_index();
    if (watching) {
      std::string error;
      ASSERT_TRUE(vfs_->start_watching(core::WatchOptions{}, &error)) << error;
    }
    renderer_ = std::make_unique<ModelRenderer>(testing::test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
    renderer_->set_shading_path(0);
    ASSERT_TRUE(renderer_->is_ready());
    library_ = std::make_unique<ModelLibrary>(renderer_.get(), vfs_, std::vector<core::VirtualPath>{});
  }

  void rewrite(const std::string& arguments) {
    ASSERT_EQ(test_support::run("python3 '" + test_support::source_dir() +
                                "/renderer/tests/tools/rewrite_demo_shed.py' '" + copy_.string() + "' " +
                                arguments),
              0);
  }

  void add(const char* path) {
    library_->add_asset(load_streamed_model_asset(*vfs_, vpath(path), {}, nullptr, library_variant_));
  }

  // Frames until every queued model is cached.
  void load_all() {
    for (int i = 0; i < 2000 && library_->statistics().loading > 0; ++i) frame();
    ASSERT_EQ(library_->statistics().loading, 0u);
  }

  // One frame as the route scene runs it: the watcher's changes, the library, the picture.
  void frame() {
    if (vfs_->stats().watching) {
      std::vector<core::VirtualPath> changes = vfs_->take_changes();
      if (!changes.empty()) library_->request_reload(changes);
    }
    library_->update(1);
    draw();
  }

  void draw() {
    std::string error;
    ASSERT_TRUE(target_.render(
        *renderer_, camera, side_lighting(),
        [&](ModelRenderer& r) {
          if (const RenderModel* shed = library_->find(vpath(shed_path))) r.submit(*shed, glm::mat4(1.0f));
        },
        clear, error))
        << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Frames until the condition holds or the time is up.
  bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      frame();
      if (done()) return true;
    }
    return false;
  }

  Rgba at(const glm::vec3& world) const {
    const glm::vec2 p = camera.to_pixel(world, size, size);
    return target_.pixel(uint32_t(p.x), uint32_t(p.y));
  }

  // The texel under the sun of half strength.
  static bool lit(const Rgba& pixel, int r, int g, int b) {
    return std::abs(pixel.r - r / 2) <= 3 && std::abs(pixel.g - g / 2) <= 3 &&
           std::abs(pixel.b - b / 2) <= 3 && pixel.a == 255;
  }

  static std::unique_ptr<demo::ScratchDemoRoot> root_;
  std::filesystem::path copy_;
  std::shared_ptr<core::Vfs> vfs_;
  std::unique_ptr<ModelRenderer> renderer_;
  std::unique_ptr<ModelLibrary> library_;
  TextureVariant library_variant_;
  FrameTarget target_{testing::test_gpu(), size, size};
};

std::unique_ptr<demo::ScratchDemoRoot> HotReload::root_;

TEST_F(HotReload, RewrittenFilesShowWhileTheFramesGoOnAndBrokenOnesKeepThePicture) {
  mount(true);
  add(shed_path);
  load_all();
  const RenderModel* early = library_->find(vpath(shed_path));
  ASSERT_NE(early, nullptr);
  frame();
  EXPECT_FALSE(lit(at(face_point), 10, 200, 30)) << at(face_point);
  EXPECT_NE(at(above_roof).a, 255);

  ::testing::internal::CaptureStdout();
  rewrite("texture 10 200 30");
  const bool recoloured =
      frames_until([&] { return lit(at(face_point), 10, 200, 30); }, std::chrono::seconds(15));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(recoloured) << at(face_point);
  EXPECT_NE(out.find("hot reload: 1 model(s), 1 texture(s)\n"), std::string::npos) << out;

  ::testing::internal::CaptureStdout();
  rewrite("shape 10");
  const bool taller = frames_until([&] { return at(above_roof).a == 255; }, std::chrono::seconds(15));
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(taller);
  EXPECT_NE(out.find("hot reload: 1 model(s), 0 texture(s)\n"), std::string::npos) << out;
  // The pointer taken before sees the new model.
  EXPECT_EQ(library_->find(vpath(shed_path)), early);
  EXPECT_NEAR(early->bounds()[8], 10.0f, 0.01f);
  EXPECT_TRUE(lit(at(face_point), 10, 200, 30)) << at(face_point);

  ::testing::internal::CaptureStdout();
  rewrite("corrupt");
  const uint64_t before = library_->statistics().batches;
  const bool applied =
      frames_until([&] { return library_->statistics().batches > before; }, std::chrono::seconds(15));
  frame();
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(applied);
  EXPECT_TRUE(std::regex_search(
      out, std::regex("hot reload: ROUTES/Demo/TEXTURES/DemoShed\\.ace: [^\\n]+ \\(previous kept\\)\\n")))
      << out;
  EXPECT_EQ(library_->statistics().errors.size(), 1u);
  EXPECT_TRUE(lit(at(face_point), 10, 200, 30)) << at(face_point);
}

TEST_F(HotReload, BigTextureLoadsBesideTheFramesAndOnlyTheApplyingUpdateTakesLong) {
  mount(false);
  add(shed_path);
  load_all();
  rewrite("texture 200 30 10 2048");
  library_->request_reload({vpath("ROUTES/Demo/TEXTURES/DemoShed.ace")});

  ::testing::internal::CaptureStdout();
  uint64_t frames_while_reloading = 0;
  double longest_other_ms = 0.0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The thread's own CPU time: a decode on this thread shows, a busy machine's pre-emption not.
  const auto cpu_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  while (library_->statistics().batches == 0 && std::chrono::steady_clock::now() < end) {
    const double start = cpu_ms();
    library_->update(1);
    const double ms = cpu_ms() - start;
    if (library_->statistics().batches == 0) longest_other_ms = std::max(longest_other_ms, ms);
    if (library_->statistics().reloading) ++frames_while_reloading;
    draw();
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(library_->statistics().batches, 1u);
  EXPECT_GT(frames_while_reloading, 1u);
  EXPECT_LT(longest_other_ms, 20.0);
  EXPECT_NE(out.find("hot reload: 1 model(s), 1 texture(s)\n"), std::string::npos) << out;
  draw();
  EXPECT_TRUE(lit(at(face_point), 200, 30, 10)) << at(face_point);
}

// Frames until the library has applied that many batches in all.
#define PUMP_BATCHES(n) \
  ASSERT_TRUE(frames_until([&] { return library_->statistics().batches >= (n); }, std::chrono::seconds(15)))

TEST_F(HotReload, TextureOfThreeModelsReloadsThemInOneBatchAndUploadsItOnce) {
  rewrite("copy ShedA.s");
  rewrite("copy ShedB.s");
  mount(false);
  for (const char* p : {shed_path, "ROUTES/Demo/SHAPES/ShedA.s", "ROUTES/Demo/SHAPES/ShedB.s"}) add(p);
  library_->set_max_loads(4);
  load_all();
  ASSERT_EQ(library_->statistics().models, 3u);
  rewrite("texture 10 200 30");
  ::testing::internal::CaptureStdout();
  library_->request_reload({vpath("routes/demo/textures/demoshed.ace")});
  PUMP_BATCHES(1u);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "hot reload: 3 model(s), 1 texture(s)\n");
  const ModelLibrary::Statistics s = library_->statistics();
  EXPECT_EQ(s.batches, 1u);
  EXPECT_EQ(s.reloaded_models, 3u);
  EXPECT_EQ(s.reloaded_textures, 1u);
  EXPECT_FALSE(s.reloading);
  EXPECT_TRUE(lit(at(face_point), 10, 200, 30)) << at(face_point);
  // One texture serves all three again.
  EXPECT_EQ(library_->find(vpath(shed_path))->impl()->textures[0],
            library_->find(vpath("ROUTES/Demo/SHAPES/ShedB.s"))->impl()->textures[0]);

  // Files nobody watches start nothing; a released model is not brought back.
  library_->request_reload({vpath("ROUTES/Demo/TEXTURES/Nobody.ace")});
  frame();
  EXPECT_FALSE(library_->statistics().reloading);
  ::testing::internal::CaptureStdout();
  library_->request_reload({vpath("ROUTES/Demo/TEXTURES/DemoShed.ace")});
  frame();  // the batch starts with all three
  library_->replace_asset(vpath("ROUTES/Demo/SHAPES/ShedA.s"));
  PUMP_BATCHES(2u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hot reload: 2 model(s), 1 texture(s)\n");
  EXPECT_EQ(library_->find(vpath("ROUTES/Demo/SHAPES/ShedA.s")), nullptr);
}

TEST_F(HotReload, ChangesToModelsInFlightOrQueuedAreTakenByTheBatch) {
  rewrite("copy ShedA.s");
  mount(false);
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  auto open_gate = [&] {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  };
  // Opened however the test ends, so that the library's destructor does not wait for ever.
  const std::unique_ptr<void, std::function<void(void*)>> opener(this, [&](void*) { open_gate(); });
  std::atomic<int> shed_creations{0};  // only the first, the one in flight, is held
  library_->set_model_factory([&](const ModelRenderer& r, const StreamedModelAsset& a) {
    if (a.path.key == core::to_lower_utf8(shed_path) && shed_creations++ == 0) {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return open; });
    }
    return create_render_model(r, a);
  });
  library_->set_max_loads(1);
  add(shed_path);
  add("ROUTES/Demo/SHAPES/ShedA.s");
  frame();  // the shed is in flight, ShedA queued behind it
  ASSERT_EQ(library_->statistics().loading, 2u);

  rewrite("texture 10 200 30");
  ::testing::internal::CaptureStdout();
  library_->request_reload({vpath("ROUTES/Demo/TEXTURES/DemoShed.ace")});
  frame();  // the batch takes both
  EXPECT_TRUE(library_->statistics().reloading);
  EXPECT_EQ(library_->statistics().loading, 1u);  // only the creation in flight is left
  // Requests during the batch wait for the next one.
  library_->request_reload({vpath("ROUTES/Demo/SHAPES/ShedA.s")});
  PUMP_BATCHES(1u);
  EXPECT_EQ(library_->statistics().batches, 1u);
  open_gate();
  PUMP_BATCHES(2u);
  frames_until([&] { return library_->statistics().loading == 0; }, std::chrono::seconds(15));
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "hot reload: 2 model(s), 1 texture(s)\nhot reload: 1 model(s), 0 texture(s)\n");
  EXPECT_EQ(library_->statistics().models, 2u);
  EXPECT_EQ(library_->statistics().loading, 0u);
  // The stale arrival was retired: the batch's model with the new texture stays.
  EXPECT_TRUE(lit(at(face_point), 10, 200, 30)) << at(face_point);
}

TEST_F(HotReload, NightVariantRedrawsWithTheNightTexture) {
  rewrite("night 250 250 100");
  mount(false);
  add(shed_path);
  load_all();
  frame();
  EXPECT_FALSE(lit(at(face_point), 250, 250, 100)) << at(face_point);

  ::testing::internal::CaptureStdout();
  library_->set_texture_variant(TextureVariant{});  // the same bytes: nothing
  library_->set_texture_variant(TextureVariant{0, 3, 1, 0});
  library_->set_texture_variant(TextureVariant{1, 3, 1, 0});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "textures: day, season 3, weather 1: 0 model(s) to reload\n"
            "textures: night, season 3, weather 1: 1 model(s) to reload\n");
  ::testing::internal::CaptureStdout();
  PUMP_BATCHES(1u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hot reload: 1 model(s), 0 texture(s)\n");
  // A night texture is drawn self-lit: the texel itself.
  const Rgba night = at(face_point);
  EXPECT_TRUE(std::abs(night.r - 250) <= 3 && std::abs(night.g - 250) <= 3 && std::abs(night.b - 100) <= 3)
      << night;
}

}  // namespace
}  // namespace tarvelo::renderer
