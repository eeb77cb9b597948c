// What the performance panel shows of the model renderer: memory totals and the draw list.

#include "model_renderer_impl.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace tarvelo::renderer {

namespace {

// Primitives and distinct primitive states of a model's nearest level.
std::pair<uint64_t, uint64_t> nearest_level(const RenderModel::Impl* model) {
  // A missing model or one without levels counts as nothing, so the totals in statistics_text can
  // add the result without a check of their own.
  if (!model || model->level_lists.empty()) return {0, 0};
  std::set<uint32_t> states;
  // Three primitives with states 4, 4 and 7 give {3, 2}: the set drops repeats, while the list
  // size keeps them.
  for (uint32_t i : model->level_lists[0]) states.insert(model->primitives[i].prim_state);
  return {model->level_lists[0].size(), states.size()};
}

// Tallies for one model over the draw list. `single` counts calls that draw exactly one instance,
// and `translucent` counts calls flagged after_opaque; one call can raise both.
struct ModelCalls {
  const RenderModel::Impl* model = nullptr;
  uint64_t calls = 0, instances = 0, single = 0, translucent = 0;
};

std::string number(uint64_t n) { return std::to_string(n); }

}  // namespace

ModelRenderer::MemoryStatistics ModelRenderer::memory_statistics() const {
  MemoryStatistics s;
  if (!impl_) return s;
  {
    // Held for the walk of the cache, because cached_texture and store_texture change or read the
    // same map under this mutex from other tasks.
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, entry] : impl_->texture_cache) {
      // The cache holds weak pointers, so an entry can outlive its texture. Such an entry fails to
      // lock and is left out; a successful lock keeps the texture alive while its size is read.
      const std::shared_ptr<GpuTexture> texture = entry.lock();
      if (!texture) continue;
      ++s.textures;
      s.texture_bytes += texture->bytes;
      // Train bytes are already part of texture_bytes, so the two figures must not be added
      // together.
      if (texture->trains) s.trains_texture_bytes += texture->bytes;
    }
  }
  // The geometry figures are process-wide totals kept by GpuGeometry, not sums over the models of
  // this renderer.
  s.geometry_bytes = gpu_geometry_bytes();
  s.trains_geometry_bytes = gpu_trains_geometry_bytes();
  s.retired_waiting = impl_->retirement.waiting();
  s.completed_frame = impl_->retirement.completed();
  s.instances = impl_->instance_count;
  s.candidates = impl_->prepared_frame.candidates.size();
  s.draw_entries = impl_->prepared_frame.draw_list.size();
  s.commands_issued = impl_->commands_issued;
  return s;
}

std::string ModelRenderer::statistics_text(uint64_t max_models) const {
  if (!impl_) return {};
  const PreparedFrame& f = impl_->prepared_frame;
  std::vector<ModelCalls> models;
  std::unordered_map<const RenderModel::Impl*, size_t> index_of;
  uint64_t single = 0, translucent = 0, pipelines = 0, model_changes = 0, bindings = 0, per_texture = 0;
  const DrawListEntry* previous = nullptr;
  // Counts state switches by comparing neighbours in list order, so the figures depend on how the
  // list was sorted. The first entry counts as a switch of pipeline, model and binding: pipelines
  // A, A, B, A make 3.
  for (const DrawListEntry& e : f.draw_list) {
    const int pipeline = pipeline_index(e.alpha_test, e.blended, e.depth_write);
    const bool first = !previous;
    const bool new_pipeline =
        first || pipeline != pipeline_index(previous->alpha_test, previous->blended, previous->depth_write);
    const bool new_model = first || e.model != previous->model;
    pipelines += new_pipeline;
    model_changes += new_model;
    bindings += first || e.bind_group != previous->bind_group;
    // A comparison figure rather than a count of what is bound: it supposes a new binding whenever
    // the pipeline, the model or the texture view differs from the entry before.
    per_texture += new_pipeline || new_model || e.primitive->view != previous->primitive->view;
    single += e.instance_count == 1;
    translucent += e.after_opaque;
    // The position is offered before the push, so a new model maps to the slot push_back fills
    // next. Known models keep their slot, and `models` stays in order of first appearance.
    auto [at, added] = index_of.try_emplace(e.model, models.size());
    if (added) models.push_back({e.model});
    ModelCalls& m = models[at->second];
    ++m.calls;
    m.instances += e.instance_count;
    m.single += e.instance_count == 1;
    m.translucent += e.after_opaque;
    previous = &e;
  }
  uint64_t parts = 0, materials = 0;
  for (const ModelCalls& m : models) {
    // Runs once per distinct model, so a model with fifty calls still adds its parts and materials
    // once.
    const auto [p, k] = nearest_level(m.model);
    parts += p;
    materials += k;
  }
  const uint64_t local_count = impl_->locals.size();
  const bool multi = impl_->use_multi_draw();

  std::string text = "draw calls: " + number(f.draw_list.size()) + " from " + number(models.size()) +
                     " models, " + number(single) + " of one instance; " + number(impl_->commands_issued) +
                     " commands issued (multi-draw " + (multi ? "on" : "off") + ")\n";
  text += "  switches: " + number(pipelines) + " pipelines, " + number(model_changes) + " models, " +
          number(bindings) + " bindings; " + number(per_texture) +
          " if a binding were per model and texture; " + number(translucent) + " translucent calls; " +
          number(local_count) + " node matrices of animated instances (" +
          number(local_count * sizeof(GpuLocal) / 1024) + " KB a frame)\n";
  text +=
      "  nearest level: " + number(parts) + " parts in these models, " + number(materials) + " materials\n";

  // Sorting moves the tallies, so the positions in index_of no longer hold after this. Models with
  // equal calls keep their draw list order.
  std::stable_sort(models.begin(), models.end(),
                   [](const ModelCalls& a, const ModelCalls& b) { return a.calls > b.calls; });
  // The cap shortens just the per-model lines; with max_models 0 the summary above still covers
  // the whole list.
  for (size_t i = 0; i < models.size() && i < max_models; ++i) {
    const ModelCalls& m = models[i];
    const auto [p, k] = nearest_level(m.model);
    text += "  " + number(m.calls) + " calls, " + number(m.instances) + " instances, " + number(m.single) +
            " single, " + number(m.translucent) + " translucent; nearest level " + number(p) + " parts, " +
            number(k) + " materials: " + (m.model ? m.model->path.text : std::string("?")) + "\n";
  }
  return text;
}

}  // namespace tarvelo::renderer
