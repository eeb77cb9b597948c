// The window loop's start, in order: device, window, surface, renderer, effects, interface and
// sound, then the scene; and its end: the capture's picture and report.
#include <webgpu/wgpu.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/platform/quiet_probes.h"
#include "tarvelo/renderer/device/gpu_info.h"
#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/effects/depth_export.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/effects/tone_curve.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/capture/reshade_depth.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/start/loading_stages.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/view_saving.h"
#include "tarvelo/viewer/shell/window/frame_near_plane.h"
#include "tarvelo/viewer/shell/window/window_viewer_report.h"
#include "window_loop.h"

namespace tarvelo::viewer {

namespace {

constexpr std::size_t capture_gpu_frames = 40;  // the capture report's frames of the pass timer

// A display server that is busy with many clients now and then refuses a connection for a
// moment: a few more tries before the run gives up.
std::string glfw_error;

bool start_glfw() {
  platform::quiet_window_system_probe();
  // Set before glfwInit, which GLFW allows, so that errors of the initialisation itself are
  // caught. The text is copied because GLFW owns the string.
  glfwSetErrorCallback([](int, const char* description) { glfw_error = description ? description : ""; });
  // Four tries with 250 ms between them wait 750 ms in all before giving up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (glfwInit()) return true;
  }
  std::fputs("GLFW initialization failed.\n", stderr);
  if (!glfw_error.empty()) std::fprintf(stderr, "%s\n", glfw_error.c_str());
  return false;
}

// The option wins over the saved setting; a missing or unreadable setting leaves the choice to
// backend_auto.
int start_backend(const WindowOptions& options) {
  if (options.backend) return int(*options.backend);
  if (const auto text = read_setting("backend"))
    if (const auto parsed = renderer::parse_backend_setting(*text)) return *parsed;
  return renderer::backend_auto;
}

void print_antialiasing(std::uint32_t used, std::uint32_t asked) {
  std::string line = "antialiasing: ";
  if (used < 2)
    line += "off";
  else
    line += std::to_string(used) + "x MSAA, alpha-to-coverage";
  // With used 1 and asked 4 the line reads "antialiasing: off (4x asked: not offered by this
  // device)", then the anisotropy part.
  if (used != asked) line += " (" + std::to_string(asked) + "x asked: not offered by this device)";
  const std::uint16_t anisotropy = renderer::sampler_anisotropy(16);
  line += anisotropy > 1 ? ", anisotropy " + std::to_string(anisotropy) + "x\n"
                         : std::string(", anisotropy off (the device rasterises on the CPU)\n");
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// The saved size and maximised flag always apply; the position only when it lies on a monitor.
WindowGeometry start_geometry(const char* key) {
  WindowGeometry geometry;
  geometry.key = key;
  if (const std::optional<WindowGeometry> saved = read_window_geometry(key)) {
    geometry = *saved;
    // Clearing valid makes open_window skip glfwSetWindowPos, which leaves the placement to the
    // window system.
    if (!position_on_monitors(geometry, monitor_work_areas())) geometry.valid = false;
  }
  return geometry;
}

// The window is made hidden, placed, then shown: the position cannot be given as a hint. A
// capture's window is the capture's size, out of sight and never focused.
GLFWwindow* open_window(const WindowOptions& options, bool capture, bool fail,
                        std::optional<WindowGeometry>& kept) {
  const char* geometry_key = options.menu_window ? "window_menu" : "window_game";
  WindowGeometry geometry;
  geometry.key = geometry_key;
  if (capture) {
    geometry.width = int(options.capture_width);
    geometry.height = int(options.capture_height);
  } else {
    geometry = start_geometry(geometry_key);
  }
  glfwDefaultWindowHints();
  // GLFW must create no OpenGL context of its own, since WebGPU presents through a surface made on
  // this window.
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  if (capture) {
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  }
  glfwWindowHint(GLFW_MAXIMIZED, !capture && geometry.maximized ? GLFW_TRUE : GLFW_FALSE);
  GLFWwindow* window =
      fail ? nullptr
           : glfwCreateWindow(geometry.width, geometry.height, options.title.c_str(), nullptr, nullptr);
  if (!window) return nullptr;
  if (capture)
    glfwSetWindowPos(window, -20000, -20000);
  else if (geometry.valid)
    glfwSetWindowPos(window, geometry.x, geometry.y);
  glfwShowWindow(window);
  // A capture leaves kept empty, so its size and off-screen position do not reach the settings.
  if (!capture) {
    // Valid can stay false only when an entry is stored, for example one whose position lies on no
    // monitor. The next track of an unmaximised window then counts as a change, and the place the
    // window system chose replaces the stored one.
    geometry.valid = geometry.valid || !read_setting(geometry_key);
    kept = geometry;
  }
  return window;
}

}  // namespace

// Defined here, where the types that the header only declares are complete, as unique_ptr needs in
// order to destroy them.
LoopResources::LoopResources() = default;

// The order matters: the surface goes before its window, the window before glfwTerminate, and the
// device last, after what was built on it. This also runs after a failed start, when the members
// of later stages are still null.
LoopResources::~LoopResources() {
  audio.reset();
  shutdown_imgui();
  pool.reset();
  // The shared pointer is cleared before the timer is freed, so nothing can reach a destroyed
  // timer through it.
  renderer::GpuTimer::set_current(nullptr);
  timer.reset();
  effects.reset();
  depth_copy.reset();
  tone_curve.reset();
  renderer.reset();
  surface.release();
  // Track waits for a second without change, so a move made just before closing is still pending
  // and is written here.
  if (geometry && geometry->pending) geometry->save();
  if (window) glfwDestroyWindow(window);
  if (glfw) glfwTerminate();
  gpu.release_webgpu();
}

// The scene, options and faults are held by reference and must outlive the loop. A non-empty
// capture path is what makes the run a capture.
WindowLoop::WindowLoop(ViewerScene& scene, const WindowOptions& options, const WindowLoopFaults& faults)
    : scene_(scene),
      options_(options),
      faults_(faults),
      capture_(!options.capture_path.empty()),
      clock_{double(options.time_of_day), options.time_speed, options.season, options.weather},
      script_(options) {}

// Returns 3 for the device, 5 for GLFW, 6 for the window, 7 for the surface and 8 for the
// renderer, effects, ImGui or scene. Each stage builds on what earlier ones put into r_, and after
// a failure r_'s destructor releases it. Running and finish need the window and renderer, so they
// may follow only a start that returned 0. The faults make the window, surface or renderer stage
// fail on request.
int WindowLoop::start() {
  LoadingStages& stages = start_stages();
  stages.restart(steady_clock_ns());

  r_.gpu = renderer::create_gpu_device_with_fallback(start_backend(options_));
  if (!r_.gpu.device) {
    std::fprintf(stderr, "WebGPU device failed: %s\n", r_.gpu.error.c_str());
    return 3;
  }
  print_gpu_info(r_.gpu.adapter);
  {
    WGPUQueue queue = wgpuDeviceGetQueue(r_.gpu.device);
    r_.timer = std::make_unique<renderer::GpuTimer>(r_.gpu.device, queue);
    wgpuQueueRelease(queue);
  }
  // Without a query set the timer is dropped: set_current gets null, and the later checks of
  // r_.timer leave GPU timing out of the start facts and the capture report.
  if (!r_.timer->has_query_set()) r_.timer.reset();
  renderer::GpuTimer::set_current(r_.timer.get());
  stages.mark("device", steady_clock_ns());
  // A prefix test, so a longer name that begins with "OpenGL" counts too.
  opengl_ = std::string(renderer::backend_name(r_.gpu.adapter)).rfind("OpenGL", 0) == 0;

  if (!start_glfw()) return 5;
  // Set only after success, so the destructor calls glfwTerminate only when GLFW has started.
  r_.glfw = true;
  r_.window = open_window(options_, capture_, faults_.no_window, r_.geometry);
  if (!r_.window) return 6;
  install_input_callbacks(r_.window, input_);

  renderer::set_plain_filtering(renderer::runs_on_cpu(r_.gpu.adapter));
  samples_ = renderer::supported_msaa_samples(r_.gpu, options_.msaa);
  renderer::set_frame_sample_count(samples_);
  const bool hdr = options_.hdr && !options_.menu_window;
  renderer::set_hdr_frame(hdr);
  if (hdr) std::puts("HDR frame: Rgba16Float, tone curve (AgX in the experimental path)");
  print_antialiasing(samples_, options_.msaa);

  if (!faults_.no_surface)
    r_.surface = choose_surface_format(r_.gpu, r_.window, capture_, samples_, hdr,
                                       capture_ ? options_.capture_width : 1280,
                                       capture_ ? options_.capture_height : 720);
  if (!r_.surface.configured) return 7;
  surface_format_ = r_.surface.config.format;
  const WGPUTextureFormat frame_format = r_.surface.frame_format();
  stages.mark("window", steady_clock_ns());

  if (!faults_.no_renderer)
    r_.renderer = std::make_unique<renderer::ModelRenderer>(r_.gpu.device, frame_format);
  // The renderer is built for frame_format, while the tone curve and ImGui get the surface's own
  // format; the curve exists only with HDR.
  if (hdr) r_.tone_curve = std::make_unique<renderer::ToneCurve>(r_.gpu.device, surface_format_);
  if (!r_.renderer || !r_.renderer->is_ready()) {
    std::fputs("Model renderer initialization failed.\n", stderr);
    return 8;
  }
  r_.renderer->set_shading_path(opengl_ ? 0 : (options_.experimental ? 1 : 0));
  r_.renderer->set_merge_identical(options_.batching);

  r_.effects = std::make_unique<renderer::SceneEffects>(r_.gpu.device);
  r_.pool = std::make_unique<renderer::TaskPool>(
      renderer::task_pool_threads_for(std::thread::hardware_concurrency()));
  r_.renderer->set_task_pool(r_.pool.get());
  if (!r_.effects->is_ready()) {
    std::fputs("Scene effects initialization failed.\n", stderr);
    return 8;
  }
  r_.renderer->set_effects_bind_group(r_.effects->bind_group());
  limit_interface_side(float(r_.surface.max_extent));
  if (!init_imgui(r_.window, r_.gpu.device, surface_format_, samples_, options_.menu_window, hdr)) {
    std::fputs("ImGui initialization failed.\n", stderr);
    return 8;
  }
  set_language(read_setting("language") == "en" ? 1 : 0);
  load_control_settings();
  stages.mark("pipelines", steady_clock_ns());

  if (opengl_)
    std::puts(
        "OpenGL: the experimental renderer and the depth copy for ReShade are not available (wgpu cannot "
        "read "
        "depth textures with textureLoad in GLSL); the RTS path only.");
  renderer::async_model_creation = !opengl_;

  if (options_.sound) {
    std::ostringstream silent;
    // Sound is optional: without an engine the collected reason is printed and the start goes on,
    // with a null audio pointer handed to the scene and the settings.
    r_.audio = audio::open_sound(options_.sound_offline, silent);
    if (r_.audio)
      r_.audio->set_master_volume(options_.volume);
    else
      std::fputs(silent.str().c_str(), stdout);
    std::fflush(stdout);
  }
  stages.mark("sound", steady_clock_ns());

  const SceneGpu scene_gpu{r_.gpu.device, frame_format, r_.renderer.get(), r_.audio.get()};
  if (std::string error = scene_.attach(scene_gpu, input_.camera); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    // Detached here because finish, which does it otherwise, does not belong after a failed start.
    scene_.detach();
    return 8;
  }

  // Applied after attach, which is also handed the camera and could set it; saved_camera_ then
  // holds the view the run really starts with.
  if (options_.initial_view) apply_view(*options_.initial_view, scene_.world_origin(), input_.camera);
  saved_camera_ = input_.camera;
  r_.surface.set_vsync(options_.vsync);

  StartFacts facts;
  // Read after set_vsync, so the settings show the mode obtained and not the one asked for. Fifo
  // waits for the display; when uncapped_mode is Fifo as well, there is nothing to switch to.
  facts.vsync = r_.surface.config.presentMode == WGPUPresentMode_Fifo;
  facts.vsync_switchable = r_.surface.uncapped_mode != WGPUPresentMode_Fifo;
  facts.gpu_timing = r_.timer != nullptr;
  facts.backend_name = renderer::backend_name(r_.gpu.adapter);
  facts.opengl = opengl_;
  facts.hdr = hdr;
  state_.settings =
      start_frame_settings(options_, facts, load_settings(), rts_config_fov(options_.content_root));
  state_.settings.audio = r_.audio.get();
  state_.settings.msaa_used = samples_;
  // Taken at the end, so the time spent loading lies before the first frame's interval.
  previous_start_ = glfwGetTime();
  last_perf_ = previous_start_;
  idle_waits_ = options_.menu_window && !capture_;
  return 0;
}

bool WindowLoop::running() const { return !glfwWindowShouldClose(r_.window); }

int WindowLoop::finish() {
  int code = 0;
  if (capture_) {
    const bool written = captured_frame_ && write_ppm(r_.gpu.instance, r_.gpu.device, readback_,
                                                      surface_format_, options_.capture_path);
    // Without a captured frame write_ppm is not called, so a readback buffer that already exists
    // is released here.
    if (!captured_frame_ && readback_.buffer) wgpuBufferRelease(readback_.buffer);
    std::printf("%s%s\n", written ? "captured: " : "capture failed: ", options_.capture_path.c_str());
    std::fputs(capture_report(state_.stats, *r_.renderer, script_.switch_report(scene_),
                              script_.scene_report(scene_), r_.effects->statistics())
                   .c_str(),
               stdout);
    std::fputs(view_report(input_.camera, last_shadow_focus_, scene_.world_origin()).c_str(), stdout);
    if (options_.capture_report && r_.timer)
      std::fputs(gpu_frames_report(frames_before_capture_, capture_gpu_frames).c_str(), stdout);
    if (depth_readback_.buffer) {
      ReshadeDepth::report(r_.gpu.instance, r_.gpu.device, depth_readback_,
                           frame_near_plane(state_.settings, scene_, input_.camera),
                           input_.camera.far_plane());
    }
    // A capture whose driving steps stopped short shows where they stopped, and fails.
    const std::string failure = scene_.capture_failure();
    if (!failure.empty()) std::printf("capture failed: %s\n", failure.c_str());
    std::fflush(stdout);
    // A picture that was written although the scene reports a failure prints both "captured:" and
    // "capture failed:" and returns 3. A run without a capture returns 0.
    code = written && failure.empty() ? 0 : 3;
  }
  // Outside the capture branch, so every finished run detaches the scene while the renderer,
  // device and sound it was attached to still exist.
  scene_.detach();
  return code;
}

}  // namespace tarvelo::viewer
