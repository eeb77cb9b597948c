/*
 * Passes the train drawing's calls on to the model library and the model renderer; a mark set on
 * the last instance concerns the submit just before it, so no other submit may come between the
 * two.
 */
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/train/drawing/train_draw_sink.h"

namespace tarvelo::viewer {

const renderer::RenderModel* RendererDrawSink::find(const core::VirtualPath& path) const {
  return library_.find(path);
}
void RendererDrawSink::submit(const renderer::RenderModel& model, const glm::mat4& placement) {
  renderer_.submit(model, placement);
}
void RendererDrawSink::submit_posed(const renderer::RenderModel& model, const glm::mat4& placement,
                                    std::span<const renderer::PartOverride> overrides) {
  renderer_.submit_posed(model, placement, overrides);
}
// The train drawing sends cars here that lie outside the view frustum but within shadow distance,
// at rest pose without part overrides.
void RendererDrawSink::submit_marked(const renderer::RenderModel& model, const glm::mat4& placement) {
  renderer_.submit_marked(model, placement);
}
void RendererDrawSink::set_last_instance_object(std::int32_t owner) {
  renderer_.set_last_instance_object(owner);
}
void RendererDrawSink::submit_with_parts(const renderer::RenderModel& model, const glm::mat4& placement,
                                         std::span<const renderer::PartOverride> overrides,
                                         std::span<const renderer::TextureOverride> textures, bool late) {
  renderer_.submit_with_parts(model, placement, overrides, textures, late ? 1 : 0);
}
// The renderer keeps the mark as the instance's portal: which doorway it is seen through.
void RendererDrawSink::set_last_instance_car(std::int32_t mark) { renderer_.set_portal(mark); }
// Null without a file system; the cab drawing then adds no override and stores nothing for that
// path, so it asks again on the next frame the screen is switched.
std::shared_ptr<renderer::GpuTexture> RendererDrawSink::shared_texture(const core::VirtualPath& path) {
  return vfs_ ? renderer_.shared_texture(*vfs_, path) : nullptr;
}

}  // namespace tarvelo::viewer
