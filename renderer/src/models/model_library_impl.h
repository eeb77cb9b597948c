#pragma once
// The model library's state, shared by its creation and its reload halves.

#include "tarvelo/renderer/models/model_library.h"

#include <deque>
#include <unordered_map>

namespace tarvelo::renderer {

struct ModelLibrary::Impl {
  ModelRenderer* renderer = nullptr;
  std::shared_ptr<core::Vfs> vfs;
  std::vector<core::VirtualPath> texture_folders;
  std::unordered_map<std::string, RenderModel> models;
  std::unordered_map<std::string, std::unordered_set<std::string>> dependents;
  std::deque<StreamedModelAsset> queue;
  std::vector<PendingModel> loading;
  std::unordered_set<std::string> loading_keys;
  std::unordered_set<std::string> released;
  uint64_t max_loads = 2;
  std::vector<core::VirtualPath> changed_files;
  TextureVariant variant;
  std::vector<core::VirtualPath> reload_models;
  std::future<ReloadBatch> batch;
  Statistics stats;
  ModelFactory factory;

  void register_dependents(const std::string& key, const RenderModel& model);
  void unregister_dependents(const std::string& key, const RenderModel& model);
  // Queues a reload when the asset's textures were resolved for another variant than the current.
  void check_variant(const StreamedModelAsset& asset);
  RenderModel create(const StreamedModelAsset& asset) const;
  void harvest();
  void launch();
  void create_synchronously(uint64_t n);
  void start_batch();
};

// Prints the line on standard output at once.
void print_library_line(const std::string& line);

}  // namespace tarvelo::renderer
