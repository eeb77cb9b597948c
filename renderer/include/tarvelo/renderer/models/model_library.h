#pragma once
// The GPU models of a scene, one per model path: created from loaded assets on asynchronous tasks
// (or on the calling thread, for OpenGL) without ever waiting, looked up every frame, let go, and
// reloaded in place in one background batch when their files or the texture variant change.

#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/models/texture_resolution.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <tarvelo/core/virtual_path.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {

class ModelRenderer;

// Process-wide: models are created on asynchronous tasks (true, the start value) or in update.
extern std::atomic<bool> async_model_creation;

// What a reload job loaded: one asset per requested model, and the changed files that started it.
struct ReloadBatch {
  std::vector<StreamedModelAsset> assets;
  std::unordered_set<std::string> changed;
};

class ModelLibrary {
 public:
  struct Statistics {
    uint64_t models = 0;
    uint64_t loading = 0;  // creations in flight plus assets queued
    bool reloading = false;
    uint64_t batches = 0;
    uint64_t reloaded_models = 0;
    uint64_t reloaded_textures = 0;
    std::vector<std::string> errors;  // of the last applied batch
  };

  struct PendingModel {
    std::string key;
    core::VirtualPath path;
    std::vector<std::string> watched;
    bool stale = false;  // retired on arrival: let go, or one of its files changed
    std::future<RenderModel> model;
  };

  // Makes a GPU model from an asset; create_render_model unless a test puts its own here.
  using ModelFactory = std::function<RenderModel(const ModelRenderer&, const StreamedModelAsset&)>;

  ModelLibrary(ModelRenderer* renderer, std::shared_ptr<core::Vfs> vfs,
               std::vector<core::VirtualPath> texture_folders);
  // Waits for the running batch (discarded) and every creation in flight, then retires all models.
  ~ModelLibrary();
  ModelLibrary(const ModelLibrary&) = delete;
  ModelLibrary& operator=(const ModelLibrary&) = delete;

  void add_asset(StreamedModelAsset asset);
  // Valid until the entry is erased; a hot reload swaps the model inside the same object.
  const RenderModel* find(const core::VirtualPath& path) const;
  // Once a frame: reload bookkeeping, then creation (n bounds the synchronous mode only).
  void update(uint64_t n);
  void set_max_loads(uint64_t count);  // 0 is taken as 1
  Statistics statistics() const;
  void replace_asset(const core::VirtualPath& path);

  void request_reload(const std::vector<core::VirtualPath>& changed_files);
  // Every cached model whose path's extension equals the suffix, letter case ignored.
  void reload_file(std::string_view suffix);
  void set_texture_variant(const TextureVariant& variant);
  void apply_reload(ReloadBatch batch);

  void set_model_factory(ModelFactory factory);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
