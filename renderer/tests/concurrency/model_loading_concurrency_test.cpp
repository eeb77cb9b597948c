// Many model loads at once on the pool, against one content file system, while the main thread
// edits the material override registry; run under ThreadSanitizer in the sanitizer tree.

#include "../content_folder.h"

#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;

TEST(ModelLoadingConcurrency, ParallelLoadsWithRegistryEdits) {
  ContentFolder folder;
  folder.copy_fixture("lamp.s", "SHAPES/lamp.s");
  folder.copy_fixture("cube.s", "SHAPES/cube.s");
  folder.copy_fixture("alpha20x12_rgba.ace", "SHAPES/Body.ace");
  folder.copy_fixture("gradient32_dxt1.ace", "SHAPES/Textures/Cube.ace");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();

  TaskPool pool(4);
  std::vector<StreamedModelAsset> assets(32);
  std::vector<Task> batch;
  for (size_t i = 0; i < assets.size(); ++i)
    batch.push_back([&, i] {
      TextureDecodeCache cache;  // each task its own, as batch tasks do
      assets[i] =
          load_streamed_model_asset(*vfs, vpath(i % 2 ? "SHAPES/lamp.s" : "SHAPES/cube.s"), {}, &cache, {});
    });
  pool.run(std::move(batch));
  for (int i = 0; i < 200; ++i)
    set_material_overrides(vpath("SHAPES/lamp.s"),
                           i % 2 ? std::optional<MaterialOverrides>{} : MaterialOverrides{{1, "", -5, true}});
  EXPECT_TRUE(pool.wait().empty());
  for (const StreamedModelAsset& asset : assets) {
    EXPECT_TRUE(asset.error.empty()) << asset.error;
    ASSERT_FALSE(asset.textures.empty());
  }
  EXPECT_TRUE(assets[0].textures[0].image);
  EXPECT_TRUE(assets[1].textures[1].image);
}

}  // namespace
}  // namespace tarvelo::renderer
