#pragma once
// The route's signals inside the route scene: a background load of the signal configuration,
// scripts, light textures and the signal objects of every world tile; the signal system built
// from them and stepped in fixed 0.05 s steps; the lamps, hidden decor and aspect posts drawn
// over the signal shapes; the "Signals" panel section and the on-screen labels.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/route/route_signal_database.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_program.h"
#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/renderer/overlays/light_sprites.h"
#include "tarvelo/renderer/overlays/line_renderers.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvelo::formats {
struct ShapeModel;
}
namespace tarvelo::renderer {
class ModelLibrary;
struct LoadedObject;
}  // namespace tarvelo::renderer
namespace tarvelo::simulation {
class TrackNetwork;
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

struct FrameView;

struct SignalWorldKey {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  uint32_t uid = 0;
  auto operator<=>(const SignalWorldKey&) const = default;
};

struct SignalLightImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // RGBA8, rows top to bottom
};

struct SignalNameLabel {
  formats::RoutePosition position;
  std::string name;
};

// What the sprite sizing of one frame depends on.
struct SignalSpriteSizing {
  bool real_size = false;  // the "signal_lights_real_size" graphics setting
  float zoom = 1.0f;
};

class SignalView {
 public:
  struct Loaded {
    formats::RouteSignalDatabase units;
    std::shared_ptr<const formats::SignalConfig> config;
    std::map<std::string, SignalLightImage> light_textures;  // lower-cased name
    std::shared_ptr<const formats::SignalScriptFile> scripts;
    std::vector<formats::WorldObjectPlacement> signal_objects;
    std::vector<formats::UnreadableWorldTile> unreadable_tiles;  // their signals are missing
    std::string error;
  };

  SignalView(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route, formats::RoutePosition origin,
             simulation::TrackNetwork& network);
  ~SignalView();
  SignalView(const SignalView&) = delete;
  SignalView& operator=(const SignalView&) = delete;

  void attach_renderers(WGPUDevice device, WGPUTextureFormat colour_format);

  // Stepping (signal_view_update.cpp).
  void update(float dt, simulation::Train* player_train, std::span<simulation::Train* const> trains,
              const glm::vec3& eye);
  void set_train_distance_callback(std::function<std::optional<double>(const simulation::Train&)> callback);
  void set_driven_train_callback(std::function<bool(const simulation::Train&)> callback);
  std::string object_name(uint32_t index) const;
  bool loading() const { return !system && load_task.valid(); }
  // The world tiles the load could not read, handed out once.
  std::vector<formats::UnreadableWorldTile> take_unreadable_tiles();

  // Drawing (signal_view_drawing.cpp).
  std::vector<renderer::PartOverride> part_overrides(const renderer::LoadedObject& object,
                                                     const renderer::ModelLibrary& models) const;
  std::vector<renderer::PartOverride> part_overrides(const renderer::LoadedObject& object,
                                                     const formats::ShapeModel* shape) const;
  void submit(std::span<const renderer::LoadedObject> objects, const renderer::ModelLibrary& models,
              const glm::vec3& eye, float max_distance, const SignalSpriteSizing& sizing);
  // The same with the shapes looked up by the caller (null: not loaded).
  void submit(std::span<const renderer::LoadedObject> objects,
              const std::function<const formats::ShapeModel*(const core::VirtualPath&)>& shape_of,
              const glm::vec3& eye, float max_distance, const SignalSpriteSizing& sizing);
  float lens_depth(const core::VirtualPath& model_path, const formats::SignalType& type, int32_t light,
                   const glm::vec3& lamp);
  std::vector<renderer::OverlayVertex> aspect_post_lines(const glm::vec3& eye) const;
  void draw_aspect_posts(WGPURenderPassEncoder pass, const FrameView& view);
  void draw_lights(WGPURenderPassEncoder pass, const FrameView& view, float viewport_height, bool additive);

  // The "Signals" panel section (signal_view_panel.cpp).
  void draw_window();

  // Labels and markers (signal_view_labels.cpp).
  void add_signal_labels(std::vector<WorldLabel>& labels, const glm::vec3& eye, float max_distance) const;
  void add_name_labels(std::vector<WorldLabel>& labels, const glm::vec3& eye) const;
  void add_head_markers(std::vector<renderer::WorldLine>& lines, const glm::vec3& eye,
                        float max_distance) const;

  // A point of the route in the local frame.
  glm::vec3 local_point(int32_t tile_x, int32_t tile_z, double x, double y, double z) const;

  std::shared_ptr<const core::Vfs> vfs;
  core::VirtualPath route;
  formats::RoutePosition origin;
  simulation::TrackNetwork& network;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::future<Loaded> load_task;
  std::unique_ptr<Loaded> loaded;
  std::unique_ptr<simulation::SignalSystem> system;
  std::map<SignalWorldKey, uint32_t> object_index;
  std::unique_ptr<renderer::LightSprites> sprites;
  std::unique_ptr<renderer::OverlayLines> lines;
  std::map<std::string, int32_t> sprite_textures;
  std::map<std::string, int32_t> texture_widths;
  bool textures_uploaded = false;
  bool aspect_posts = false;
  std::vector<renderer::LightSprite> lights;
  std::map<std::string, std::vector<glm::vec3>> lens_shapes;  // by model path key
  std::map<std::tuple<std::string, std::string, int32_t>, float> lens_depths;
  double accumulator = 0;
  simulation::Train* player_train = nullptr;
  glm::vec3 eye{0.0f};
  uint64_t passed = 0;
  uint64_t passed_at_danger = 0;
  std::string last_passed;  // the aspect's name
  bool last_passed_at_danger = false;
  std::string status = "loading signals...";
  std::FILE* log = stdout;  // the load's and the passed signals' lines
  bool lights_on = true;
  std::function<std::optional<double>(const simulation::Train&)> train_distance;
  std::function<bool(const simulation::Train&)> driven_train;
  std::vector<SignalNameLabel> name_labels;
  std::map<uint32_t, std::string> object_names;

 private:
  void build_system();
};

// The load task's work; it stops between world tiles once `cancel` is set.
SignalView::Loaded load_signal_view(const core::Vfs& vfs, const core::VirtualPath& route,
                                    const std::atomic<bool>* cancel = nullptr);

// A head's aspect value as its name, truncated and limited to 0..9.
const char* head_aspect_name(float value);
// Scripts that compiled and assembled; 0 without a script file.
size_t compiled_script_count(const formats::SignalScriptFile* scripts);

// Glow of a lamp from its light texture's rectangle and width (0: width unknown).
float signal_lamp_glow(float u_start, float u_end, int32_t width);

}  // namespace tarvelo::viewer
