// The model library's cache and creation with a model factory of the test's own, so that
// creations can be held in flight, counted or made to throw; no GPU.

#include "../content_folder.h"

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

namespace tarvelo::renderer {
namespace {

using testing::vpath;

// Holds every creation until opened.
class Gate {
 public:
  // The predicate lets a caller straight through an open gate and sends a spurious wake-up back to
  // sleep.
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  // Stops only later arrivals; a creation that already passed runs on. No notification is needed,
  // as closing cannot end anybody's wait.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  // Open from the start, so only tests that want creations held have to touch it.
  bool open_ = true;
};

StreamedModelAsset asset(const char* path) {
  StreamedModelAsset a;
  a.path = vpath(path);
  return a;
}

// A model that only knows its path and watched files, made through the gate.
struct Counting {
  Gate gate;
  // Raised before the gate, while made is raised after it: entered 2 with made 0 means two
  // creations are held. A creation that throws counts in entered alone.
  std::atomic<int> entered{0};
  std::atomic<int> made{0};

  // The returned function keeps a pointer to this object, which therefore has to outlive the
  // library using it.
  ModelLibrary::ModelFactory factory() {
    return [this](const ModelRenderer&, const StreamedModelAsset& a) {
      ++entered;
      gate.wait();
      // Thrown behind the gate, so a failing creation can be held in flight like any other.
      if (a.path.key.find("throws") != std::string::npos) throw std::runtime_error("out of memory");
      auto impl = std::make_shared<RenderModel::Impl>();
      impl->path = a.path;
      impl->watched_files = a.watched_files();
      // These three are what the texture variant test depends on: they tell the library which
      // folders the model was made with.
      impl->variant_flags = a.alternative_texture;
      impl->variant_option = a.has_fullbright;
      impl->texture_folders = a.night_folders;
      ++made;
      return RenderModel(impl);
    };
  }
};

// Updates until nothing is loading any more, or ten seconds have passed (this runs under
// ThreadSanitizer too).
void settle(ModelLibrary& library) {
  // Loading covers queued and in-flight assets alike, so updates must go on until both are gone.
  // Running out of time is not reported here; the caller's next expectation fails instead.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (library.statistics().loading > 0 && std::chrono::steady_clock::now() < end) {
    library.update(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

template <typename Done>
bool eventually(Done done) {
  // Polls without calling update, so a finished creation stays unharvested while a test waits for
  // it. The condition is evaluated once more at the end, which gives the answer even after the
  // deadline.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

class ModelLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { library_.set_model_factory(counting_.factory()); }
  void TearDown() override {
    // This switch is global and some tests turn it off, so it is restored even after a failed one.
    async_model_creation = true;
    counting_.gate.open();  // a failed test must not leave the destructor waiting
  }

  // Members are destroyed in reverse order: the library goes first, while the renderer and the
  // factory's counters it refers to still exist.
  ModelRenderer renderer_;  // without an implementation: retiring just lets go
  Counting counting_;
  ModelLibrary library_{&renderer_, std::make_shared<core::Vfs>(), {}};
};

TEST_F(ModelLibraryTest, ModelAppearsOnlyAtAnUpdateAfterTheLaunchingOne) {
  library_.add_asset(asset("ROUTES/R/SHAPES/Shed.s"));
  EXPECT_EQ(library_.statistics().loading, 1u);
  library_.update(1);
  ASSERT_TRUE(eventually([&] { return counting_.made == 1; }));
  // The creation is finished, yet without another update the model must not be visible; lookups
  // between two updates thus give the same answer.
  EXPECT_EQ(library_.find(vpath("routes/r/shapes/shed.s")), nullptr);
  EXPECT_EQ(library_.statistics().loading, 1u);  // in flight, not yet harvested
  library_.update(1);
  const RenderModel* found = library_.find(vpath("ROUTES/R/SHAPES/SHED.S"));
  ASSERT_NE(found, nullptr);
  // Lookup ignores letter case, but the name keeps the spelling it was added with.
  EXPECT_EQ(found->name().text, "ROUTES/R/SHAPES/Shed.s");
  const ModelLibrary::Statistics s = library_.statistics();
  EXPECT_EQ(s.models, 1u);
  EXPECT_EQ(s.loading, 0u);
}

TEST_F(ModelLibraryTest, OnePathTwiceOrInTwoLetterCasesGivesOneModel) {
  library_.add_asset(asset("SHAPES/Box.s"));
  library_.add_asset(asset("shapes/BOX.S"));
  library_.add_asset(asset("SHAPES/Box.s"));
  settle(library_);
  // Counting entries rather than models shows that the duplicates were dropped before any creation
  // began, not made and thrown away.
  EXPECT_EQ(counting_.entered, 1);
  EXPECT_EQ(library_.statistics().models, 1u);
  EXPECT_NE(library_.find(vpath("Shapes/box.s")), nullptr);
}

TEST_F(ModelLibraryTest, MaxLoadsBoundsTheCreationsInFlightAndZeroActsAsOne) {
  counting_.gate.close();
  // Zero must still let one creation through, or the queue would never drain.
  library_.set_max_loads(0);
  for (const char* p : {"A.s", "B.s", "C.s"}) library_.add_asset(asset(p));
  library_.update(1);
  ASSERT_TRUE(eventually([&] { return counting_.entered == 1; }));
  library_.update(1);
  // Gives a wrongly launched second creation time to reach the gate before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(counting_.entered, 1);
  EXPECT_EQ(library_.statistics().loading, 3u);  // one in flight, two queued

  // Raising the limit takes effect at the next update: one creation is still held, so just one
  // more may start and the third stays queued.
  library_.set_max_loads(2);
  library_.update(1);
  ASSERT_TRUE(eventually([&] { return counting_.entered == 2; }));
  EXPECT_EQ(library_.statistics().loading, 3u);
  counting_.gate.open();
  settle(library_);
  EXPECT_EQ(library_.statistics().models, 3u);
}

TEST_F(ModelLibraryTest, SynchronousUpdateCreatesAtMostNCountingDroppedAssets) {
  async_model_creation = false;
  library_.add_asset(asset("A.s"));
  library_.add_asset(asset("B.s"));
  // On the calling thread the argument is the whole budget, so zero creates nothing, unlike a
  // maximum of zero loads above.
  library_.update(0);
  EXPECT_EQ(library_.statistics().models, 0u);
  library_.update(2);
  EXPECT_EQ(library_.statistics().models, 2u);

  for (const char* p : {"A.s", "b.S", "C.s", "D.s", "E.s"}) library_.add_asset(asset(p));
  // The budget of 3 goes on A, b.S and C. The first two are already cached and are dropped, but
  // still use up a place each, so D and E stay queued and the factory has been entered 2 + 1 = 3
  // times.
  library_.update(3);
  const ModelLibrary::Statistics s = library_.statistics();
  EXPECT_EQ(s.models, 3u);  // A and B dropped as cached, C made
  EXPECT_EQ(s.loading, 2u);
  EXPECT_NE(library_.find(vpath("C.s")), nullptr);
  EXPECT_EQ(library_.find(vpath("D.s")), nullptr);
  EXPECT_EQ(counting_.entered, 3);
}

TEST_F(ModelLibraryTest, ReplaceAssetDuringCreationRetiresTheArrival) {
  counting_.gate.close();
  library_.add_asset(asset("TRAINS/Far.s"));
  library_.update(1);
  ASSERT_TRUE(eventually([&] { return counting_.entered == 1; }));
  // The path is neither cached nor queued now, only in flight, so the library has to remember the
  // replacement until the creation arrives.
  library_.replace_asset(vpath("trains/far.s"));
  counting_.gate.open();
  settle(library_);
  // The creation did run to its end; its model was discarded on arrival instead of being cached.
  EXPECT_EQ(counting_.made, 1);
  EXPECT_EQ(library_.find(vpath("TRAINS/Far.s")), nullptr);
  EXPECT_EQ(library_.statistics().models, 0u);

  // Adding it again clears the mark.
  library_.add_asset(asset("TRAINS/Far.s"));
  settle(library_);
  library_.update(1);
  EXPECT_NE(library_.find(vpath("TRAINS/Far.s")), nullptr);

  // A path never loaded: its queued assets go, and a cached one is let go.
  library_.add_asset(asset("Queued.s"));
  library_.replace_asset(vpath("QUEUED.s"));
  library_.replace_asset(vpath("trains/far.s"));
  EXPECT_EQ(library_.statistics().loading, 0u);
  EXPECT_EQ(library_.find(vpath("TRAINS/Far.s")), nullptr);
}

TEST_F(ModelLibraryTest, ThrowingCreationLeavesTheKeyAbsentWithOneMessage) {
  library_.add_asset(asset("SHAPES/throws.s"));
  library_.add_asset(asset("SHAPES/fine.s"));
  ::testing::internal::CaptureStdout();
  settle(library_);
  library_.update(1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The whole output is compared, so a second message or a retry that fails again would show up
  // here.
  EXPECT_EQ(out, "model 'SHAPES/throws.s': creation failed: out of memory\n");
  EXPECT_EQ(library_.find(vpath("SHAPES/throws.s")), nullptr);
  EXPECT_NE(library_.find(vpath("SHAPES/fine.s")), nullptr);
  // A failed creation must leave the loading count too, or anything waiting for zero would wait
  // on.
  EXPECT_EQ(library_.statistics().loading, 0u);

  // The same on the calling thread.
  async_model_creation = false;
  library_.add_asset(asset("SHAPES/throws-too.s"));
  ::testing::internal::CaptureStdout();
  library_.update(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "model 'SHAPES/throws-too.s': creation failed: out of memory\n");
  EXPECT_EQ(library_.statistics().models, 1u);
}

TEST_F(ModelLibraryTest, ReloadFileMatchesTheExtensionInAnyCaseButNeverABareDotName) {
  for (const char* p : {"ROUTES/R/a.forest", "ROUTES/R/.forest", "ROUTES/R/b.s"})
    library_.add_asset(asset(p));
  settle(library_);
  library_.update(1);
  ASSERT_EQ(library_.statistics().models, 3u);
  ::testing::internal::CaptureStdout();
  // A name that starts with a dot and has nothing before it counts as having no extension, so of
  // the three assets only a.forest matches.
  library_.reload_file(".FOREST");
  library_.update(1);
  EXPECT_TRUE(library_.statistics().reloading);
  // The reload runs in the background and is taken in by updates, so the loop keeps updating until
  // a batch has been counted or time runs out.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (library_.statistics().batches == 0 && std::chrono::steady_clock::now() < end) library_.update(1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Nothing to load it from: the cached model stays, with a message.
  EXPECT_TRUE(
      std::regex_match(out, std::regex("hot reload: ROUTES/R/a\\.forest: [^\\n]+ \\(previous kept\\)\\n"
                                       "hot reload: 0 model\\(s\\), 0 texture\\(s\\)\\n")))
      << out;
  EXPECT_EQ(library_.statistics().errors.size(), 1u);
  EXPECT_NE(library_.find(vpath("ROUTES/R/a.forest")), nullptr);
}

TEST_F(ModelLibraryTest, VariantChangesCountOnlyTheModelsWhoseFoldersChange) {
  ::testing::internal::CaptureStdout();
  const TextureVariant night{1, 1, 0, 0};
  // No model exists yet, so this prints a line with a count of 0.
  library_.set_texture_variant(night);
  library_.set_texture_variant(night);  // the same bytes: no line
  for (bool fullbright : {false, true}) {
    StreamedModelAsset a = asset(fullbright ? "lamp.s" : "shed.s");
    a.alternative_texture = 256;
    a.has_fullbright = fullbright;
    // The folders have to be those the current variant gives, or the model would look outdated
    // from the start and be counted at the next change.
    a.night_folders = night_variant_folders(256, fullbright, night);
    library_.add_asset(std::move(a));
  }
  library_.add_asset(asset("plain.s"));
  settle(library_);
  library_.update(1);
  ASSERT_EQ(library_.statistics().models, 3u);
  // Only shed.s changes folders here, giving 1; lamp.s is full-bright. The change to day then
  // affects both, giving 2, and plain.s, which has no alternative textures, is in neither count.
  library_.set_texture_variant({1, 1, 0, 1});  // full-bright images keep their day texture
  library_.set_texture_variant({0, 3, 1, 1});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "textures: night, season 1, weather 0: 0 model(s) to reload\n"
            "textures: night, season 1, weather 0: 1 model(s) to reload\n"
            "textures: day, season 3, weather 1: 2 model(s) to reload\n");
}

TEST(ModelLibraryShutdown, DestructionWaitsForTheCreationsInFlight) {
  ModelRenderer renderer;
  Counting counting;
  counting.gate.close();
  // The file system may be null because this factory reads no files. The renderer and the counters
  // are declared earlier and so outlive the library.
  auto library = std::make_unique<ModelLibrary>(&renderer, nullptr, std::vector<core::VirtualPath>{});
  library->set_model_factory(counting.factory());
  library->add_asset(asset("A.s"));
  library->add_asset(asset("B.s"));
  library->update(1);
  ASSERT_TRUE(eventually([&] { return counting.entered == 2; }));
  std::atomic<bool> destroyed{false};
  // The destructor is expected to block, so it runs on a thread of its own and leaves this one
  // free to open the gate.
  std::thread closer([&] {
    library.reset();
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(destroyed);
  counting.gate.open();
  closer.join();
  // Both creations had finished by the time the destructor returned, neither being abandoned.
  EXPECT_EQ(counting.made, 2);
}

}  // namespace
}  // namespace tarvelo::renderer
