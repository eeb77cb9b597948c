#pragma once
// A network game's window from its start: while the server has not given the player a train (or
// not yet sent the world) the window shows that it waits; once the world is in, the scene made
// from it takes the window over, and every operation goes to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvelo/net/message.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/viewer/shell/network/network_start.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

struct JoinRequest {
  std::shared_ptr<net::RtsConnection> connection;
  std::string server, nickname, route;  // as the command line and the login gave them
  bool console = false;
  JoinLimits limits;
};

class JoiningScene final : public ViewerScene {
 public:
  // The scene for the world, or null with an English error text.
  using SceneFromWorld = std::function<std::pair<std::unique_ptr<ViewerScene>, std::string>(
      std::vector<std::uint8_t> world, std::vector<net::Message> leftovers)>;
  JoiningScene(JoinRequest request, std::string name, SceneFromWorld make);
  ~JoiningScene() override;

  // Set when the join failed (9) or the scene could not be made or attached (2, 8); the window
  // closes then.
  std::optional<int> exit_code() const { return exit_code_; }
  ViewerScene* inner() const { return inner_.get(); }

  std::string_view display_name() const override;
  std::string attach(const SceneGpu& gpu, ViewerCamera& camera) override;
  void detach() override;
  void update(renderer::ModelRenderer& renderer, ViewerCamera& camera, const SceneClock& clock,
              const SceneInput& input) override;
  SceneEnvironment environment() override;
  void draw_background(WGPURenderPassEncoder pass, const FrameView& view) override;
  void submit(renderer::ModelRenderer& renderer, const FrameView& view) override;
  void draw_after_models(WGPURenderPassEncoder pass, const FrameView& view) override;
  void draw_after_opaque(WGPURenderPassEncoder pass, const FrameView& view) override;
  void draw_depth(WGPURenderPassEncoder pass, std::uint32_t index, const glm::mat4& matrix,
                  renderer::DepthPassKind kind) override;
  void before_shadow_passes() override;
  void record_offscreen(WGPUCommandEncoder encoder, const FrameView& view) override;
  void draw_late(WGPURenderPassEncoder pass, const FrameView& view) override;
  WGPUQuerySet occlusion_query_set() override;
  void after_main_pass(WGPUCommandEncoder encoder) override;
  void after_submit() override;
  std::optional<formats::RoutePosition> world_origin() const override;
  void draw_panel(ViewerCamera& camera) override;
  bool cab_keys_active() const override;
  bool wants_close() const override;
  bool handles_escape() const override;
  bool capture_shows_interface() const override;
  void draw_capture_interface(ViewerCamera& camera) override;
  bool in_cab() const override;
  void set_cab_switch(std::int32_t control, std::uint32_t value) override;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(
      std::uint32_t control) const override;
  std::string stats_line() const override;
  std::optional<double> take_server_time() override;
  bool holds_time() const override;
  SceneStatus status() const override;
  std::optional<glm::mat4> car_view_pose(std::uint64_t car) const override;
  void view_driven_cab() override;
  bool seated_in_cab() const override;
  bool has_train_panel() const override;
  void draw_train_panel() override;
  void open_car_menu(std::uint64_t item) override;
  void uncouple_at(std::uint64_t car) override;
  void drive_train(std::uint64_t car) override;
  bool capture_driving(const std::string& plan, SceneInput& input) override;
  std::string capture_failure() const override;
  void test_boarding(std::uint64_t car) override;
  void test_passage(std::uint64_t step) override;
  std::string car_menu_report() const override;
  void confirm_message() override;
  void report_activity() override;
  std::string inspector_report() const override;
  std::string tape_report() const override;
  std::vector<std::string> screen_messages() const override;
  std::string capture_report() const override;
  std::optional<FocusSphere> cab_shadow_focus() const override;
  std::optional<FocusSphere> shadow_focus(ViewerCamera& camera) const override;

 private:
  void take_over(ViewerCamera& camera);
  JoinRequest request_;
  std::string name_;
  SceneFromWorld make_;
  std::unique_ptr<SessionJoin> join_;
  std::unique_ptr<ViewerScene> inner_;
  std::optional<SceneGpu> gpu_;
  std::optional<int> exit_code_;
};

}  // namespace tarvelo::viewer
