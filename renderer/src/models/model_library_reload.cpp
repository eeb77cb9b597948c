// Hot reload of the model library: changed files and texture variants gather the affected models,
// one background job loads them again, and the main thread uploads the changed textures and swaps
// the new models into the same cache entries, keeping the previous ones where anything fails.

#include "model_library_impl.h"

#include "tarvelo/renderer/models/model_renderer.h"

#include <tarvelo/core/utf8.h>
#include <tarvelo/core/vfs.h>

#include <algorithm>
#include <utility>

namespace tarvelo::renderer {

namespace {

// Reloading runs in three stages. Requests gather paths in changed_files and reload_models;
// start_batch turns them into a list without duplicates and hands it to this job on its own
// thread; update later passes the result to apply_reload. The job works on its own copies and
// shares only the file system, so the library may change its variant or lists meanwhile.
// apply_reload uploads textures before creating models, then swaps, and it records failures in the
// statistics without touching the entry concerned.
struct ReloadJob {
  std::shared_ptr<core::Vfs> vfs;
  std::vector<core::VirtualPath> texture_folders;
  TextureVariant variant;
  std::vector<core::VirtualPath> requests;
  std::unordered_set<std::string> changed;

  ReloadBatch operator()() {
    ReloadBatch batch;
    TextureDecodeCache cache;  // a texture several models show is decoded once
    for (const core::VirtualPath& path : requests)
      batch.assets.push_back(load_streamed_model_asset(*vfs, path, texture_folders, &cache, variant));
    // Handed back so that apply_reload knows which textures to upload again; the move empties the
    // job, which therefore runs only once.
    batch.changed = std::move(changed);
    return batch;
  }
};

bool contains_any(const std::vector<std::string>& files, const std::unordered_set<std::string>& changed) {
  return std::any_of(files.begin(), files.end(), [&](const std::string& f) { return changed.contains(f); });
}

// Why an asset cannot become a model; empty when it can.
std::string asset_failure(const StreamedModelAsset& asset) {
  // A load error is reported ahead of the shape's own, and both ahead of the emptiness test, so
  // the message names the earliest cause.
  if (!asset.error.empty()) return asset.error;
  if (!asset.shape.error.empty()) return asset.shape.error;
  if (asset.shape.vertices.empty() || asset.shape.indices.empty() || asset.shape.draws.empty())
    return "shape has nothing to draw";
  return {};
}

}  // namespace

void ModelLibrary::request_reload(const std::vector<core::VirtualPath>& changed_files) {
  // Only gathers; the next update without a batch in flight acts on it.
  impl_->changed_files.insert(impl_->changed_files.end(), changed_files.begin(), changed_files.end());
}

void ModelLibrary::reload_file(std::string_view suffix) {
  // Compared with the whole extension, ignoring case, not with the end of the file name. Only
  // models already in the cache are considered.
  const std::string wanted = core::to_lower_utf8(suffix);
  for (const auto& [key, model] : impl_->models) {
    const core::VirtualPath path = model.name();
    if (!path.extension().empty() && core::to_lower_utf8(path.extension()) == wanted)
      impl_->reload_models.push_back(path);
  }
}

void ModelLibrary::set_texture_variant(const TextureVariant& variant) {
  Impl& m = *impl_;
  if (variant == m.variant) return;
  // Set before the scan, since check_variant later compares queued assets with this value when
  // they leave the queue.
  m.variant = variant;
  // Reloads may already be waiting, and the message should count only those added here: 3 before
  // and 5 after prints 2.
  const size_t before = m.reload_models.size();
  for (const auto& [key, model] : m.models) {
    if (model.variant_flags() == 0) continue;
    // A model is reloaded only if the new variant resolves to other folders than it was built
    // with, so many variant changes cost nothing for it.
    if (night_variant_folders(model.variant_flags(), model.variant_option(), variant) !=
        model.texture_folders())
      m.reload_models.push_back(model.name());
  }
  print_library_line(std::string("textures: ") + (variant.night ? "night" : "day") + ", season " +
                     std::to_string(variant.season) + ", weather " + std::to_string(variant.weather) + ": " +
                     std::to_string(m.reload_models.size() - before) + " model(s) to reload");
}

void ModelLibrary::Impl::start_batch() {
  std::unordered_set<std::string> changed;
  for (const core::VirtualPath& file : changed_files) changed.insert(file.key);
  changed_files.clear();

  std::vector<core::VirtualPath> requests;
  std::unordered_set<std::string> requested;
  // The first request for a path wins. A model whose shape and two textures changed together is
  // loaded once.
  auto request = [&](const core::VirtualPath& path) {
    if (requested.insert(path.key).second) requests.push_back(path);
  };
  for (const core::VirtualPath& path : reload_models)
    if (!released.contains(path.key)) request(path);
  reload_models.clear();
  for (const std::string& key : changed) {
    // A changed file can be a model itself or a file that models use, so both maps are asked.
    if (auto found = models.find(key); found != models.end()) request(found->second.name());
    if (auto users = dependents.find(key); users != dependents.end())
      for (const std::string& user : users->second)
        if (auto model = models.find(user); model != models.end()) request(model->second.name());
  }
  // A task in progress may hold the old contents. Its result is marked for harvest to discard, and
  // the batch loads the path afresh.
  for (PendingModel& pending : loading) {
    if (pending.stale || !contains_any(pending.watched, changed)) continue;
    pending.stale = true;
    request(pending.path);
  }
  for (auto it = queue.begin(); it != queue.end();) {
    if (contains_any(it->watched_files(), changed)) {
      // The queued asset was read before the change, so the batch takes its place; the request
      // must come before erase invalidates the iterator.
      request(it->path);
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
  // Nothing in the library uses the changed files. The future stays invalid, so the next update is
  // free to start a batch.
  if (requests.empty()) return;
  stats.reloading = true;
  // changed is moved only here, after the scans above have finished with it.
  ReloadJob job{vfs, texture_folders, variant, std::move(requests), std::move(changed)};
  batch = std::async(std::launch::async, std::move(job));
}

void ModelLibrary::apply_reload(ReloadBatch batch) {
  Impl& m = *impl_;
  m.stats.reloading = false;
  m.stats.errors.clear();

  uint64_t textures = 0;
  // Several models may show the same texture; it is uploaded, or its error reported, once for the
  // batch.
  std::unordered_set<std::string> uploaded;
  std::vector<std::shared_ptr<GpuTexture>> fresh;  // keeps the cache entries alive for the new models
  for (const StreamedModelAsset& asset : batch.assets) {
    for (const ResolvedTexture& texture : asset.textures) {
      // Textures that did not change are left alone, even though the job decoded the asset as a
      // whole.
      if (!texture.found || !batch.changed.contains(texture.found->key)) continue;
      if (!uploaded.insert(texture.found->key).second) continue;
      if (!texture.image) {
        m.stats.errors.push_back(texture.found->text + ": " + texture.error + " (previous kept)");
        continue;
      }
      std::shared_ptr<GpuTexture> gpu =
          m.renderer ? m.renderer->cache_texture(*texture.found, *texture.image) : nullptr;
      if (gpu) {
        fresh.push_back(std::move(gpu));
        ++textures;
        ++m.stats.reloaded_textures;
      }
    }
  }

  // New models are collected first and swapped afterwards, so the cache is not altered while
  // creation can still fail.
  std::vector<std::pair<std::string, RenderModel>> kept;
  for (const StreamedModelAsset& asset : batch.assets) {
    const std::string& key = asset.path.key;
    // replace_asset gave this path up while the job ran, so the result must not bring it back.
    if (m.released.contains(key)) continue;
    if (const std::string why = asset_failure(asset); !why.empty()) {
      m.stats.errors.push_back(asset.path.text + ": " + why + " (previous kept)");
      continue;
    }
    RenderModel model;
    // The exception is swallowed on purpose: model stays empty and the check below reports both
    // kinds of failure alike.
    try {
      model = m.create(asset);
    } catch (const std::exception&) {
    }
    if (!model) {
      m.stats.errors.push_back(asset.path.text + ": GPU model creation failed (previous kept)");
      continue;
    }
    kept.emplace_back(key, std::move(model));
  }

  uint64_t swapped = 0;
  for (auto& [key, model] : kept) {
    // The key can be absent when the request came from a queued or still loading asset. A new
    // entry starts empty and has no dependents to remove.
    auto [entry, inserted] = m.models.try_emplace(key);
    if (!inserted) m.unregister_dependents(key, entry->second);
    if (m.renderer)
      m.renderer->replace_retiring(entry->second, std::move(model));
    else
      entry->second = std::move(model);
    // Reads the entry rather than model, which has been moved from; the new model may watch other
    // files than the old one.
    m.register_dependents(key, entry->second);
    ++m.stats.reloaded_models;
    ++swapped;
  }
  ++m.stats.batches;

  for (const std::string& error : m.stats.errors) print_library_line("hot reload: " + error);
  print_library_line("hot reload: " + std::to_string(swapped) + " model(s), " + std::to_string(textures) +
                     " texture(s)");
}

}  // namespace tarvelo::renderer
