#pragma once
// The demo view with a model library that makes models without a GPU, and frames run on it.

#include <chrono>
#include <thread>

#include "../train_view_fixture.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"

namespace tarvelo::viewer::testing {

inline renderer::RenderModel bare_model(const renderer::ModelRenderer&,
                                        const renderer::StreamedModelAsset& asset) {
  auto impl = std::make_shared<renderer::RenderModel::Impl>();
  impl->path = asset.path;
  impl->bounds = {0, 1, 0, 8};
  return renderer::RenderModel(impl);
}

struct FrameView : DemoView {
  explicit FrameView(const std::filesystem::path& root = demo_root().root()) : DemoView(root) {
    models.set_model_factory(bare_model);
  }
  ~FrameView() { train_view.reset(); }

  void frame(float dt, const SceneInput& input = {}) {
    models.update(1);
    view->update(input, camera, dt, models, nullptr);
  }
  // Frames of 0 s until the loads have been taken, or ten seconds have passed.
  void settle_models() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      frame(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while ((view->model_loads_in_flight() > 0 || models.statistics().loading > 0 || freight_waits()) &&
             std::chrono::steady_clock::now() < end);
    frame(0.0f);
  }

  bool freight_waits() const {
    for (const auto& unit : view->units)
      for (const auto& car : unit.cars)
        if (!car.freight_requested) return true;
    return false;
  }

  renderer::ModelRenderer renderer;
  renderer::ModelLibrary models{&renderer, vfs, {}};
  ViewerCamera camera;
};

}  // namespace tarvelo::viewer::testing
