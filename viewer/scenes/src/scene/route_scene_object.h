#pragma once
// The route scene's object, private to the viewer: its members in the order they are made; the
// destructor releases them in reverse, so the track network outlives every part that uses it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "background_part.h"
#include "tarvelo/audio/world_sounds.h"
#include "tarvelo/renderer/effects/occlusion_queries.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/overlays/cab_screens.h"
#include "tarvelo/renderer/overlays/light_sprites.h"
#include "tarvelo/renderer/overlays/line_renderers.h"
#include "tarvelo/renderer/sky/sky.h"
#include "tarvelo/renderer/sky/sky_layers.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/renderer/terrain/terrain_renderer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/effects/particle_effects.h"
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"
#include "tarvelo/viewer/scenes/effects/smoke_effects.h"
#include "tarvelo/viewer/scenes/effects/weather_sound.h"
#include "tarvelo/viewer/scenes/interfaces/net_client.h"
#include "tarvelo/viewer/scenes/interfaces/scene_activity.h"
#include "tarvelo/viewer/scenes/interfaces/scene_inspector.h"
#include "tarvelo/viewer/scenes/interfaces/scene_track_control.h"
#include "tarvelo/viewer/scenes/interfaces/scene_trains.h"
#include "tarvelo/viewer/scenes/labels/track_overlay.h"
#include "tarvelo/viewer/scenes/labels/world_labels.h"
#include "tarvelo/viewer/scenes/roads/crossing_view.h"
#include "tarvelo/viewer/scenes/roads/road_traffic.h"
#include "tarvelo/viewer/scenes/scene/cab_screen_feed.h"
#include "tarvelo/viewer/scenes/scene/environment_choice.h"
#include "tarvelo/viewer/scenes/scene/route_loading_report.h"
#include "tarvelo/viewer/scenes/scene/route_scene.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"
#include "tarvelo/viewer/scenes/scene/route_statistics.h"
#include "tarvelo/viewer/scenes/scene/scene_object_classifier.h"
#include "tarvelo/viewer/scenes/scene/screen_messages.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"
#include "tarvelo/viewer/scenes/signals/snapshot_application.h"

namespace tarvelo::viewer {

class RouteScene final : public ViewerScene {
 public:
  RouteScene(SceneSetup setup, const core::VirtualPath& route_folder,
             const formats::RoutePosition& route_start, const EnvironmentEntries& environment_entries,
             std::unique_ptr<simulation::TrackNetwork> network);
  ~RouteScene() override;

  // The route's folder name, as the menu lists it.
  std::string_view display_name() const override { return route_folder_.file_name(); }
  std::string attach(const SceneGpu& gpu, ViewerCamera& camera) override;
  void detach() override;
  void update(renderer::ModelRenderer& renderer, ViewerCamera& camera, const SceneClock& clock,
              const SceneInput& input) override;
  // The route's light once the environment is evaluated, else the fixed light.
  SceneEnvironment environment() override { return route_environment(); }
  void draw_background(WGPURenderPassEncoder pass, const FrameView& view) override;
  void submit(renderer::ModelRenderer& renderer, const FrameView& view) override;
  void draw_after_models(WGPURenderPassEncoder pass, const FrameView& view) override;
  void draw_after_opaque(WGPURenderPassEncoder pass, const FrameView& view) override;
  void draw_depth(WGPURenderPassEncoder pass, std::uint32_t index, const glm::mat4& view_projection,
                  renderer::DepthPassKind kind) override;
  void before_shadow_passes() override;
  void record_offscreen(WGPUCommandEncoder encoder, const FrameView& view) override;
  void draw_late(WGPURenderPassEncoder pass, const FrameView& view) override;
  WGPUQuerySet occlusion_query_set() override;
  void after_main_pass(WGPUCommandEncoder encoder) override;
  void after_submit() override;
  std::optional<formats::RoutePosition> world_origin() const override { return origin_; }
  void draw_panel(ViewerCamera& camera) override;
  // The track control window: made after the trains, drawn with the panel, its requests taken.
  void attach_track_control();
  void draw_track_control(ViewerCamera& camera);
  void update_track_control(ViewerCamera& camera, const SceneInput& input);
  InspectorWorld inspector_world() const;
  // F12, a click that chooses (then taken from the input), and the inspector's camera move.
  void update_inspector(ViewerCamera& camera, SceneInput& input);
  void draw_inspector();
  std::string stats_line() const override;
  SceneStatus status() const override { return status_; }
  bool has_train_panel() const override { return true; }
  void draw_train_panel() override;
  std::optional<FocusSphere> cab_shadow_focus() const override {
    return trains_ ? trains_->cab_shadow_focus() : std::nullopt;
  }
  void view_driven_cab() override {
    if (trains_) trains_->view_driven_cab();
  }
  void test_boarding(std::uint64_t car) override {
    if (trains_) trains_->test_boarding(car);
  }
  void test_passage(std::uint64_t car) override {
    if (trains_) trains_->test_passage(car);
  }
  std::optional<FocusSphere> shadow_focus(ViewerCamera& camera) const override;
  void set_cab_switch(std::int32_t id, std::uint32_t value) override {
    if (trains_ && id >= 0) trains_->set_cab_switch(static_cast<std::uint32_t>(id), value);
  }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(std::uint32_t id) const override {
    return trains_ ? trains_->cab_switch_state(id) : std::nullopt;
  }
  // The window loop leaves the camera keys to the cab, the wheel to its controls and the near
  // plane to the seat.
  bool cab_keys_active() const override { return trains_ && trains_->cab_keys_take_keyboard(); }
  bool in_cab() const override { return trains_ && trains_->is_in_cab(); }
  bool seated_in_cab() const override { return trains_ && trains_->seated_in_cab(); }
  void uncouple_at(std::uint64_t car) override {
    if (trains_) trains_->uncouple_at(car);
  }
  void drive_train(std::uint64_t index) override {
    if (trains_) trains_->drive_train(index);
  }
  bool capture_driving(const std::string& plan, SceneInput& input) override {
    // An activity's train replaces the start train when the activity starts: driving before that
    // would drive the other, however long the loading takes.
    if (activity_ && !activity_->started()) return true;
    return trains_ && trains_->capture_driving(plan, input);
  }
  std::string capture_failure() const override;

  std::optional<glm::mat4> car_view_pose(std::uint64_t car) const override;
  // Attach makes the trains with it once the track network loaded.
  void set_trains_maker(SceneTrainsMaker maker) { trains_maker_ = std::move(maker); }
  void set_track_control_maker(SceneTrackControlMaker maker) { track_control_maker_ = std::move(maker); }
  void set_activity_maker(SceneActivityMaker maker) { activity_maker_ = std::move(maker); }
  // The inspector lives as long as the scene, made as soon as the program hands its maker.
  void set_inspector_maker(const SceneInspectorMaker& maker) { inspector_ = maker ? maker() : nullptr; }
  std::string inspector_report() const override;
  void set_tape_window(std::unique_ptr<SceneTapeWindow> window) { tape_window_ = std::move(window); }
  std::string tape_report() const override { return tape_window_ ? tape_window_->summary() : std::string(); }
  // The time stands while the activity's front message is modal, or the server pauses the game.
  bool holds_time() const override {
    return (activity_ && activity_->modal_message_open()) || (net_ && net_->paused());
  }
  std::optional<double> take_server_time() override { return net_ ? net_->take_server_time() : std::nullopt; }
  // Attach makes the play client with it when the start handed a snapshot and a connection.
  void set_play_client_maker(PlayClientMaker maker) { play_client_maker_ = std::move(maker); }
  // Capture runs: the front message closed with "ID_OK", and a report from the main menu.
  void confirm_message() override {
    if (activity_) activity_->close_message("ID_OK");
  }
  void report_activity() override;
  bool handles_escape() const override {
    return (track_control_ && track_control_->takes_escape()) || (trains_ && trains_->car_menu_engaged());
  }
  void open_car_menu(std::uint64_t item) override {
    if (trains_ && trains_->car_menu_engaged())
      trains_->choose_car_menu_item(static_cast<std::int32_t>(item));
  }
  std::string car_menu_report() const override {
    return trains_ ? trains_->car_menu_report() : std::string();
  }
  bool capture_shows_interface() const override {
    return (track_control_ && track_control_->is_open()) || activity_ != nullptr ||
           (tape_window_ && tape_window_->open()) || showing_messages();
  }
  std::vector<std::string> screen_messages() const override;
  // With the track lines shown: the junctions whose set branch the last frame marked.
  std::string capture_report() const override;
  void draw_capture_interface(ViewerCamera& camera) override;
  // The tape window's checkbox (in the panel) and its frame, every frame.
  void draw_tape_window(bool checkbox);

  // The parts this build has; tests look at them.
  const renderer::RouteStreamer* streamer() const { return streamer_.get(); }

 private:
  friend struct RouteScenePeer;  // the tests' way in, to hand the scene fake parts
  void rebase(ViewerCamera& camera);
  void stream(const formats::RoutePosition& eye, const SceneClock& clock);
  void create_models(const SceneClock& clock, const formats::RoutePosition& eye);
  void keep_loading_busy(const formats::RoutePosition& eye);
  void take_streamed_models();
  void loading_report();
  // The server's notices into the message area (route_scene_messages.cpp), and the area drawn.
  void take_server_notices();
  // Each world tile that cannot be read is told once, on the screen and in the log; a capture
  // run that lost its objects fails.
  void tell_unreadable_tiles(std::vector<formats::UnreadableWorldTile> tiles);
  // Once the route is loaded: track objects around the player, none of which has a shape to draw.
  void tell_track_without_shapes();
  // The player's train that could not be made: the world opens without it, which a capture run
  // does not count as done.
  void tell_start_train_failure(const std::string& error);
  void tell_settings_problem();
  bool showing_messages() const;
  void draw_screen_messages() const;
  LoadingCounts loading_counts() const;
  // The GPU parts made while the route streams (route_scene_gpu_parts.cpp): taken once made, or
  // waited for when the scene must draw; a part that could not be set up is dropped then.
  void take_gpu_parts(bool wait);
  std::uint64_t gpu_parts_in_making() const;
  // Some part's pipelines are compiling (a part made and waiting to be taken is not counted).
  bool gpu_parts_compiling() const;
  bool terrain_compiling() const;
  float terrain_height_at_origin() const;
  RouteStatistics statistics() const;
  // The route's world sounds, only with a sound engine (route_scene_sounds.cpp).
  void attach_world_sounds(audio::VoiceSink* audio);
  void update_world_sounds(float dt, const glm::vec3& eye, float outside);
  // The signal view's two questions about trains, answered by the train view (route_scene_signals.cpp).
  void install_signal_callbacks();
  // The trains and the player's start (route_scene_trains.cpp).
  void attach_trains();
  void update_trains(ViewerCamera& camera, const SceneClock& clock, const SceneInput& input);
  // The streamer's loaded objects as the trains see them, rebuilt when the streamer's list is.
  const std::vector<RouteWorldObject>* train_world_objects();
  // The installed RTS's config.ini text, read on first use.
  const std::string& rts_config();
  // How much larger RTS's view would draw the scene than ours; 1 when either is unknown.
  float rts_view_scale();
  renderer::TextureVariant texture_variant(const SceneClock& clock) const;
  // The world parts (route_scene_world.cpp).
  std::unique_ptr<EnvironmentChoice> make_environment_choice() const;
  void load_environment(const SceneClock& clock);
  void evaluate_environment(const SceneClock& clock, const formats::RoutePosition& eye);
  void update_scenery_lights(const glm::vec3& eye, float frame_time);
  // The trains' glows in the late pass; their textures by path key, 0 for one that failed.
  void draw_train_lights(WGPURenderPassEncoder pass, const FrameView& view);
  std::uint32_t train_light_texture(std::string_view path);
  // The lamps of the cab the player is in, as the frame's lighting takes them.
  const std::vector<renderer::LightRecord>* cab_lamp_records();
  // The activity's start and step over the trains and signals of this frame.
  void attach_activity();
  void update_activity(const SceneClock& clock, const SceneInput& input);
  void draw_world_labels();
  void draw_label_list(std::vector<WorldLabel> labels);
  // The frame's light from the route's environment, once the sky evaluation gives one.
  SceneEnvironment route_environment();
  // The two skies (route_scene_sky.cpp): the content's layers and satellites, and the program's
  // own with its clouds, which takes over the background while it is active.
  bool sky_state_valid() const;
  bool own_sky_active() const;
  void update_sky(const SceneClock& clock, const formats::RoutePosition& eye);
  void draw_sky_background(WGPURenderPassEncoder pass, const FrameView& view);
  void draw_own_sky(WGPURenderPassEncoder pass, const FrameView& view);
  void record_sky_clouds(WGPUCommandEncoder encoder, const FrameView& view);
  void record_sky_tables_and_probe(WGPUCommandEncoder encoder);
  // The precipitation and smoke of this frame and the weather's sound (route_scene_weather.cpp).
  glm::vec4 particle_light();
  void update_precipitation(float dt, const glm::vec3& eye, const glm::vec3& forward, const glm::vec4& light);
  void update_smoke(float dt, const glm::vec4& light);
  void update_weather_sound(float dt, const glm::vec3& position, float outside);

  SceneSetup setup_;
  core::VirtualPath route_folder_;
  formats::RoutePosition origin_;
  EnvironmentEntries environment_entries_;
  std::unique_ptr<renderer::TerrainRenderer> terrain_;
  // View state.
  bool culling_ = true;
  bool labels_ = false;
  bool markers_around_train_ = false;  // the last frame's branch markers stood around the train
  glm::mat4 last_view_projection_{1.0f};
  glm::vec3 last_eye_{0.0f};
  float last_fov_ = 0.0f;              // radians
  float last_viewport_height_ = 0.0f;  // pixels
  std::unique_ptr<renderer::LineRenderer> lines_;
  std::unique_ptr<renderer::CabScreens> cab_screens_;
  CabScreenFeed cab_screen_feed_;  // the screens' images by texture key, and the frame's prepared flag
  std::unique_ptr<renderer::LightSprites> sprites_;
  std::map<std::string, std::uint32_t> train_light_textures_;
  std::vector<renderer::LightRecord> cab_lamp_records_;
  // Object draw state: the entries of this frame and the models found, for one object list.
  std::vector<ObjectDrawEntry> draw_entries_;
  std::vector<const renderer::RenderModel*> model_cache_;
  std::uint64_t cache_generation_ = ~std::uint64_t(0);
  bool experimental_shading_ = false;
  std::unique_ptr<renderer::OcclusionQueries> occlusion_;
  std::vector<renderer::WorldLine> line_list_;
  std::unique_ptr<renderer::SkyLayers> sky_layers_;
  std::unique_ptr<renderer::Sky> sky_;
  BackgroundPart<renderer::Sky> sky_in_making_;
  bool terrain_unchecked_ = false;  // its pipelines were still compiling when it was made
  std::unique_ptr<renderer::RouteStreamer> streamer_;
  std::unique_ptr<renderer::ModelLibrary> models_;
  float forest_clearance_distance_ = 0.0f;
  bool flashlight_ = false;
  float traced_outside_ = -1.0f;  // the world's loudness the sound trace last told
  std::vector<RouteWorldObject> train_objects_;
  std::uint64_t train_objects_generation_ = ~std::uint64_t(0);
  std::optional<glm::vec3> mouse_ray_;  // this frame's, for the parts that pick under the cursor
  glm::vec3 last_forward_{0.0f, 0.0f, -1.0f};
  SceneStatus status_;
  LoadingCounters loading_;
  WGPUDevice device_ = nullptr;  // the attached one's, waited on for the frame drawn unseen
  std::shared_ptr<std::atomic<bool>> unseen_done_;  // set by the queue once that frame is done
  void watch_unseen_frame();
  void wait_for_unseen_frame();
  // Owns the route's track network; every part that works on it goes before it.
  std::unique_ptr<TrackOverlay> overlay_;
  // Parts of the higher libraries, made by the makers the program hands, only with a track network.
  SceneTrainsMaker trains_maker_;
  SceneTrackControlMaker track_control_maker_;
  std::unique_ptr<SceneTrains> trains_;
  SceneActivityMaker activity_maker_;
  std::unique_ptr<SceneActivity> activity_;
  std::set<std::int32_t> reported_menus_;  // main menus this scene reported from
  PlayClientMaker play_client_maker_;
  std::unique_ptr<PlayClient> net_;
  ScreenMessages screen_messages_;
  std::set<std::string> told_tiles_;  // the files of the world tiles told as unreadable
  std::string world_failure_;         // the first of them, for a capture run
  bool track_shapes_checked_ = false;
  std::string start_train_failure_;
  bool told_settings_problem_ = false;
  std::unique_ptr<SceneTrackControl> track_control_;
  std::unique_ptr<SceneInspector> inspector_;
  std::unique_ptr<SceneTapeWindow> tape_window_;
  // The route's signals, only with a network; released before it.
  std::unique_ptr<SignalView> signals_;
  // An offline snapshot's trains wait here until the train view is made; its signal heads wait for
  // the signal system, which loads in the background.
  PendingTrains pending_trains_;
  bool signal_heads_pending_ = false;
  // More parts on the network, released before it.
  std::unique_ptr<CrossingView> crossings_;
  std::unique_ptr<RoadTraffic> road_traffic_;
  // Rain and snow, and their sound at the camera.
  std::unique_ptr<ParticleEffects> precipitation_;
  std::unique_ptr<WeatherSound> weather_sound_;
  // Exhaust smoke, fed by the trains' outlets of the frame.
  std::unique_ptr<SmokeEffects> smoke_;
  std::vector<SmokeSource> smoke_sources_;
  // The route's world sounds; only with sound.
  std::unique_ptr<audio::WorldSounds> world_sounds_;
  audio::VoiceSink* audio_ = nullptr;           // borrowed; null without sound
  audio::AudioEngine* audio_engine_ = nullptr;  // the same engine, for the trains' sounds
  std::unique_ptr<EnvironmentChoice> environment_;
  std::string rts_config_;
  bool rts_config_read_ = false;
  float view_distance_ = 0.0f, max_light_distance_ = 0.0f;
  SceneryLights scenery_lights_;
  std::vector<SceneryObject> scenery_objects_;
  renderer::LightRings light_rings_;
  WorldLabelOcclusion label_occlusion_;
  bool signal_names_ = false, names_ = false, alt_held_ = false;
  WorldToggles toggles_;
  std::size_t submitted_objects_ = 0;
  std::size_t last_reload_batch_ = 0;
  bool attached_ = false;
};

}  // namespace tarvelo::viewer
