/*
 * Passes replaced models and textures to one retirement queue instead of dropping them at once.
 * Submissions are reported to that queue through track_submission, and poll_device releases the
 * entries that have come due.
 */
#include "model_renderer_impl.h"

#include <webgpu/wgpu.h>

namespace tarvelo::renderer {

void ModelRenderer::retire(RenderModel&& model) {
  // The data leaves the model even when impl_ is null; the local pointer then gives up its
  // reference at the end of this call.
  std::shared_ptr<RenderModel::Impl> data = model.release();
  if (impl_) impl_->retirement.retire(std::move(data));
}

void ModelRenderer::retire(std::shared_ptr<GpuTexture>&& texture) {
  std::shared_ptr<GpuTexture> data = std::move(texture);
  if (impl_) impl_->retirement.retire(std::move(data));
}

void ModelRenderer::replace_retiring(RenderModel& target, RenderModel&& model) {
  // The old contents must be retired before the assignment, which overwrites target.
  retire(std::move(target));
  target = std::move(model);
}

void ModelRenderer::track_submission(WGPUQueue queue) {
  if (impl_) impl_->retirement.track_submission(queue);
}

uint64_t ModelRenderer::poll_device() {
  if (!impl_) return 0;
  // With false the poll does not wait for the GPU. It comes first so that finished work is noticed
  // before release_due looks for entries to free.
  wgpuDevicePoll(impl_->device, false, nullptr);
  return impl_->retirement.release_due();
}

}  // namespace tarvelo::renderer
