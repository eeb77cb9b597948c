#pragma once
// The window loop's state and its stages: run_window_viewer starts it, runs its frames and ends
// it. What the loop owns is released in reverse order of creation whatever the exit path.

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/viewer/shell/capture/capture_script.h"
#include "tarvelo/viewer/shell/capture/screenshot.h"
#include "tarvelo/viewer/shell/frame/frame_stats.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/frame/viewer_state.h"
#include "tarvelo/viewer/shell/window/window_geometry.h"
#include "tarvelo/viewer/shell/window/window_input.h"
#include "tarvelo/viewer/shell/window/window_surface.h"
#include "tarvelo/viewer/shell/window/window_viewer.h"

struct GLFWwindow;

namespace tarvelo::renderer {
class DepthExport;
class ModelRenderer;
class SceneEffects;
class TaskPool;
class ToneCurve;
}  // namespace tarvelo::renderer

namespace tarvelo::audio {
class AudioEngine;
}  // namespace tarvelo::audio

namespace tarvelo::viewer {

struct LoopResources {
  renderer::GpuDevice gpu;
  bool glfw = false;
  GLFWwindow* window = nullptr;
  WindowSurface surface;
  std::unique_ptr<renderer::ModelRenderer> renderer;
  std::unique_ptr<renderer::SceneEffects> effects;
  std::unique_ptr<renderer::TaskPool> pool;
  std::optional<WindowGeometry> geometry;
  std::unique_ptr<renderer::GpuTimer> timer;
  std::unique_ptr<audio::AudioEngine> audio;
  std::unique_ptr<renderer::DepthExport> depth_copy;
  std::unique_ptr<renderer::ToneCurve> tone_curve;

  LoopResources();
  ~LoopResources();
  LoopResources(const LoopResources&) = delete;
  LoopResources& operator=(const LoopResources&) = delete;
};

class WindowLoop {
 public:
  WindowLoop(ViewerScene& scene, const WindowOptions& options, const WindowLoopFaults& faults);

  // Device, window, surface, renderer, effects, interface and sound, then the scene attached; 0,
  // else the exit code of the stage that failed.
  int start();
  bool running() const;
  // One frame; false once the capture frame is taken.
  bool frame();
  // The capture's picture and report; the scene detached. The exit code.
  int finish();

 private:
  // What one frame's stages hand on to the next.
  struct Frame {
    SceneStatus status;
    SceneInput input;
    bool background = false;
    bool waited_out = false;
    double start = 0.0;
    double dt = 0.0;
    float step = 0.0f;
    SceneEnvironment environment;
    bool capture_due = false;
    bool reshade_active = false;
    std::uint32_t width = 0, height = 0;
    bool shown = false, drawn = false, experimental = false, parallel = false;
    FrameView view;
    float near = 0.0f, far = 0.0f;
  };

  void wait_for_events(Frame& f);
  void handle_window_keys(Frame& f);
  void update_scene(Frame& f);
  void draw_interface();
  // False when the interface's picture is unchanged in an idle menu, or the window is minimised.
  bool size_frame(Frame& f);
  void set_up_view(Frame& f);
  void record_depth_passes(Frame& f, WGPUCommandEncoder encoder);
  void record_main_pass(Frame& f, WGPUCommandEncoder encoder, WGPUTexture texture,
                        WGPUTextureView frame_view);
  void submit(Frame& f, WGPUCommandEncoder encoder);
  void report_performance(const Frame& f);

  ViewerScene& scene_;
  const WindowOptions& options_;
  const WindowLoopFaults& faults_;
  const bool capture_;
  LoopResources r_;
  InputState input_;
  bool opengl_ = false;
  std::uint32_t samples_ = 1;
  WGPUTextureFormat surface_format_ = WGPUTextureFormat_Undefined;

  double script_time_ = 0.0;
  bool counted_from_ready_ = false;
  ViewerCamera saved_camera_;
  FrameTimer timer_;
  ClockState clock_;
  ViewerState state_;
  StageClock stages_;
  WindowModeSwitcher switcher_;
  double previous_start_ = 0.0;
  double last_perf_ = 0.0;
  FrameReadback readback_;
  FrameReadback depth_readback_;
  CaptureScript script_;
  bool captured_frame_ = false;
  std::optional<FocusSphere> last_shadow_focus_;  // for the capture's report
  std::vector<renderer::GpuTimerResults> frames_before_capture_;
  bool drawn_before_ = false;
  bool idle_waits_ = false;
  int quiet_frames_ = 0;
  std::uint64_t last_picture_ = 0;
  std::uint64_t seen_events_ = 0;
};

}  // namespace tarvelo::viewer
