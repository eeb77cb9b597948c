/*
 * Shows a loading screen while a session is joined, then stands in front of the world's own scene.
 * attach starts a SessionJoin, update polls it once per frame, and when the world has arrived
 * take_over builds the inner scene and attaches it. From then on calls go to inner_; before that
 * they do nothing or return an empty value. A failure sets exit_code_, which makes wants_close
 * true and stops further polling.
 */
#include "tarvelo/viewer/shell/network/joining_scene.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "tarvelo/viewer/shell/network/server_texts.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

JoiningScene::JoiningScene(JoinRequest request, std::string name, SceneFromWorld make)
    : request_(std::move(request)), name_(std::move(name)), make_(std::move(make)) {}

JoiningScene::~JoiningScene() = default;

// The view points into the inner scene or into name_, so its text can change once the join is
// complete.
std::string_view JoiningScene::display_name() const { return inner_ ? inner_->display_name() : name_; }

std::string JoiningScene::attach(const SceneGpu& gpu, ViewerCamera&) {
  if (!request_.connection) return "no connection to join with";
  // Kept because the inner scene is attached much later, in take_over, when no SceneGpu is passed
  // in.
  gpu_ = gpu;
  // The window is up: the wait begins now, and the player sees it.
  join_ = std::make_unique<SessionJoin>(*request_.connection, request_.server, request_.nickname,
                                        request_.route, request_.console, request_.limits);
  return {};
}

// Dropping join_ also ends a wait still under way: update returns at once without it.
void JoiningScene::detach() {
  if (inner_) inner_->detach();
  join_.reset();
}

// Runs once, from update, when the join is done. inner_ is set only after the new scene has
// attached, so no draw call reaches a scene that is half set up.
void JoiningScene::take_over(ViewerCamera& camera) {
  // The leftovers are messages that came in behind the world; the new scene needs them, or it
  // would miss those changes.
  auto [scene, error] = make_(join_->take_world(), join_->take_leftovers());
  // World and leftovers have been moved out, so the join has nothing more to give.
  join_.reset();
  // Exit code 2 stands for a world that could not be made into a scene, 8 for a scene that could
  // not attach, and 9, set in update, for a failed join.
  if (!scene) {
    std::fprintf(stderr, "%s\n", error.c_str());
    exit_code_ = 2;
    return;
  }
  if (std::string failed = scene->attach(*gpu_, camera); !failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    // The failed attach may have set up part of the scene, so it is detached before it is
    // destroyed on return.
    scene->detach();
    exit_code_ = 8;
    return;
  }
  inner_ = std::move(scene);
  write_status("playing");
}

void JoiningScene::update(renderer::ModelRenderer& renderer, ViewerCamera& camera, const SceneClock& clock,
                          const SceneInput& input) {
  if (inner_) return inner_->update(renderer, camera, clock, input);
  // Covers the time before attach, after detach and after a failure; none of them has a join to
  // poll.
  if (!join_ || exit_code_) return;
  const JoinStep step = join_->poll();
  if (step == JoinStep::failed) exit_code_ = 9;
  // The inner scene gets its first update in the next frame, not in this one.
  if (step == JoinStep::done) return take_over(camera);
  // Polled as the join without a window polls: the loading screen's frames are not limited, and
  // the wait may last half an hour.
  if (!exit_code_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Until the inner scene exists, ready stays false and progress 0, as the length of the wait is
// unknown.
SceneStatus JoiningScene::status() const {
  if (inner_) return inner_->status();
  SceneStatus s;
  s.ready = false;
  s.progress = 0.0f;
  // Without a join the text is the same as while waiting; once the world has been asked for, the
  // other text is shown.
  if (!join_ || join_->step() == JoinStep::waiting) {
    s.title = "Waiting for a train";
    // The two printable texts are temporaries that last until the end of this statement, so their
    // c_str() pointers hold while trf formats them.
    s.detail =
        trf("Server %s: the dispatcher assigns a train to %s.",
            printable_server_text(request_.server).c_str(), printable_server_text(request_.nickname).c_str());
  } else {
    s.detail = tr("The server sends the game's state.");
  }
  return s;
}

// Any exit code asks for closing, so a failed join ends the window without an inner scene.
bool JoiningScene::wants_close() const { return exit_code_.has_value() || (inner_ && inner_->wants_close()); }

// Everything else is the world's scene's, once there is one.
SceneEnvironment JoiningScene::environment() {
  // The loading screen has no world to take its light from, so it gets a fixed one.
  return inner_ ? inner_->environment() : fixed_light_environment();
}
// Like the other draw and record calls below, this adds nothing to the pass during the wait.
void JoiningScene::draw_background(WGPURenderPassEncoder pass, const FrameView& view) {
  if (inner_) inner_->draw_background(pass, view);
}
void JoiningScene::submit(renderer::ModelRenderer& renderer, const FrameView& view) {
  if (inner_) inner_->submit(renderer, view);
}
void JoiningScene::draw_after_models(WGPURenderPassEncoder pass, const FrameView& view) {
  if (inner_) inner_->draw_after_models(pass, view);
}
void JoiningScene::draw_after_opaque(WGPURenderPassEncoder pass, const FrameView& view) {
  if (inner_) inner_->draw_after_opaque(pass, view);
}
void JoiningScene::draw_depth(WGPURenderPassEncoder pass, std::uint32_t index, const glm::mat4& matrix,
                              renderer::DepthPassKind kind) {
  if (inner_) inner_->draw_depth(pass, index, matrix, kind);
}
void JoiningScene::before_shadow_passes() {
  if (inner_) inner_->before_shadow_passes();
}
void JoiningScene::record_offscreen(WGPUCommandEncoder encoder, const FrameView& view) {
  if (inner_) inner_->record_offscreen(encoder, view);
}
void JoiningScene::draw_late(WGPURenderPassEncoder pass, const FrameView& view) {
  if (inner_) inner_->draw_late(pass, view);
}
// Null while waiting, so callers have to expect a frame without a query set.
WGPUQuerySet JoiningScene::occlusion_query_set() { return inner_ ? inner_->occlusion_query_set() : nullptr; }
void JoiningScene::after_main_pass(WGPUCommandEncoder encoder) {
  if (inner_) inner_->after_main_pass(encoder);
}
void JoiningScene::after_submit() {
  if (inner_) inner_->after_submit();
}
// Empty while waiting: no world means no origin yet.
std::optional<formats::RoutePosition> JoiningScene::world_origin() const {
  return inner_ ? inner_->world_origin() : std::nullopt;
}
void JoiningScene::draw_panel(ViewerCamera& camera) {
  if (inner_) inner_->draw_panel(camera);
}
// False while waiting, as for the other yes-or-no questions below, so the keys and panels of a cab
// stay inactive.
bool JoiningScene::cab_keys_active() const { return inner_ && inner_->cab_keys_active(); }
bool JoiningScene::handles_escape() const { return inner_ && inner_->handles_escape(); }
bool JoiningScene::capture_shows_interface() const { return inner_ && inner_->capture_shows_interface(); }
void JoiningScene::draw_capture_interface(ViewerCamera& camera) {
  if (inner_) inner_->draw_capture_interface(camera);
}
bool JoiningScene::in_cab() const { return inner_ && inner_->in_cab(); }
void JoiningScene::set_cab_switch(std::int32_t control, std::uint32_t value) {
  if (inner_) inner_->set_cab_switch(control, value);
}
std::optional<std::pair<std::uint32_t, std::uint32_t>> JoiningScene::cab_switch_state(
    std::uint32_t control) const {
  return inner_ ? inner_->cab_switch_state(control) : std::nullopt;
}
std::string JoiningScene::stats_line() const { return inner_ ? inner_->stats_line() : std::string(); }
// The wait itself yields no server time, even though the connection is already open.
std::optional<double> JoiningScene::take_server_time() {
  return inner_ ? inner_->take_server_time() : std::nullopt;
}
bool JoiningScene::holds_time() const { return inner_ && inner_->holds_time(); }
std::optional<glm::mat4> JoiningScene::car_view_pose(std::uint64_t car) const {
  return inner_ ? inner_->car_view_pose(car) : std::nullopt;
}
void JoiningScene::view_driven_cab() {
  if (inner_) inner_->view_driven_cab();
}
bool JoiningScene::seated_in_cab() const { return inner_ && inner_->seated_in_cab(); }
bool JoiningScene::has_train_panel() const { return inner_ && inner_->has_train_panel(); }
void JoiningScene::draw_train_panel() {
  if (inner_) inner_->draw_train_panel();
}
void JoiningScene::open_car_menu(std::uint64_t item) {
  if (inner_) inner_->open_car_menu(item);
}
void JoiningScene::uncouple_at(std::uint64_t car) {
  if (inner_) inner_->uncouple_at(car);
}
void JoiningScene::drive_train(std::uint64_t car) {
  if (inner_) inner_->drive_train(car);
}
// While the join waits, the steps wait with it: none has been worked through.
bool JoiningScene::capture_driving(const std::string& plan, SceneInput& input) {
  // True keeps the capture waiting; a failed join returns false, so that it does not wait for
  // ever.
  return inner_ ? inner_->capture_driving(plan, input) : !exit_code_;
}
// Reports only the inner scene's failures; those of the join show in exit_code_ and on stderr.
std::string JoiningScene::capture_failure() const {
  return inner_ ? inner_->capture_failure() : std::string();
}
void JoiningScene::test_boarding(std::uint64_t car) {
  if (inner_) inner_->test_boarding(car);
}
void JoiningScene::test_passage(std::uint64_t step) {
  if (inner_) inner_->test_passage(step);
}
std::string JoiningScene::car_menu_report() const {
  return inner_ ? inner_->car_menu_report() : std::string();
}
void JoiningScene::confirm_message() {
  if (inner_) inner_->confirm_message();
}
void JoiningScene::report_activity() {
  if (inner_) inner_->report_activity();
}
std::string JoiningScene::inspector_report() const {
  return inner_ ? inner_->inspector_report() : std::string();
}
std::string JoiningScene::tape_report() const { return inner_ ? inner_->tape_report() : std::string(); }
std::vector<std::string> JoiningScene::screen_messages() const {
  return inner_ ? inner_->screen_messages() : std::vector<std::string>{};
}
std::string JoiningScene::capture_report() const { return inner_ ? inner_->capture_report() : std::string(); }
std::optional<FocusSphere> JoiningScene::cab_shadow_focus() const {
  return inner_ ? inner_->cab_shadow_focus() : std::nullopt;
}
// With no scene there is nothing to centre the shadows on, hence the empty result, as in
// cab_shadow_focus.
std::optional<FocusSphere> JoiningScene::shadow_focus(ViewerCamera& camera) const {
  return inner_ ? inner_->shadow_focus(camera) : std::nullopt;
}

}  // namespace tarvelo::viewer
