// The route scene's inspector: it owns the inspector and hands it the train view behind the
// scene's trains.

#include "tarvelo/viewer/panels/scene_inspector_adapter.h"

#include "tarvelo/viewer/panels/inspector.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"

namespace tarvelo::viewer {
namespace {

// Forwards each call to the one Inspector it owns. The scene's world is turned into a fresh
// context for every call that takes one, so the adapter itself keeps nothing of the world between
// calls.
class InspectorWindow final : public SceneInspector {
 public:
  bool& open() override { return inspector.open; }
  // A closed inspector claims no clicks, even while its own choose_with_click flag stays set.
  bool chooses_with_click() const override { return inspector.open && inspector.choose_with_click; }
  void draw(const InspectorWorld& world) override { inspector.draw(context(world)); }
  void outline(const InspectorWorld& world, std::vector<renderer::WorldLine>& lines) const override {
    inspector.outline_pick(context(world), lines);
  }
  void choose_at(const glm::vec3& origin, const glm::vec3& direction, const InspectorWorld& world) override {
    inspector.choose_at(origin, direction, context(world));
  }
  std::string report(const InspectorWorld& world) const override {
    return inspector.describe_pick(context(world));
  }
  // Hands out a camera move once: the pending flag is cleared before the eye and target are
  // returned, so a second call gives nullopt until the inspector raises the flag again.
  std::optional<InspectorCameraMove> take_camera_request() override {
    if (!inspector.camera_request.pending) return std::nullopt;
    inspector.camera_request.pending = false;
    return InspectorCameraMove{inspector.camera_request.eye, inspector.camera_request.target};
  }

  // A world without trains gives a null train view.
  static Inspector::Context context(const InspectorWorld& world) {
    return {world.objects, world.models, world.content, world.trains ? train_view_of(*world.trains) : nullptr,
            world.content_root};
  }

  Inspector inspector;
};

}  // namespace

std::unique_ptr<SceneInspector> make_scene_inspector() { return std::make_unique<InspectorWindow>(); }

}  // namespace tarvelo::viewer
