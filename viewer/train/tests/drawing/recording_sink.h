#pragma once
// A draw sink that records what the train drawing hands it, over models made on demand.

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tarvelo/viewer/train/drawing/train_draw_sink.h"

namespace tarvelo::viewer::testing {

struct Drawn {
  std::string path;
  glm::mat4 placement;
  std::vector<renderer::PartOverride> parts;
  bool shadow_only = false;
  bool with_parts = false;  // a cab, with its screens' textures
  bool late = false;
  std::size_t textures = 0;
  std::int32_t mark = 0;  // the passage door opening it was marked with
};

class RecordingSink : public TrainDrawSink {
 public:
  // Every path has a model of this bounding radius, its centre at the placement's origin, unless
  // `bounds` names it (centre and radius); paths in `missing` have none loaded.
  explicit RecordingSink(float radius) : radius_(radius) {}
  const renderer::RenderModel* find(const core::VirtualPath& path) const override {
    if (missing.contains(path.key)) return nullptr;
    auto& model = models_[path.key];
    if (!model) {
      auto impl = std::make_shared<renderer::RenderModel::Impl>();
      impl->path = path;
      const auto it = bounds.find(path.key);
      const std::array<float, 4> b = it != bounds.end() ? it->second : std::array<float, 4>{0, 0, 0, radius_};
      impl->bounds = {b[0], b[1], b[2], b[3]};
      model = renderer::RenderModel(impl);
    }
    return &model;
  }
  void submit(const renderer::RenderModel& m, const glm::mat4& p) override {
    drawn.push_back({m.name().text, p, {}});
  }
  void submit_posed(const renderer::RenderModel& m, const glm::mat4& p,
                    std::span<const renderer::PartOverride> parts) override {
    drawn.push_back({m.name().text, p, {parts.begin(), parts.end()}});
  }
  void submit_marked(const renderer::RenderModel& m, const glm::mat4& p) override {
    drawn.push_back({m.name().text, p, {}, true});
  }
  void set_last_instance_object(std::int32_t) override {}
  void submit_with_parts(const renderer::RenderModel& m, const glm::mat4& p,
                         std::span<const renderer::PartOverride> parts,
                         std::span<const renderer::TextureOverride> textures, bool late) override {
    drawn.push_back({m.name().text, p, {parts.begin(), parts.end()}, false, true, late, textures.size()});
  }
  void set_last_instance_car(std::int32_t mark) override {
    if (!drawn.empty()) drawn.back().mark = mark;
  }
  std::shared_ptr<renderer::GpuTexture> shared_texture(const core::VirtualPath&) override {
    return std::make_shared<renderer::GpuTexture>();
  }

  // The instances of one path, in order.
  std::vector<Drawn> of(const core::VirtualPath& path) const {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn)
      if (d.path == path.text) out.push_back(d);
    return out;
  }

  std::vector<Drawn> drawn;
  std::set<std::string> missing;
  std::map<std::string, std::array<float, 4>> bounds;

 private:
  float radius_;
  mutable std::map<std::string, renderer::RenderModel> models_;
};

}  // namespace tarvelo::viewer::testing
