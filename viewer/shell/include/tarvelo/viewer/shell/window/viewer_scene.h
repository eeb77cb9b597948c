#pragma once
// The contract between the window loop and what its window shows. The loop owns the window, the
// device, the model renderer and the interface; the scene owns what it shows and simulates.

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/renderer/effects/scene_environment.h"
#include "tarvelo/renderer/effects/shadow_focus.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/key_bindings.h"

namespace tarvelo::renderer {
class ModelRenderer;
class TaskPool;
}  // namespace tarvelo::renderer

namespace tarvelo::audio {
class AudioEngine;
}  // namespace tarvelo::audio

namespace tarvelo::viewer {

struct SceneGpu {
  WGPUDevice device = nullptr;
  WGPUTextureFormat color_format = WGPUTextureFormat_Undefined;
  renderer::ModelRenderer* renderer = nullptr;
  audio::AudioEngine* audio = nullptr;
};

struct SceneStatus {
  bool ready = true;
  // Loaded but not yet ready: the loop draws the scene once behind the loading screen, and the
  // scene waits for that frame's GPU work before it is ready, so that the shaders a driver builds
  // at their first use are built before readiness.
  bool draw_unseen = false;
  bool hold_clock = false;
  float progress = 1.0f;
  const char* message = "";
  std::string detail;
  const char* title = nullptr;  // the screen's headline; null: "Loading" (translated when drawn)
};

struct SceneClock {
  std::int32_t seconds = 0;
  double time_of_day = 0.0;
  float dt = 0.0f;
  float speed = 1.0f;
  std::uint8_t season = 1;
  std::uint8_t weather = 0;
  bool background = false;
};

struct KeyEvent {
  std::int32_t key = 0;
  bool pressed = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// What the keyboard and mouse did in one frame: the keys as they stood (each library reads its
// own actions from them through its binding table), the cursor and the wheel.
struct SceneInput {
  KeyboardFrame keys;
  // Where a capture run has the camera look, beside the keys.
  glm::vec3 focus_point{0.0f};
  bool has_focus_point = false;
  bool cursor_in_window = false;
  float cursor_ndc_x = 0.0f, cursor_ndc_y = 0.0f;
  bool clicked = false, released = false, left_held = false;
  float cursor_x = 0.0f, cursor_y = 0.0f;
  float wheel = 0.0f;
  std::vector<KeyEvent> key_events;
  friend bool operator==(const SceneInput&, const SceneInput&) = default;
};

struct FrameView {
  glm::vec3 eye{0.0f};
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  float fov = 0.0f;
  float zoom = 1.0f;
  float aspect = 1.0f;
  float width = 0.0f;
  float height = 0.0f;
  WGPUBindGroup effects_bind_group = nullptr;
  float shadow_reach = 0.0f;
  renderer::TaskPool* task_pool = nullptr;
};

// The scene's shadow focus goes to the scene effects as it is, its map's up direction with it.
using FocusSphere = renderer::ShadowFocus;

// The fixed light of scenes without an environment of their own.
SceneEnvironment fixed_light_environment();

class ViewerScene {
 public:
  virtual ~ViewerScene() = default;
  virtual std::string_view display_name() const = 0;
  // Empty on success, else an English error text.
  virtual std::string attach(const SceneGpu& gpu, ViewerCamera& camera) = 0;
  virtual void detach() = 0;
  virtual void update(renderer::ModelRenderer& renderer, ViewerCamera& camera, const SceneClock& clock,
                      const SceneInput& input) = 0;
  virtual SceneEnvironment environment() { return fixed_light_environment(); }
  virtual void draw_background(WGPURenderPassEncoder, const FrameView&) {}
  virtual void submit(renderer::ModelRenderer& renderer, const FrameView& view) = 0;
  virtual void draw_after_models(WGPURenderPassEncoder, const FrameView&) {}
  virtual void draw_after_opaque(WGPURenderPassEncoder, const FrameView&) {}
  virtual void draw_depth(WGPURenderPassEncoder, std::uint32_t, const glm::mat4&, renderer::DepthPassKind) {}
  virtual void before_shadow_passes() {}
  virtual void record_offscreen(WGPUCommandEncoder, const FrameView&) {}
  virtual void draw_late(WGPURenderPassEncoder, const FrameView&) {}
  virtual WGPUQuerySet occlusion_query_set() { return nullptr; }
  virtual void after_main_pass(WGPUCommandEncoder) {}
  virtual void after_submit() {}
  virtual std::optional<formats::RoutePosition> world_origin() const { return std::nullopt; }
  virtual void draw_panel(ViewerCamera&) {}
  virtual bool cab_keys_active() const { return false; }
  virtual bool wants_close() const { return false; }
  virtual bool handles_escape() const { return false; }
  // A capture keeps the interface off the picture unless a window of the scene is the subject.
  virtual bool capture_shows_interface() const { return false; }
  virtual void draw_capture_interface(ViewerCamera&) {}
  virtual bool in_cab() const { return false; }
  virtual void set_cab_switch(std::int32_t, std::uint32_t) {}
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(std::uint32_t) const {
    return std::nullopt;
  }
  virtual std::string stats_line() const { return {}; }
  virtual std::optional<double> take_server_time() { return std::nullopt; }
  virtual bool holds_time() const { return false; }
  virtual SceneStatus status() const { return {}; }
  virtual std::optional<glm::mat4> car_view_pose(std::uint64_t) const { return std::nullopt; }
  virtual void view_driven_cab() {}
  virtual bool seated_in_cab() const { return false; }
  virtual bool has_train_panel() const { return false; }
  virtual void draw_train_panel() {}
  virtual void open_car_menu(std::uint64_t) {}
  virtual void uncouple_at(std::uint64_t) {}
  virtual void drive_train(std::uint64_t) {}
  // A capture run's driving steps, worked through the frame's keys; true while some remain.
  virtual bool capture_driving(const std::string&, SceneInput&) { return false; }
  // Why a capture run cannot count as done, in English (driving steps that stopped short, content
  // that was lost, the player's train that could not be made); empty when nothing failed.
  virtual std::string capture_failure() const { return {}; }
  virtual void test_boarding(std::uint64_t) {}
  virtual void test_passage(std::uint64_t) {}
  virtual std::string car_menu_report() const { return {}; }
  virtual void confirm_message() {}
  virtual void report_activity() {}
  virtual std::string inspector_report() const { return {}; }
  virtual std::string tape_report() const { return {}; }
  // Every text the window's message area showed, in order, each on a line of its own.
  virtual std::vector<std::string> screen_messages() const { return {}; }
  // The scene's own lines of a capture's report, each ending in a line break; empty for none.
  virtual std::string capture_report() const { return {}; }
  virtual std::optional<FocusSphere> cab_shadow_focus() const { return std::nullopt; }
  virtual std::optional<FocusSphere> shadow_focus(ViewerCamera&) const { return std::nullopt; }
};

}  // namespace tarvelo::viewer
