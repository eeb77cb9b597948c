#include "tarvelo/viewer/shell/window/window_viewer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <webgpu/wgpu.h>

#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/platform/quiet_probes.h"
#include "tarvelo/renderer/device/gpu_device.h"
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
#include "tarvelo/renderer/overlays/imgui_webgpu_backend.h"
#include "tarvelo/renderer/sky/luminance.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"
#include "tarvelo/viewer/shell/capture/capture_script.h"
#include "tarvelo/viewer/shell/capture/reshade_depth.h"
#include "tarvelo/viewer/shell/capture/screenshot.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/frame/frame_stats.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/frame/viewer_state.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/start/loading_stages.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/view_saving.h"
#include "tarvelo/viewer/shell/window/frame_near_plane.h"
#include "tarvelo/viewer/shell/window/window_geometry.h"
#include "tarvelo/viewer/shell/window/window_input.h"
#include "tarvelo/viewer/shell/window/window_surface.h"
#include "tarvelo/viewer/shell/window/window_viewer_report.h"

namespace tarvelo::viewer {

namespace {

// A display server that is busy with many clients now and then refuses a connection for a
// moment: a few more tries before the run gives up.
std::string glfw_error;

bool start_glfw() {
  platform::quiet_window_system_probe();
  glfwSetErrorCallback([](int, const char* description) { glfw_error = description ? description : ""; });
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (glfwInit()) return true;
  }
  std::fputs("GLFW initialization failed.\n", stderr);
  if (!glfw_error.empty()) std::fprintf(stderr, "%s\n", glfw_error.c_str());
  return false;
}

}  // namespace

bool window_system_available() {
  // Without a display named there is nothing to wait for.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  platform::quiet_window_system_probe();
  glfwSetErrorCallback([](int, const char*) {});
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (glfwInit()) {
      glfwTerminate();
      return true;
    }
  }
  return false;
}

namespace {

constexpr double perf_interval = 10.0;
constexpr size_t capture_gpu_frames = 40;  // the capture report's frames of the pass timer
// The idle menu looks at its game at least this often (seconds), and draws this many frames after
// each input event before it waits again.
constexpr double menu_idle_wait = 0.25;
constexpr int menu_settle_frames = 3;

GpuResults gpu_results_of(const renderer::GpuTimerResults& timed) {
  GpuResults out;
  for (size_t i = 0; i < size_t(gpu_pass_count) && i < timed.milliseconds.size(); ++i) {
    out.ms[i] = timed.milliseconds[i];
    out.measured[i] = timed.seen[i] != 0;
  }
  out.frame_ms = timed.frame_span_ms;
  out.samples = int(timed.frames_measured);
  return out;
}

// What the loop owns; released in reverse order of creation whatever the exit path.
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

  ~LoopResources() {
    audio.reset();
    shutdown_imgui();
    pool.reset();
    renderer::GpuTimer::set_current(nullptr);
    timer.reset();
    effects.reset();
    depth_copy.reset();
    tone_curve.reset();
    renderer.reset();
    surface.release();
    if (geometry && geometry->pending) geometry->save();
    if (window) glfwDestroyWindow(window);
    if (glfw) glfwTerminate();
    gpu.release_webgpu();
  }
};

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
    if (!position_on_monitors(geometry, monitor_work_areas())) geometry.valid = false;
  }
  return geometry;
}

renderer::FrameLighting lighting_of(const SceneEnvironment& env) {
  renderer::FrameLighting l;
  l.sun_diffuse = env.sun_colour;
  l.sun_ambient = env.ambient_colour;
  l.sun_direction = env.light_direction;
  l.fog_colour = env.fog_colour;
  l.fog_start = env.fog_start;
  l.fog_end = env.fog_end;
  l.fog_ring_on = env.fog_ring_on != 0;
  l.sun_way = env.sun_way;
  l.fog_ring = env.fog_ring;
  l.rings = env.rings;
  return l;
}

std::array<float, 3> to_array(const glm::vec3& v) { return {v.x, v.y, v.z}; }

const char* present_mode_name(WGPUPresentMode mode) {
  if (mode == WGPUPresentMode_Immediate) return "Immediate";
  if (mode == WGPUPresentMode_Mailbox) return "Mailbox";
  return "Fifo";
}

// How far the sun's light counts as night: 1 below a luminance of 0.15, 0 above 0.55, smooth between.
float night_weight(const glm::vec4& sun) {
  const float t = std::clamp((renderer::luminance(glm::vec3(sun)) - 0.15f) / 0.4f, 0.0f, 1.0f);
  return 1.0f - t * t * (3.0f - 2.0f * t);
}

// The pass after the tone curve: the frame kept as it is, the interface drawn over it.
void record_interface_pass(WGPUCommandEncoder encoder, WGPUTextureView frame_view, bool draw_interface) {
  WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  colour.view = frame_view;
  colour.loadOp = WGPULoadOp_Load;
  colour.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  desc.colorAttachmentCount = 1;
  desc.colorAttachments = &colour;
  const auto writes = renderer::GpuTimer::pass_writes(renderer::pass_kind::interface);
  if (writes) desc.timestampWrites = &*writes;
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &desc);
  if (draw_interface) renderer::imgui_webgpu_render(ImGui::GetDrawData(), pass);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

struct FrameTexture {
  WGPUTexture texture = nullptr;
  bool owned = false;  // from the surface: released after the frame
};

FrameTexture acquire_frame_texture(WindowSurface& surface) {
  if (surface.offscreen) return {surface.offscreen, false};
  WGPUSurfaceTexture current = WGPU_SURFACE_TEXTURE_INIT;
  wgpuSurfaceGetCurrentTexture(surface.surface, &current);
  if (current.status == WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal ||
      current.status == WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal)
    return {current.texture, true};
  if (current.texture) wgpuTextureRelease(current.texture);
  // A surface that went out of date is configured again; this frame is skipped all the same.
  if (surface.configured && (current.status == WGPUSurfaceGetCurrentTextureStatus_Outdated ||
                             current.status == WGPUSurfaceGetCurrentTextureStatus_Lost))
    wgpuSurfaceConfigure(surface.surface, &surface.config);
  return {};
}

}  // namespace

int run_window_viewer(ViewerScene& scene, const WindowOptions& options) {
  return run_window_viewer(scene, options, WindowLoopFaults{});
}

int run_window_viewer(ViewerScene& scene, const WindowOptions& options, const WindowLoopFaults& faults) {
  const bool capture = !options.capture_path.empty();
  LoopResources r;
  LoadingStages& start = start_stages();
  start.restart(steady_clock_ns());

  r.gpu = renderer::create_gpu_device_with_fallback(start_backend(options));
  if (!r.gpu.device) {
    std::fprintf(stderr, "WebGPU device failed: %s\n", r.gpu.error.c_str());
    return 3;
  }
  print_gpu_info(r.gpu.adapter);
  {
    WGPUQueue queue = wgpuDeviceGetQueue(r.gpu.device);
    r.timer = std::make_unique<renderer::GpuTimer>(r.gpu.device, queue);
    wgpuQueueRelease(queue);
  }
  if (!r.timer->has_query_set()) r.timer.reset();
  renderer::GpuTimer::set_current(r.timer.get());
  start.mark("device", steady_clock_ns());
  const bool opengl = std::string(renderer::backend_name(r.gpu.adapter)).rfind("OpenGL", 0) == 0;

  if (!start_glfw()) return 5;
  r.glfw = true;

  // The window is made hidden, placed, then shown: the position cannot be given as a hint.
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
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  if (capture) {
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  }
  glfwWindowHint(GLFW_MAXIMIZED, !capture && geometry.maximized ? GLFW_TRUE : GLFW_FALSE);
  r.window = faults.no_window
                 ? nullptr
                 : glfwCreateWindow(geometry.width, geometry.height, options.title.c_str(), nullptr, nullptr);
  if (!r.window) return 6;
  if (capture)
    glfwSetWindowPos(r.window, -20000, -20000);
  else if (geometry.valid)
    glfwSetWindowPos(r.window, geometry.x, geometry.y);
  glfwShowWindow(r.window);
  if (!capture) {
    geometry.valid = geometry.valid || !read_setting(geometry_key);
    r.geometry = geometry;
  }

  InputState input;
  install_input_callbacks(r.window, input);

  renderer::set_plain_filtering(renderer::runs_on_cpu(r.gpu.adapter));
  const std::uint32_t samples = renderer::supported_msaa_samples(r.gpu, options.msaa);
  renderer::set_frame_sample_count(samples);
  const bool hdr = options.hdr && !options.menu_window;
  renderer::set_hdr_frame(hdr);
  if (hdr) std::puts("HDR frame: Rgba16Float, tone curve (AgX in the experimental path)");
  print_antialiasing(samples, options.msaa);

  if (!faults.no_surface)
    r.surface =
        choose_surface_format(r.gpu, r.window, capture, samples, hdr, capture ? options.capture_width : 1280,
                              capture ? options.capture_height : 720);
  if (!r.surface.configured) return 7;
  const WGPUTextureFormat surface_format = r.surface.config.format;
  const WGPUTextureFormat frame_format = r.surface.frame_format();
  start.mark("window", steady_clock_ns());

  if (!faults.no_renderer) {
    r.renderer = std::make_unique<renderer::ModelRenderer>(r.gpu.device, frame_format);
  }
  if (hdr) r.tone_curve = std::make_unique<renderer::ToneCurve>(r.gpu.device, surface_format);
  if (!r.renderer || !r.renderer->is_ready()) {
    std::fputs("Model renderer initialization failed.\n", stderr);
    return 8;
  }
  r.renderer->set_shading_path(opengl ? 0 : (options.experimental ? 1 : 0));
  r.renderer->set_merge_identical(options.batching);

  r.effects = std::make_unique<renderer::SceneEffects>(r.gpu.device);
  r.pool = std::make_unique<renderer::TaskPool>(
      renderer::task_pool_threads_for(std::thread::hardware_concurrency()));
  r.renderer->set_task_pool(r.pool.get());
  if (!r.effects->is_ready()) {
    std::fputs("Scene effects initialization failed.\n", stderr);
    return 8;
  }
  r.renderer->set_effects_bind_group(r.effects->bind_group());
  limit_interface_side(float(r.surface.max_extent));
  if (!init_imgui(r.window, r.gpu.device, surface_format, samples, options.menu_window, hdr)) {
    std::fputs("ImGui initialization failed.\n", stderr);
    return 8;
  }
  set_language(read_setting("language") == "en" ? 1 : 0);
  load_control_settings();
  start.mark("pipelines", steady_clock_ns());

  if (opengl)
    std::puts(
        "OpenGL: the experimental renderer and the depth copy for ReShade are not available (wgpu cannot "
        "read "
        "depth textures with textureLoad in GLSL); the RTS path only.");
  renderer::async_model_creation = !opengl;

  if (options.sound) {
    std::ostringstream silent;
    r.audio = audio::open_sound(options.sound_offline, silent);
    if (r.audio)
      r.audio->set_master_volume(options.volume);
    else
      std::fputs(silent.str().c_str(), stdout);
    std::fflush(stdout);
  }
  start.mark("sound", steady_clock_ns());

  const SceneGpu scene_gpu{r.gpu.device, frame_format, r.renderer.get(), r.audio.get()};
  if (std::string error = scene.attach(scene_gpu, input.camera); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    scene.detach();
    return 8;
  }

  if (options.initial_view) apply_view(*options.initial_view, scene.world_origin(), input.camera);

  double script_time = 0.0;
  bool counted_from_ready = false;
  ViewerCamera saved_camera = input.camera;
  FrameTimer timer;
  ClockState clock{double(options.time_of_day), options.time_speed, options.season, options.weather};
  r.surface.set_vsync(options.vsync);

  ViewerState state;
  StartFacts facts;
  facts.vsync = r.surface.config.presentMode == WGPUPresentMode_Fifo;
  facts.vsync_switchable = r.surface.uncapped_mode != WGPUPresentMode_Fifo;
  facts.gpu_timing = r.timer != nullptr;
  facts.backend_name = renderer::backend_name(r.gpu.adapter);
  facts.opengl = opengl;
  facts.hdr = hdr;
  state.settings =
      start_frame_settings(options, facts, load_settings(), rts_config_fov(options.content_root));
  state.settings.audio = r.audio.get();
  state.settings.msaa_used = samples;
  FrameSettings& live = state.settings;
  FrameStats& stats = state.stats;
  StageClock stages;
  WindowModeSwitcher switcher;
  double previous_start = glfwGetTime();
  double last_perf = previous_start;
  FrameReadback readback;
  FrameReadback depth_readback;
  CaptureScript script(options);
  bool captured_frame = false;
  std::optional<FocusSphere> last_shadow_focus;  // for the capture's report
  bool drawn_before = false;
  const bool idle_waits = options.menu_window && !capture;
  int quiet_frames = 0;
  std::uint64_t last_picture = 0;
  std::uint64_t seen_events = 0;

  while (!glfwWindowShouldClose(r.window)) {
    SceneStatus status = scene.status();
    const bool background =
        !glfwGetWindowAttrib(r.window, GLFW_FOCUSED) || glfwGetWindowAttrib(r.window, GLFW_ICONIFIED);
    timer.set_limit(effective_fps_limit(live.fps_limit, !status.ready, background));
    timer.wait_until();
    // The idle menu waits for input (or its child's next look) instead of drawing the same frame
    // again; a few frames after each event let the interface settle its hover and focus.
    bool waited_out = false;
    if (idle_waits && quiet_frames >= menu_settle_frames) {
      const double before = glfwGetTime();
      glfwWaitEventsTimeout(menu_idle_wait);
      // Woken early: some event (input, a resize, the window uncovered) wants a new picture.
      waited_out = glfwGetTime() - before >= menu_idle_wait * 0.9;
    } else {
      glfwPollEvents();
    }
    quiet_frames = input.events != seen_events ? 0 : quiet_frames + 1;
    seen_events = input.events;
    input.skip_next_move = false;
    const double frame_start = glfwGetTime();
    const std::array<double, stage_count> last_stages = stages.sums();  // of the frame before
    stages.clear();

    const bool alt = glfwGetKey(r.window, GLFW_KEY_LEFT_ALT) == GLFW_PRESS ||
                     glfwGetKey(r.window, GLFW_KEY_RIGHT_ALT) == GLFW_PRESS;
    const bool enter = glfwGetKey(r.window, GLFW_KEY_ENTER) == GLFW_PRESS ||
                       glfwGetKey(r.window, GLFW_KEY_KP_ENTER) == GLFW_PRESS;
    const bool alt_enter = alt && enter;
    if (!live.window_mode_fixed) {
      if (alt_enter && !input.alt_enter_was_down) {
        live.window_mode =
            live.window_mode == WindowMode::windowed ? live.fullscreen_mode : WindowMode::windowed;
        save_setting("window_mode", window_mode_name(live.window_mode));
      }
      switcher.apply(r.window, live.window_mode);
    }
    input.alt_enter_was_down = alt_enter;
    if (r.geometry && switcher.current() == WindowMode::windowed &&
        !glfwGetWindowAttrib(r.window, GLFW_ICONIFIED))
      r.geometry->track(r.window, frame_start);

    const double dt = frame_start - previous_start;
    previous_start = frame_start;
    stats.add(dt, last_stages, r.timer ? gpu_results_of(r.timer->take_results()) : GpuResults{});
    const float step = float(std::min(dt, 0.1));

    input.cab_keys = scene.cab_keys_active();
    if (scene.wants_close()) glfwSetWindowShouldClose(r.window, GLFW_TRUE);
    input.in_cab = scene.in_cab();
    update_flycam_capture(r.window, input, step);
    if (update_field_of_view(r.window, input.fov, live.fov, step, !interface_wants_keyboard())) {
      char text[32];
      std::snprintf(text, sizeof text, "%f", double(live.fov));
      save_setting("fov", text);
    }
    if (key_edge(r.window, GLFW_KEY_F10, input.f10_was_down) && !opengl)
      r.renderer->set_shading_path(r.renderer->shading_path() == 0 ? 1 : 0);
    if (opengl) r.renderer->set_shading_path(0);
    if (key_edge(r.window, GLFW_KEY_PAUSE, input.pause_was_down) && !interface_wants_keyboard())
      live.paused = !live.paused;
    if (r.audio) r.audio->set_paused(live.paused || !status.ready);
    publish_frame_switches(live, r.renderer->shading_path() == 1);

    SceneInput scene_input = read_input(r.window, input);
    if (!status.ready) {
      scene_input = SceneInput{};
      input.camera = saved_camera;
    }
    // The capture's time counts from the first frame that finds the scene ready, on the clock the
    // scene runs on, the frame times clamped as the scene's steps are (whatever holds the time of
    // day): on a slow machine the script's steps keep their order and spacing in what the scene
    // did, and the picture shows the scene as far on as the capture time says.
    script_time = status.ready && counted_from_ready ? script_time + std::min(dt, 0.1) : 0.0;
    counted_from_ready = status.ready;
    if (capture) {
      capture_focus(options, scene, input.camera, scene_input);
      script.run(script_time, scene, scene_input, float(r.surface.config.width),
                 float(r.surface.config.height));
    }

    ClockStep clock_step;
    clock_step.server_time = scene.take_server_time();
    clock_step.frame_seconds = dt;
    clock_step.paused = live.paused;
    clock_step.holds_time = !live.paused && scene.holds_time();
    clock_step.hold_clock = status.hold_clock;
    clock_step.background = background;
    const SceneClock scene_clock = advance_clock(clock, clock_step);

    scene.update(*r.renderer, input.camera, scene_clock, scene_input);
    status = scene.status();
    if (!status.ready) saved_camera = input.camera;
    if (capture) capture_camera(options, scene, input.camera);
    if (r.audio) {
      r.audio->set_listener(to_array(input.camera.eye()), to_array(input.camera.forward()));
      r.audio->reap_finished_voices();
    }
    const SceneEnvironment environment = scene.environment();
    stages.close(0);
    const bool ctrl = glfwGetKey(r.window, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS ||
                      glfwGetKey(r.window, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS;
    const bool f6 = glfwGetKey(r.window, GLFW_KEY_F6) == GLFW_PRESS;
    if (ctrl && f6 && !input.ctrl_f6_was_down) live.save_view_requested = true;
    input.ctrl_f6_was_down = f6;
    live.present_mode_name = present_mode_name(r.surface.config.presentMode);
    live.audio = r.audio.get();
    if (capture) {
      // Capture runs draw no interface but the scene window they are about.
      begin_interface_frame();
      if (scene.capture_shows_interface()) scene.draw_capture_interface(input.camera);
      end_interface_frame();
    } else {
      draw_main_panel(scene, input.camera, clock, r.renderer.get(), state, true);
    }
    if (live.save_view_requested) {
      live.save_view_requested = false;
      live.view_save_message = save_view_now(options.view_base, scene.world_origin(), input.camera, clock,
                                             r.renderer->shading_path(), debug_views_folder());
    }
    if (r.surface.configured) r.surface.set_vsync(live.vsync);
    stages.close(1);
    // The CPU rasteriser spends most of an idle menu's time: an unchanged picture is not drawn again.
    if (idle_waits) {
      const std::uint64_t picture = interface_draw_hash();
      const bool same = waited_out && picture == last_picture;
      last_picture = picture;
      if (same) continue;
    }

    int fb_width = 0, fb_height = 0;
    glfwGetFramebufferSize(r.window, &fb_width, &fb_height);
    if (faults.zero_framebuffer) fb_width = fb_height = 0;
    if (fb_width < 1 || fb_height < 1) continue;  // minimised: the clock and the scene went on
    if (std::uint32_t(fb_width) != r.surface.config.width ||
        std::uint32_t(fb_height) != r.surface.config.height)
      r.surface.resize(std::uint32_t(fb_width), std::uint32_t(fb_height));
    // The surface may stop short of a window wider than the device's textures: draw what it holds.
    fb_width = int(r.surface.config.width);
    fb_height = int(r.surface.config.height);
    // Not before the frame after the script's last step: that one shows what the step did.
    const bool capture_due = capture && script_time >= double(options.capture_at) && !script.steps_pending();
    const bool reshade_active = live.reshade_depth && live.depth_readable;
    if (reshade_active != r.surface.depth_sampled) {
      r.surface.depth_sampled = reshade_active;
      r.surface.recreate_targets();
    }

    const FrameTexture frame = faults.no_frame_texture ? FrameTexture{} : acquire_frame_texture(r.surface);
    stages.close(2);
    if (!frame.texture) continue;

    FrameView view;
    view.eye = input.camera.eye();
    view.view = input.camera.view_matrix();
    view.fov = input.camera.fov_radians(live.fov * 3.14159265f / 180.0f);
    view.zoom = input.camera.zoom;
    view.width = float(fb_width);
    view.height = float(fb_height);
    view.aspect = view.width / view.height;
    const float near = frame_near_plane(live, scene, input.camera);
    const float far = input.camera.far_plane();
    view.projection = reverse_depth_projection(view.fov, view.aspect, near, far);
    const bool experimental = r.renderer->shading_path() == 1;
    r.effects->set_settings(effect_settings_of(live));
    r.effects->begin_frame({view.view, view.projection, view.eye, view.fov, view.aspect, near, far,
                            std::uint32_t(fb_width), std::uint32_t(fb_height)},
                           environment, experimental, environment.cloud_shadow);
    view.effects_bind_group = r.effects->bind_group();
    view.shadow_reach = r.effects->shadow_reach();
    view.task_pool = r.pool.get();
    r.renderer->set_effects_bind_group(view.effects_bind_group);
    r.renderer->set_shadow_casting(r.effects->any_shadows());

    // A scene still loading is not drawn: the loading screen covers the window and a capture
    // waits for the end of loading, and its frames, in which the loading runs, come sooner. Once
    // loaded it is drawn once unseen, behind the loading screen, which the timings leave out.
    const bool shown = status.ready;
    const bool drawn = shown || status.draw_unseen;
    // The frame times and pass times tell of the frames that draw the scene.
    if (shown && !drawn_before) stats = FrameStats{};
    drawn_before = drawn_before || shown;
    const renderer::FrameLighting lighting = lighting_of(environment);
    r.renderer->begin_frame({view.projection * view.view, view.eye, &lighting});
    if (drawn) {
      scene.submit(*r.renderer, view);
      const std::optional<FocusSphere> focus = scene.shadow_focus(input.camera);
      r.effects->update_shadows(scene.cab_shadow_focus(), focus);
      last_shadow_focus = focus;
    }
    stages.close(5);
    r.renderer->prepare();
    stages.close(6);
    if (r.timer && shown) r.timer->begin_frame();
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(r.gpu.device, nullptr);
    if (drawn) scene.before_shadow_passes();
    r.renderer->set_multi_draw(live.multi_draw);
    // Each depth pass: the scene's own casters, then the models; a lamp's pass leaves out its own.
    const renderer::DepthCallback depth_pass = [&](WGPURenderPassEncoder pass, unsigned index,
                                                   const glm::mat4& view_projection,
                                                   renderer::DepthPassKind kind) {
      scene.draw_depth(pass, index, view_projection, kind);
      const std::uint32_t slot = live.lamp_own_model ? r.effects->lamp_shadow_slot(index) : 0;
      r.renderer->draw_depth(pass, index, view_projection, kind, std::int32_t(slot));
    };
    const bool parallel = drawn && live.parallel_recording && experimental;
    if (parallel)
      r.effects->record_parallel(r.gpu.device, *r.pool, depth_pass);
    else if (drawn)
      r.effects->record_serial(encoder, depth_pass);
    if (drawn) scene.record_offscreen(encoder, view);
    stages.close(7);

    WGPUTextureView frame_view = wgpuTextureCreateView(frame.texture, nullptr);
    const bool tone = r.tone_curve && r.surface.hdr_view;
    const bool bare_capture = capture && !scene.capture_shows_interface();
    // With the tone curve the scene lands in the HDR target, which the curve maps onto the frame.
    WGPUTextureView scene_target = tone ? r.surface.hdr_view : frame_view;
    WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
    colour.view = r.surface.msaa_view ? r.surface.msaa_view : scene_target;
    colour.resolveTarget = r.surface.msaa_view ? scene_target : nullptr;
    colour.loadOp = WGPULoadOp_Clear;
    colour.storeOp = r.surface.msaa_view ? WGPUStoreOp_Discard : WGPUStoreOp_Store;
    colour.clearValue = {environment.clear_color.r, environment.clear_color.g, environment.clear_color.b,
                         environment.clear_color.a};
    WGPURenderPassDepthStencilAttachment depth = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
    depth.view = r.surface.depth_view;
    depth.depthLoadOp = WGPULoadOp_Clear;
    depth.depthStoreOp = reshade_active ? WGPUStoreOp_Store : WGPUStoreOp_Discard;
    depth.depthClearValue = 0.0f;
    WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &colour;
    pass_desc.depthStencilAttachment = &depth;
    pass_desc.occlusionQuerySet = drawn ? scene.occlusion_query_set() : nullptr;
    const auto main_writes = renderer::GpuTimer::pass_writes(renderer::pass_kind::main_pass);
    if (main_writes) pass_desc.timestampWrites = &*main_writes;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
    stages.close(3);
    if (drawn) scene.draw_background(pass, view);
    stages.close(4);
    r.renderer->draw(
        pass,
        [&] {
          if (drawn) scene.draw_after_opaque(pass, view);
        },
        [&] {
          if (drawn) scene.draw_late(pass, view);
        });
    stages.close(8);
    if (drawn) scene.draw_after_models(pass, view);
    if (!tone && !bare_capture) renderer::imgui_webgpu_render(ImGui::GetDrawData(), pass);
    stages.close(9);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
    stages.close(10);

    if (reshade_active && samples > 1) {
      if (!r.depth_copy) r.depth_copy = std::make_unique<renderer::DepthExport>(r.gpu.device);
      r.depth_copy->record(encoder, r.surface.depth_view, std::uint32_t(fb_width), std::uint32_t(fb_height));
    }
    if (tone) {
      live.night_factor = night_weight(environment.sun_colour);
      renderer::ToneCurve::Settings curve;
      curve.curve =
          r.renderer->shading_path() == 1 ? std::uint32_t(live.tone_mode) : renderer::tone_curves::none;
      curve.exposure = live.exposure;
      curve.night = live.night_factor;
      curve.night_exposure = live.night_exposure * live.exposure;
      curve.saturation = live.saturation;
      r.tone_curve->record(encoder, r.surface.hdr_view, frame_view, curve);
      record_interface_pass(encoder, frame_view, !bare_capture);
    }

    if (drawn) scene.after_main_pass(encoder);
    if (capture_due) {
      readback = read_back_texture(r.gpu.device, encoder, frame.texture, std::uint32_t(fb_width),
                                   std::uint32_t(fb_height));
      if (r.depth_copy && r.depth_copy->depth_texture())
        depth_readback = read_back_texture(r.gpu.device, encoder, r.depth_copy->depth_texture(),
                                           std::uint32_t(fb_width), std::uint32_t(fb_height));
    }
    stages.close(11);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    stages.close(12);
    // The workers' depth passes first, then the frame, then the timer's resolve: one submission.
    std::vector<WGPUCommandBuffer> buffers;
    if (parallel) buffers = r.effects->take_command_buffers(*r.pool);
    buffers.push_back(commands);
    WGPUCommandBuffer resolve = r.timer ? r.timer->resolve() : nullptr;
    if (resolve) buffers.push_back(resolve);
    stages.close(13);
    WGPUQueue queue = wgpuDeviceGetQueue(r.gpu.device);
    wgpuQueueSubmit(queue, buffers.size(), buffers.data());
    for (WGPUCommandBuffer buffer : buffers)
      if (buffer != commands) wgpuCommandBufferRelease(buffer);
    if (r.timer) r.timer->read_back();
    if (drawn) scene.after_submit();
    r.renderer->track_submission(queue);
    wgpuQueueRelease(queue);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
    wgpuTextureViewRelease(frame_view);

    if (capture_due) {
      captured_frame = true;
      if (frame.owned) wgpuTextureRelease(frame.texture);
      break;
    }
    if (!r.surface.offscreen) wgpuSurfacePresent(r.surface.surface);
    if (frame.owned) wgpuTextureRelease(frame.texture);
    r.renderer->poll_device();
    stages.close(14);

    if (!capture && !options.menu_window && frame_start - last_perf >= perf_interval) {
      last_perf = frame_start;
      std::fputs(performance_report(stats, *r.renderer, r.effects->statistics(), r.timer != nullptr).c_str(),
                 stdout);
      std::fflush(stdout);
    }
  }

  int code = 0;
  if (capture) {
    const bool written = captured_frame && write_ppm(r.gpu.instance, r.gpu.device, readback, surface_format,
                                                     options.capture_path);
    if (!captured_frame && readback.buffer) wgpuBufferRelease(readback.buffer);
    std::printf("%s%s\n", written ? "captured: " : "capture failed: ", options.capture_path.c_str());
    std::fputs(capture_report(stats, *r.renderer, script.switch_report(scene), script.scene_report(scene),
                              r.effects->statistics())
                   .c_str(),
               stdout);
    std::fputs(view_report(input.camera, last_shadow_focus, scene.world_origin()).c_str(), stdout);
    if (options.capture_report && r.timer)
      std::fputs(gpu_frames_report(r.timer->recent_frames(), capture_gpu_frames).c_str(), stdout);
    if (depth_readback.buffer) {
      ReshadeDepth::report(r.gpu.instance, r.gpu.device, depth_readback,
                           frame_near_plane(live, scene, input.camera), input.camera.far_plane());
    }
    // A capture whose driving steps stopped short shows where they stopped, and fails.
    const std::string failure = scene.capture_failure();
    if (!failure.empty()) std::printf("capture failed: %s\n", failure.c_str());
    std::fflush(stdout);
    code = written && failure.empty() ? 0 : 3;
  }
  scene.detach();
  return code;
}

}  // namespace tarvelo::viewer
