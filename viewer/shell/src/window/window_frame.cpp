// One frame of the window loop: events and the window's keys, the scene's update, the interface,
// the passes and the submission.
#include <webgpu/wgpu.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include <imgui.h>

#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/effects/depth_export.h"
#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/effects/tone_curve.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/overlays/imgui_webgpu_backend.h"
#include "tarvelo/renderer/sky/luminance.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/views/debug_view.h"
#include "tarvelo/viewer/shell/views/view_saving.h"
#include "tarvelo/viewer/shell/window/frame_near_plane.h"
#include "tarvelo/viewer/shell/window/window_viewer_report.h"
#include "window_loop.h"

namespace tarvelo::viewer {

namespace {

constexpr double perf_interval = 10.0;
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

bool WindowLoop::frame() {
  Frame f;
  wait_for_events(f);
  handle_window_keys(f);
  update_scene(f);
  draw_interface();
  if (!size_frame(f)) return true;
  const FrameTexture texture = faults_.no_frame_texture ? FrameTexture{} : acquire_frame_texture(r_.surface);
  stages_.close(2);
  if (!texture.texture) return true;

  set_up_view(f);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(r_.gpu.device, nullptr);
  record_depth_passes(f, encoder);
  WGPUTextureView frame_view = wgpuTextureCreateView(texture.texture, nullptr);
  record_main_pass(f, encoder, texture.texture, frame_view);
  submit(f, encoder);
  wgpuTextureViewRelease(frame_view);

  if (f.capture_due) {
    captured_frame_ = true;
    if (texture.owned) wgpuTextureRelease(texture.texture);
    return false;
  }
  if (!r_.surface.offscreen) wgpuSurfacePresent(r_.surface.surface);
  if (texture.owned) wgpuTextureRelease(texture.texture);
  r_.renderer->poll_device();
  stages_.close(14);
  report_performance(f);
  return true;
}

void WindowLoop::wait_for_events(Frame& f) {
  f.status = scene_.status();
  f.background =
      !glfwGetWindowAttrib(r_.window, GLFW_FOCUSED) || glfwGetWindowAttrib(r_.window, GLFW_ICONIFIED);
  timer_.set_limit(effective_fps_limit(state_.settings.fps_limit, !f.status.ready, f.background));
  timer_.wait_until();
  // The idle menu waits for input (or its child's next look) instead of drawing the same frame
  // again; a few frames after each event let the interface settle its hover and focus.
  if (idle_waits_ && quiet_frames_ >= menu_settle_frames) {
    const double before = glfwGetTime();
    glfwWaitEventsTimeout(menu_idle_wait);
    // Woken early: some event (input, a resize, the window uncovered) wants a new picture.
    f.waited_out = glfwGetTime() - before >= menu_idle_wait * 0.9;
  } else {
    glfwPollEvents();
  }
  quiet_frames_ = input_.events != seen_events_ ? 0 : quiet_frames_ + 1;
  seen_events_ = input_.events;
  input_.skip_next_move = false;
  f.start = glfwGetTime();
}

void WindowLoop::handle_window_keys(Frame& f) {
  FrameSettings& live = state_.settings;
  const std::array<double, stage_count> last_stages = stages_.sums();  // of the frame before
  stages_.clear();
  input_.cab_keys = scene_.cab_keys_active();
  const KeyboardFrame keys = read_keyboard(r_.window, input_);
  const ActionSet<WindowAction> actions = read_actions(keys, window_bindings);
  if (!live.window_mode_fixed) {
    if (actions[WindowAction::window_mode]) {
      live.window_mode =
          live.window_mode == WindowMode::windowed ? live.fullscreen_mode : WindowMode::windowed;
      save_setting("window_mode", window_mode_name(live.window_mode));
    }
    switcher_.apply(r_.window, live.window_mode);
  }
  if (r_.geometry && switcher_.current() == WindowMode::windowed &&
      !glfwGetWindowAttrib(r_.window, GLFW_ICONIFIED))
    r_.geometry->track(r_.window, f.start);

  f.dt = f.start - previous_start_;
  previous_start_ = f.start;
  state_.stats.add(f.dt, last_stages, r_.timer ? gpu_results_of(r_.timer->take_results()) : GpuResults{});
  // The frame times above stay the drawing's own.
  if (capture_ && options_.capture_step > 0.0) f.dt = options_.capture_step;
  f.step = float(std::min(f.dt, 0.1));

  if (scene_.wants_close()) glfwSetWindowShouldClose(r_.window, GLFW_TRUE);
  input_.in_cab = scene_.in_cab();
  update_flycam_capture(r_.window, input_, actions, keys, f.step);
  if (update_field_of_view(input_.fov, live.fov, f.step, actions, !interface_wants_keyboard())) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", double(live.fov));
    save_setting("fov", text);
  }
  if (actions[WindowAction::shading_path] && !opengl_)
    r_.renderer->set_shading_path(r_.renderer->shading_path() == 0 ? 1 : 0);
  if (opengl_) r_.renderer->set_shading_path(0);
  if (actions[WindowAction::pause] && !interface_wants_keyboard()) live.paused = !live.paused;
  if (actions[WindowAction::save_view]) live.save_view_requested = true;
  if (r_.audio) r_.audio->set_paused(live.paused || !f.status.ready);
  publish_frame_switches(live, r_.renderer->shading_path() == 1);

  f.input = read_input(r_.window, input_, keys);
}

void WindowLoop::update_scene(Frame& f) {
  const FrameSettings& live = state_.settings;
  SceneInput& scene_input = f.input;
  if (!f.status.ready) {
    scene_input = SceneInput{};
    input_.camera = saved_camera_;
  }
  // The capture's time counts from the first frame that finds the scene ready, on the clock the
  // scene runs on, the frame times clamped as the scene's steps are (whatever holds the time of
  // day): on a slow machine the script's steps keep their order and spacing in what the scene
  // did, and the picture shows the scene as far on as the capture time says.
  script_time_ = f.status.ready && counted_from_ready_ ? script_time_ + std::min(f.dt, 0.1) : 0.0;
  counted_from_ready_ = f.status.ready;
  if (capture_) {
    capture_focus(options_, scene_, input_.camera, scene_input);
    script_.run(script_time_, scene_, scene_input, float(r_.surface.config.width),
                float(r_.surface.config.height));
  }

  ClockStep clock_step;
  clock_step.server_time = scene_.take_server_time();
  clock_step.frame_seconds = f.dt;
  clock_step.paused = live.paused;
  clock_step.holds_time = !live.paused && scene_.holds_time();
  clock_step.hold_clock = f.status.hold_clock;
  clock_step.background = f.background;
  const SceneClock scene_clock = advance_clock(clock_, clock_step);

  scene_.update(*r_.renderer, input_.camera, scene_clock, scene_input);
  f.status = scene_.status();
  if (!f.status.ready) saved_camera_ = input_.camera;
  if (capture_) capture_camera(options_, scene_, input_.camera);
  if (r_.audio) {
    r_.audio->set_listener(to_array(input_.camera.eye()), to_array(input_.camera.forward()));
    r_.audio->reap_finished_voices();
  }
  f.environment = scene_.environment();
  stages_.close(0);
}

void WindowLoop::draw_interface() {
  FrameSettings& live = state_.settings;
  live.present_mode_name = present_mode_name(r_.surface.config.presentMode);
  live.audio = r_.audio.get();
  if (capture_) {
    // Capture runs draw no interface but the scene window they are about.
    begin_interface_frame();
    if (scene_.capture_shows_interface()) scene_.draw_capture_interface(input_.camera);
    end_interface_frame();
  } else {
    draw_main_panel(scene_, input_.camera, clock_, r_.renderer.get(), state_, true);
  }
  if (live.save_view_requested) {
    live.save_view_requested = false;
    live.view_save_message = save_view_now(options_.view_base, scene_.world_origin(), input_.camera, clock_,
                                           r_.renderer->shading_path(), debug_views_folder());
  }
  if (r_.surface.configured) r_.surface.set_vsync(live.vsync);
  stages_.close(1);
}

bool WindowLoop::size_frame(Frame& f) {
  // The CPU rasteriser spends most of an idle menu's time: an unchanged picture is not drawn again.
  if (idle_waits_) {
    const std::uint64_t picture = interface_draw_hash();
    const bool same = f.waited_out && picture == last_picture_;
    last_picture_ = picture;
    if (same) return false;
  }
  int width = 0, height = 0;
  glfwGetFramebufferSize(r_.window, &width, &height);
  if (faults_.zero_framebuffer) width = height = 0;
  if (width < 1 || height < 1) return false;  // minimised: the clock and the scene went on
  if (std::uint32_t(width) != r_.surface.config.width || std::uint32_t(height) != r_.surface.config.height)
    r_.surface.resize(std::uint32_t(width), std::uint32_t(height));
  // The surface may stop short of a window wider than the device's textures: draw what it holds.
  f.width = r_.surface.config.width;
  f.height = r_.surface.config.height;
  // Not before the frame after the script's last step: that one shows what the step did.
  f.capture_due = capture_ && script_time_ >= double(options_.capture_at) && !script_.steps_pending();
  // The pass timer's frames of the run: the capture frame's own copies the picture as well.
  if (f.capture_due && r_.timer) frames_before_capture_ = r_.timer->recent_frames();
  const FrameSettings& live = state_.settings;
  f.reshade_active = live.reshade_depth && live.depth_readable;
  if (f.reshade_active != r_.surface.depth_sampled) {
    r_.surface.depth_sampled = f.reshade_active;
    r_.surface.recreate_targets();
  }
  return true;
}

void WindowLoop::set_up_view(Frame& f) {
  const FrameSettings& live = state_.settings;
  FrameView& view = f.view;
  view.eye = input_.camera.eye();
  view.view = input_.camera.view_matrix();
  view.fov = input_.camera.fov_radians(live.fov * 3.14159265f / 180.0f);
  view.zoom = input_.camera.zoom;
  view.width = float(f.width);
  view.height = float(f.height);
  view.aspect = view.width / view.height;
  f.near = frame_near_plane(live, scene_, input_.camera);
  f.far = input_.camera.far_plane();
  view.projection = reverse_depth_projection(view.fov, view.aspect, f.near, f.far);
  f.experimental = r_.renderer->shading_path() == 1;
  r_.effects->set_settings(effect_settings_of(live));
  r_.effects->begin_frame(
      {view.view, view.projection, view.eye, view.fov, view.aspect, f.near, f.far, f.width, f.height},
      f.environment, f.experimental, f.environment.cloud_shadow);
  view.effects_bind_group = r_.effects->bind_group();
  view.shadow_reach = r_.effects->shadow_reach();
  view.task_pool = r_.pool.get();
  r_.renderer->set_effects_bind_group(view.effects_bind_group);
  r_.renderer->set_shadow_casting(r_.effects->any_shadows());

  // A scene still loading is not drawn: the loading screen covers the window and a capture
  // waits for the end of loading, and its frames, in which the loading runs, come sooner. Once
  // loaded it is drawn once unseen, behind the loading screen, which the timings leave out.
  f.shown = f.status.ready;
  f.drawn = f.shown || f.status.draw_unseen;
  // The frame times and pass times tell of the frames that draw the scene.
  if (f.shown && !drawn_before_) state_.stats = FrameStats{};
  drawn_before_ = drawn_before_ || f.shown;
  const renderer::FrameLighting lighting = lighting_of(f.environment);
  r_.renderer->begin_frame({view.projection * view.view, view.eye, &lighting});
  if (f.drawn) {
    scene_.submit(*r_.renderer, view);
    const std::optional<FocusSphere> focus = scene_.shadow_focus(input_.camera);
    r_.effects->update_shadows(scene_.cab_shadow_focus(), focus);
    last_shadow_focus_ = focus;
  }
  stages_.close(5);
  r_.renderer->prepare();
  stages_.close(6);
  if (r_.timer && f.shown) r_.timer->begin_frame();
}

void WindowLoop::record_depth_passes(Frame& f, WGPUCommandEncoder encoder) {
  const FrameSettings& live = state_.settings;
  if (f.drawn) scene_.before_shadow_passes();
  r_.renderer->set_multi_draw(live.multi_draw);
  // Each depth pass: the scene's own casters, then the models; a lamp's pass leaves out its own.
  const renderer::DepthCallback depth_pass = [&](WGPURenderPassEncoder pass, unsigned index,
                                                 const glm::mat4& view_projection,
                                                 renderer::DepthPassKind kind) {
    scene_.draw_depth(pass, index, view_projection, kind);
    const std::uint32_t slot = live.lamp_own_model ? r_.effects->lamp_shadow_slot(index) : 0;
    r_.renderer->draw_depth(pass, index, view_projection, kind, std::int32_t(slot));
  };
  f.parallel = f.drawn && live.parallel_recording && f.experimental;
  if (f.parallel)
    r_.effects->record_parallel(r_.gpu.device, *r_.pool, depth_pass);
  else if (f.drawn)
    r_.effects->record_serial(encoder, depth_pass);
  if (f.drawn) scene_.record_offscreen(encoder, f.view);
  stages_.close(7);
}

void WindowLoop::record_main_pass(Frame& f, WGPUCommandEncoder encoder, WGPUTexture texture,
                                  WGPUTextureView frame_view) {
  FrameSettings& live = state_.settings;
  const FrameView& view = f.view;
  const SceneEnvironment& environment = f.environment;
  const bool tone = r_.tone_curve && r_.surface.hdr_view;
  const bool bare_capture = capture_ && !scene_.capture_shows_interface();
  // With the tone curve the scene lands in the HDR target, which the curve maps onto the frame.
  WGPUTextureView scene_target = tone ? r_.surface.hdr_view : frame_view;
  WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  colour.view = r_.surface.msaa_view ? r_.surface.msaa_view : scene_target;
  colour.resolveTarget = r_.surface.msaa_view ? scene_target : nullptr;
  colour.loadOp = WGPULoadOp_Clear;
  colour.storeOp = r_.surface.msaa_view ? WGPUStoreOp_Discard : WGPUStoreOp_Store;
  colour.clearValue = {environment.clear_color.r, environment.clear_color.g, environment.clear_color.b,
                       environment.clear_color.a};
  WGPURenderPassDepthStencilAttachment depth = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
  depth.view = r_.surface.depth_view;
  depth.depthLoadOp = WGPULoadOp_Clear;
  depth.depthStoreOp = f.reshade_active ? WGPUStoreOp_Store : WGPUStoreOp_Discard;
  depth.depthClearValue = 0.0f;
  WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  pass_desc.colorAttachmentCount = 1;
  pass_desc.colorAttachments = &colour;
  pass_desc.depthStencilAttachment = &depth;
  pass_desc.occlusionQuerySet = f.drawn ? scene_.occlusion_query_set() : nullptr;
  const auto main_writes = renderer::GpuTimer::pass_writes(renderer::pass_kind::main_pass);
  if (main_writes) pass_desc.timestampWrites = &*main_writes;
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
  stages_.close(3);
  if (f.drawn) scene_.draw_background(pass, view);
  stages_.close(4);
  r_.renderer->draw(
      pass,
      [&] {
        if (f.drawn) scene_.draw_after_opaque(pass, view);
      },
      [&] {
        if (f.drawn) scene_.draw_late(pass, view);
      });
  stages_.close(8);
  if (f.drawn) scene_.draw_after_models(pass, view);
  if (!tone && !bare_capture) renderer::imgui_webgpu_render(ImGui::GetDrawData(), pass);
  stages_.close(9);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  stages_.close(10);

  if (f.reshade_active && samples_ > 1) {
    if (!r_.depth_copy) r_.depth_copy = std::make_unique<renderer::DepthExport>(r_.gpu.device);
    r_.depth_copy->record(encoder, r_.surface.depth_view, f.width, f.height);
  }
  if (tone) {
    live.night_factor = night_weight(environment.sun_colour);
    renderer::ToneCurve::Settings curve;
    curve.curve =
        r_.renderer->shading_path() == 1 ? std::uint32_t(live.tone_mode) : renderer::tone_curves::none;
    curve.exposure = live.exposure;
    curve.night = live.night_factor;
    curve.night_exposure = live.night_exposure * live.exposure;
    curve.saturation = live.saturation;
    r_.tone_curve->record(encoder, r_.surface.hdr_view, frame_view, curve);
    record_interface_pass(encoder, frame_view, !bare_capture);
  }

  if (f.drawn) scene_.after_main_pass(encoder);
  if (f.capture_due) {
    readback_ = read_back_texture(r_.gpu.device, encoder, texture, f.width, f.height);
    if (r_.depth_copy && r_.depth_copy->depth_texture())
      depth_readback_ =
          read_back_texture(r_.gpu.device, encoder, r_.depth_copy->depth_texture(), f.width, f.height);
  }
  stages_.close(11);
}

void WindowLoop::submit(Frame& f, WGPUCommandEncoder encoder) {
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  stages_.close(12);
  // The workers' depth passes first, then the frame, then the timer's resolve: one submission.
  std::vector<WGPUCommandBuffer> buffers;
  if (f.parallel) buffers = r_.effects->take_command_buffers(*r_.pool);
  buffers.push_back(commands);
  WGPUCommandBuffer resolve = r_.timer ? r_.timer->resolve() : nullptr;
  if (resolve) buffers.push_back(resolve);
  stages_.close(13);
  WGPUQueue queue = wgpuDeviceGetQueue(r_.gpu.device);
  wgpuQueueSubmit(queue, buffers.size(), buffers.data());
  for (WGPUCommandBuffer buffer : buffers)
    if (buffer != commands) wgpuCommandBufferRelease(buffer);
  if (r_.timer) r_.timer->read_back();
  if (f.drawn) scene_.after_submit();
  r_.renderer->track_submission(queue);
  wgpuQueueRelease(queue);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
}

void WindowLoop::report_performance(const Frame& f) {
  if (capture_ || options_.menu_window || f.start - last_perf_ < perf_interval) return;
  last_perf_ = f.start;
  std::fputs(
      performance_report(state_.stats, *r_.renderer, r_.effects->statistics(), r_.timer != nullptr).c_str(),
      stdout);
  std::fflush(stdout);
}

}  // namespace tarvelo::viewer
