// The model library's cache and creation: queued assets become GPU models on asynchronous tasks
// polled once a frame, or on the calling thread when the device cannot create them elsewhere.

#include "model_library_impl.h"

#include "tarvelo/renderer/models/model_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

namespace tarvelo::renderer {

// Holds render models in a map keyed by path and moves each asset from queue to loading to models.
// update is the driver: it applies a finished reload batch, may start the next, then harvests and
// launches tasks or creates models itself, depending on this flag. The maps are changed only by
// the thread that calls the library, while tasks just run create on an asset they own. Models
// leaving the cache go to the renderer's retire, and dependents must be registered and
// unregistered in step with models.
std::atomic<bool> async_model_creation{true};

namespace {

// The valid check comes first because waiting on a future without a state is undefined; the zero
// wait polls without blocking.
bool ready(const std::future<RenderModel>& future) {
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void report_failure(const core::VirtualPath& path, const std::string& why) {
  print_library_line("model '" + path.text + "': creation failed: " + why);
}

// The model, or empty with one message when the creation threw: the frame goes on.
template <typename Create>
RenderModel guarded(const core::VirtualPath& path, Create create) {
  try {
    return create();
  } catch (const std::exception& e) {
    report_failure(path, e.what());
  } catch (...) {
    report_failure(path, "unknown exception");
  }
  return {};
}

// get rethrows whatever the task threw, so running it inside guarded turns a failed task into an
// empty model and a printed message.
RenderModel take_model(std::future<RenderModel>& future, const core::VirtualPath& path) {
  return guarded(path, [&] { return future.get(); });
}

}  // namespace

void print_library_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

ModelLibrary::ModelLibrary(ModelRenderer* renderer, std::shared_ptr<core::Vfs> vfs,
                           std::vector<core::VirtualPath> texture_folders)
    : impl_(std::make_unique<Impl>()) {
  impl_->renderer = renderer;
  impl_->vfs = std::move(vfs);
  impl_->texture_folders = std::move(texture_folders);
  impl_->factory = create_render_model;
}

// Tasks launched by launch hold a pointer to Impl, so each must finish before the members go.
// take_model blocks for that, and the models it yields are retired like the cached ones. The batch
// is only waited for, as its result is plain asset data nobody needs now.
ModelLibrary::~ModelLibrary() {
  Impl& m = *impl_;
  if (m.batch.valid()) m.batch.wait();
  for (PendingModel& pending : m.loading) {
    if (!pending.model.valid()) continue;
    RenderModel model = take_model(pending.model, pending.path);
    if (model && m.renderer) m.renderer->retire(std::move(model));
  }
  m.loading.clear();
  m.loading_keys.clear();
  for (auto& [key, model] : m.models)
    if (m.renderer) m.renderer->retire(std::move(model));
  m.models.clear();
  m.dependents.clear();
  m.queue.clear();
}

void ModelLibrary::set_model_factory(ModelFactory factory) { impl_->factory = std::move(factory); }

// Clearing the released mark lets reload batches touch this path again after an earlier
// replace_asset.
void ModelLibrary::add_asset(StreamedModelAsset asset) {
  impl_->released.erase(asset.path.key);
  impl_->queue.push_back(std::move(asset));
}

// The pointer survives rehashing and hot reloads, which assign into the same map entry, but
// replace_asset erases the entry and ends it.
const RenderModel* ModelLibrary::find(const core::VirtualPath& path) const {
  auto found = impl_->models.find(path.key);
  return found == impl_->models.end() ? nullptr : &found->second;
}

// At least one, because launch compares loading.size() < max_loads and with zero would never start
// a task.
void ModelLibrary::set_max_loads(uint64_t count) { impl_->max_loads = std::max<uint64_t>(count, 1); }

ModelLibrary::Statistics ModelLibrary::statistics() const {
  Statistics s = impl_->stats;
  s.models = impl_->models.size();
  s.loading = impl_->loading.size() + impl_->queue.size();
  return s;
}

void ModelLibrary::update(uint64_t n) {
  Impl& m = *impl_;
  // Finishing the old batch comes before starting a new one: get leaves the future invalid, so the
  // next batch can start in this same call. Meanwhile, new requests just gather in changed_files
  // and reload_models.
  if (m.batch.valid() && m.batch.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    ReloadBatch done;
    try {
      done = m.batch.get();
    } catch (const std::exception& e) {
      print_library_line(std::string("hot reload: batch failed: ") + e.what());
    }
    // Also runs with an empty batch after a failure, since this is what resets the reloading flag.
    apply_reload(std::move(done));
  }
  if (!m.batch.valid() && (!m.changed_files.empty() || !m.reload_models.empty())) m.start_batch();

  if (async_model_creation.load()) {
    m.harvest();
    m.launch();
  } else {
    m.create_synchronously(n);
  }
}

void ModelLibrary::replace_asset(const core::VirtualPath& path) {
  Impl& m = *impl_;
  const std::string& key = path.key;
  // A batch already in flight may still carry this path; the mark makes apply_reload skip it.
  m.released.insert(key);
  if (auto found = m.models.find(key); found != m.models.end()) {
    // Must precede the move, because the model's own watched_files list says which entries to
    // remove.
    m.unregister_dependents(key, found->second);
    if (m.renderer) m.renderer->retire(std::move(found->second));
    m.models.erase(found);
  }
  std::erase_if(m.queue, [&](const StreamedModelAsset& asset) { return asset.path.key == key; });
  // A running task cannot be cancelled, so its result is marked and harvest discards it.
  for (PendingModel& pending : m.loading)
    if (pending.key == key) pending.stale = true;
  std::erase_if(m.reload_models, [&](const core::VirtualPath& p) { return p.key == key; });
}

void ModelLibrary::Impl::register_dependents(const std::string& key, const RenderModel& model) {
  for (const std::string& file : model.watched_files()) dependents[file].insert(key);
}

void ModelLibrary::Impl::unregister_dependents(const std::string& key, const RenderModel& model) {
  for (const std::string& file : model.watched_files()) {
    auto found = dependents.find(file);
    if (found == dependents.end()) continue;
    found->second.erase(key);
    // Files without users are dropped, so the map does not grow with every model ever shown.
    if (found->second.empty()) dependents.erase(found);
  }
}

void ModelLibrary::Impl::check_variant(const StreamedModelAsset& asset) {
  if (asset.alternative_texture == 0) return;
  if (night_variant_folders(asset.alternative_texture, asset.has_fullbright, variant) != asset.night_folders)
    reload_models.push_back(asset.path);
}

RenderModel ModelLibrary::Impl::create(const StreamedModelAsset& asset) const {
  // Stands in when the library has no renderer, so a custom factory still gets a valid reference.
  // Initialising a local static is thread-safe, which matters as tasks call this concurrently.
  static const ModelRenderer no_renderer;
  return factory(renderer ? *renderer : no_renderer, asset);
}

void ModelLibrary::Impl::harvest() {
  for (auto it = loading.begin(); it != loading.end();) {
    if (!ready(it->model)) {
      ++it;
      continue;
    }
    RenderModel model = take_model(it->model, it->path);
    loading_keys.erase(it->key);
    // The contains test favours a model that a reload batch stored while this task ran; the older
    // result is retired instead.
    if (model && !it->stale && !models.contains(it->key)) {
      register_dependents(it->key, model);
      models.emplace(it->key, std::move(model));
    } else if (model && renderer) {
      renderer->retire(std::move(model));
    }
    it = loading.erase(it);
  }
}

void ModelLibrary::Impl::launch() {
  // Dropped assets do not use up a slot. With max_loads 2, one task running and A (cached), B, C
  // queued, A is dropped, B starts and C waits.
  while (loading.size() < max_loads && !queue.empty()) {
    StreamedModelAsset asset = std::move(queue.front());
    queue.pop_front();
    const std::string key = asset.path.key;
    if (models.contains(key) || loading_keys.contains(key)) continue;
    check_variant(asset);
    PendingModel pending;
    pending.key = key;
    pending.path = asset.path;
    // Read before the asset is moved into the task; start_batch compares this list with the
    // changed files.
    pending.watched = asset.watched_files();
    // Launched at once on a thread of its own, so that it runs beside the frame.
    pending.model =
        std::async(std::launch::async, [this, owned = std::move(asset)] { return create(owned); });
    loading_keys.insert(key);
    loading.push_back(std::move(pending));
  }
}

void ModelLibrary::Impl::create_synchronously(uint64_t n) {
  // Skipped and failed assets count towards n as well. With n = 2 and A (cached), B, C queued, A
  // is dropped, B is created and C waits for the next call.
  for (uint64_t taken = 0; taken < n && !queue.empty(); ++taken) {
    StreamedModelAsset asset = std::move(queue.front());
    queue.pop_front();
    const std::string key = asset.path.key;
    if (models.contains(key)) continue;
    check_variant(asset);
    RenderModel model = guarded(asset.path, [&] { return create(asset); });
    if (!model) continue;
    register_dependents(key, model);
    models.emplace(key, std::move(model));
  }
}

}  // namespace tarvelo::renderer
