#pragma once
// Where the train drawing hands its instances: the model renderer and the model library in the
// program, a recording in tests.

#include <cstdint>
#include <memory>
#include <span>

#include <glm/mat4x4.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/renderer/models/render_model.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {
class ModelLibrary;
class ModelRenderer;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

class TrainDrawSink {
 public:
  virtual ~TrainDrawSink() = default;
  // The loaded model of a path, or null; starts no load.
  virtual const renderer::RenderModel* find(const core::VirtualPath& path) const = 0;
  virtual void submit(const renderer::RenderModel& model, const glm::mat4& placement) = 0;
  virtual void submit_posed(const renderer::RenderModel& model, const glm::mat4& placement,
                            std::span<const renderer::PartOverride> overrides) = 0;
  virtual void submit_marked(const renderer::RenderModel& model,
                             const glm::mat4& placement) = 0;  // shadow only
  virtual void set_last_instance_object(std::int32_t owner) = 0;
  // A cab: its parts posed, its screens' textures replaced, drawn late when `late` is set.
  virtual void submit_with_parts(const renderer::RenderModel& model, const glm::mat4& placement,
                                 std::span<const renderer::PartOverride> overrides,
                                 std::span<const renderer::TextureOverride> textures, bool late) = 0;
  // Marks the last instance with the passage door opening it is seen through (or cut by).
  virtual void set_last_instance_car(std::int32_t mark) = 0;
  // The shared texture of a path, or null.
  virtual std::shared_ptr<renderer::GpuTexture> shared_texture(const core::VirtualPath& path) = 0;
};

// The program's sink over a renderer, a library and a content file system (may be null) that
// outlive it.
class RendererDrawSink final : public TrainDrawSink {
 public:
  RendererDrawSink(renderer::ModelRenderer& renderer, const renderer::ModelLibrary& library,
                   const core::Vfs* vfs)
      : renderer_(renderer), library_(library), vfs_(vfs) {}
  const renderer::RenderModel* find(const core::VirtualPath& path) const override;
  void submit(const renderer::RenderModel& model, const glm::mat4& placement) override;
  void submit_posed(const renderer::RenderModel& model, const glm::mat4& placement,
                    std::span<const renderer::PartOverride> overrides) override;
  void submit_marked(const renderer::RenderModel& model, const glm::mat4& placement) override;
  void set_last_instance_object(std::int32_t owner) override;
  void submit_with_parts(const renderer::RenderModel& model, const glm::mat4& placement,
                         std::span<const renderer::PartOverride> overrides,
                         std::span<const renderer::TextureOverride> textures, bool late) override;
  void set_last_instance_car(std::int32_t mark) override;
  std::shared_ptr<renderer::GpuTexture> shared_texture(const core::VirtualPath& path) override;

 private:
  renderer::ModelRenderer& renderer_;
  const renderer::ModelLibrary& library_;
  const core::Vfs* vfs_;
};

}  // namespace tarvelo::viewer
