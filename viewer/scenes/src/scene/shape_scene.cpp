/*
 * Shows a single shape model on its own, with an orbiting camera and an animation stepped by hand.
 * make_shape_scene loads and checks the file first, so a scene exists only for a shape with
 * triangles to draw. attach then hands the loaded asset to a model library and waits for the
 * model; update steps the frame and submit draws it. The model is looked up by path each time
 * instead of being kept, so a missing one simply draws nothing.
 */
#include "tarvelo/viewer/scenes/scene/shape_scene.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include <imgui.h>

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"
#include "tarvelo/viewer/scenes/scene/content_reload.h"
#include "tarvelo/viewer/scenes/scene/content_section.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

// The speed is a tenth of the rate in frames per second, with a rate of 0 counted as 1: rate 30
// over dt 0.5 moves 1.5 frames. Both keys together cancel out. The result stops at either end
// without wrapping round, and a model without frames keeps its value.
float step_animation_frame(float frame, std::uint32_t frames, std::uint32_t rate, bool up, bool down,
                           float dt) {
  if (frames == 0) return frame;
  const float step = float(std::max<std::uint32_t>(rate, 1)) * 0.1f * dt;
  if (up) frame += step;
  if (down) frame -= step;
  return std::clamp(frame, 0.0f, float(frames));
}

std::vector<std::string> shape_panel_lines(const std::string& path, const glm::vec3& eye, float frame,
                                           std::uint32_t frames) {
  std::vector<std::string> lines = {path, trf("XYZ: %.1f, %.1f, %.1f", eye.x, eye.y, eye.z)};
  if (frames > 0) lines.push_back(trf("Animation frame %.2f of %u (Up/Down)", frame, frames));
  return lines;
}

// Aims at the middle of the bounding box and backs off by 1.6 times its longest side: a box of 2
// by 4 by 10 gives a distance of 16. Tiny shapes still get a distance of 1. An empty shape leaves
// the camera alone, since the starting limits would otherwise give a meaningless box.
void orbit_shape(const formats::ShapeModel& shape, ViewerCamera& camera) {
  if (shape.vertices.empty()) return;
  glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  for (const formats::ShapeVertex& v : shape.vertices) {
    const glm::vec3 p(v.position.x, v.position.y, v.position.z);
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const glm::vec3 extent = high - low;
  camera.target = (low + high) * 0.5f;
  camera.distance = std::max(1.0f, 1.6f * std::max({extent.x, extent.y, extent.z}));
}

namespace {

// The asset is owned here only until the first attach; from then on the library holds the model
// and shape_path_ is the key to it.
class ShapeScene final : public ViewerScene {
 public:
  // shape_path_ is copied from asset_, not from the moved parameter, so it must stay declared
  // after asset_.
  ShapeScene(SceneSetup setup, renderer::StreamedModelAsset asset)
      : setup_(std::move(setup)), asset_(std::move(asset)), shape_path_(asset_.path) {}

  std::string_view display_name() const override { return "Shape model"; }

  // Returns an empty text on success, otherwise the reason. The camera has to be placed before the
  // asset is moved away, because orbit_shape reads its vertices; a later attach leaves the camera
  // where it was.
  std::string attach(const SceneGpu& gpu, ViewerCamera& camera) override {
    if (asset_pending_) orbit_shape(asset_.shape, camera);
    models_ =
        std::make_unique<renderer::ModelLibrary>(gpu.renderer, setup_.vfs, std::vector<core::VirtualPath>{});
    if (asset_pending_) {
      models_->add_asset(std::move(asset_));
      asset_ = {};
      asset_pending_ = false;
    }
    models_->update(1);
    // Creation may run on a task; the one model is worth a short wait at start-up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends as soon as the model is found, nothing is loading any more, or the deadline passes, so
    // a failed creation does not use up the full 30 seconds. The update inside the loop is what
    // lets finished work be taken in.
    while (!models_->find(shape_path_) && models_->statistics().loading > 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      models_->update(1);
    }
    return models_->find(shape_path_) ? std::string() : std::string("GPU shape model creation failed.");
  }

  void detach() override { models_.reset(); }

  void update(renderer::ModelRenderer&, ViewerCamera& camera, const SceneClock& clock,
              const SceneInput& input) override {
    // Stored even when there are no models, because capture_report is given no camera.
    eye_ = camera.eye();
    if (!models_) return;
    // Reloading comes before the library update and the lookup, so the model pointer used below is
    // fetched after any change.
    reload_changed_content(setup_, *models_, reloaded_files_);
    models_->update(1);
    if (const renderer::RenderModel* model = models_->find(shape_path_)) {
      const auto [frames, rate] = model->animation_info();
      const ActionSet<SceneAction> actions = scene_actions(input);
      animation_frame_ =
          step_animation_frame(animation_frame_, frames, rate, actions[SceneAction::animation_forward],
                               actions[SceneAction::animation_back], clock.dt);
    }
  }

  void draw_panel(ViewerCamera& camera) override {
    for (const std::string& line :
         shape_panel_lines(shape_path_.text, camera.eye(), animation_frame_, frames()))
      ImGui::TextUnformatted(line.c_str());
    draw_content_section(setup_, models_.get(), reloaded_files_);
  }

  // The panel's lines as the last update's camera saw the shape.
  std::string capture_report() const override {
    std::string text;
    for (const std::string& line : shape_panel_lines(shape_path_.text, eye_, animation_frame_, frames()))
      text += "panel: " + line + "\n";
    return text;
  }

  void submit(renderer::ModelRenderer& renderer, const FrameView&) override {
    if (!models_) return;
    if (const renderer::RenderModel* model = models_->find(shape_path_))
      renderer.submit_animated(*model, glm::mat4(1.0f), animation_frame_);
  }

 private:
  SceneSetup setup_;
  std::size_t reloaded_files_ = 0;
  renderer::StreamedModelAsset asset_;
  // True until the first attach has passed asset_ on; it guards against adding the emptied asset
  // again.
  bool asset_pending_ = true;
  core::VirtualPath shape_path_;
  std::unique_ptr<renderer::ModelLibrary> models_;
  float animation_frame_ = 0.0f;
  glm::vec3 eye_{0.0f};

  // The frames of the model's first animation; 0 without one or without the model.
  std::uint32_t frames() const {
    // May be called while detached, as the panel and the report do not check models_ themselves.
    const renderer::RenderModel* model = models_ ? models_->find(shape_path_) : nullptr;
    return model ? model->animation_info().first : 0;
  }
};

// Why a loaded shape cannot be drawn; empty when it can.
std::string shape_problem(const renderer::StreamedModelAsset& asset) {
  if (!asset.error.empty()) return asset.error;
  if (!asset.shape.error.empty()) return asset.shape.error;
  if (asset.shape.vertices.empty() || asset.shape.indices.empty() || asset.shape.draws.empty())
    return "no drawable triangles";
  return {};
}

}  // namespace

// Exactly one half of the pair is filled: a scene with an empty text, or null with the reason. The
// check runs before the asset is moved into the scene.
std::pair<std::unique_ptr<ViewerScene>, std::string> make_shape_scene(SceneSetup setup,
                                                                      const core::VirtualPath& shape_path) {
  renderer::TextureVariant variant;
  variant.night = 0;
  variant.season = 1;
  variant.weather = 0;
  variant.fullbright_day = 0;
  renderer::StreamedModelAsset asset =
      renderer::load_streamed_model_asset(*setup.vfs, shape_path, {}, nullptr, variant);
  const std::string problem = shape_problem(asset);
  if (!problem.empty()) return {nullptr, "Shape load failed: " + problem};
  return {std::make_unique<ShapeScene>(std::move(setup), std::move(asset)), std::string()};
}

}  // namespace tarvelo::viewer
