// The route scene's track control window: it owns the panel and hands it the train view behind
// the scene's trains.

#include "tarvelo/viewer/panels/scene_track_control_adapter.h"

#include "tarvelo/viewer/panels/console/dispatcher_console.h"
#include "tarvelo/viewer/panels/track_control_actions.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// Passes the scene's calls on to one panel and one console. Calls that take the trains first ask
// train_view_of for the view, and do nothing when it returns null.
class PanelWindow final : public SceneTrackControl {
 public:
  PanelWindow(const simulation::TrackNetwork& network, const formats::RoutePosition& origin)
      : panel(network, origin) {}

  bool& open() override { return panel.open; }
  bool is_open() const override { return panel.open; }
  void set_camera(const glm::vec3& position, const glm::vec3& forward,
                  const formats::RoutePosition& scene_origin) override {
    panel.camera_position = {position.x, position.y, position.z};
    panel.camera_forward = {forward.x, forward.y, forward.z};
    // The camera position is an offset from this origin, and the map adds the two, so they have to
    // be set together.
    panel.scene_origin = scene_origin;
  }
  void draw(SceneTrains& trains, simulation::SignalSystem* signals) override {
    if (TrainView* view = train_view_of(trains)) panel.draw(*view, signals);
  }
  // Escape is claimed only while a consist is being placed in the open window, where the canvas
  // uses it to drop the placing.
  bool takes_escape() const override { return panel.open && panel.placing.active; }
  std::optional<TrackControlTeleport> take_teleport() override {
    if (!panel.teleport.pending) return std::nullopt;
    // Clearing the flag makes the request a single one: the next call returns nothing until the
    // panel asks again.
    panel.teleport.pending = false;
    const auto& t = panel.teleport;
    return TrackControlTeleport{{t.tile_x, t.tile_z, t.x, t.y, t.z}, t.face, t.yaw};
  }
  void set_signal_names(std::function<std::string(std::uint32_t)> names) override {
    panel.signal_name = std::move(names);
  }
  void draw_console(SceneTrains& trains, PlayClient& client) override {
    TrainView* view = train_view_of(trains);
    if (view && view->vfs()) console.draw(client, *view, &panel, *view->vfs());
  }
  void use_play_client(PlayClient& client, SceneTrains& trains) override {
    TrainView* view = train_view_of(trains);
    if (!view) return;
    // The actions keep the client's address, the raw view pointer and the network's address, so
    // all of these must outlive them or this must be called again.
    panel.actions = make_track_control_actions(
        &client, view->vfs(), [view](std::uint64_t id) { return view->train_by_id(id); }, &panel.network);
  }

  TrackControlPanel panel;
  DispatcherConsole console;
};

}  // namespace

std::unique_ptr<SceneTrackControl> make_scene_track_control(const simulation::TrackNetwork& network,
                                                            const formats::RoutePosition& origin) {
  return std::make_unique<PanelWindow>(network, origin);
}

// Gives null when the window is another implementation of the interface. The pointer belongs to
// the window and is good only as long as it lives.
TrackControlPanel* track_control_panel_of(SceneTrackControl& window) {
  auto* found = dynamic_cast<PanelWindow*>(&window);
  return found ? &found->panel : nullptr;
}

}  // namespace tarvelo::viewer
