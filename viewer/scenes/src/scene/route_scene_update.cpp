/*
 * Runs one frame of the route scene apart from its drawing, and follows the loading until the
 * scene is ready. RouteScene::update steps the parts in an order that matters: origin, trains,
 * signals, sky, streaming, model creation, then the effects and sounds that read their results.
 * Until status_.ready is set, model creation gets a larger share of the frame, and loading_report
 * turns the work still open into the loading's progress. Each part may be absent, so it is tested
 * before use, here or by the caller of a helper.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "route_scene_object.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/viewer/scenes/scene/content_reload.h"
#include "tarvelo/viewer/scenes/scene/loading_files.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"
#include "tarvelo/viewer/shell/start/loading_stages.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

// A NaN on either side counts as a change, so a remembered NaN matches nothing, not even another
// NaN. The comparison is exact, without a tolerance.
bool differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

}  // namespace

// Moves the origin by the shift that rebase_shift asks for, and touches nothing when it asks for
// none. The camera and the parts listed here must follow within the same call, or they would stand
// apart from one another by the shift. A new part that keeps its own copy of the origin has to
// join the list.
void RouteScene::rebase(ViewerCamera& camera) {
  const std::optional<glm::vec3> shift = rebase_shift(camera.eye());
  if (!shift) return;
  origin_ = renderer::route_position_from_local(*shift, origin_);
  shift_camera(camera, *shift);
  if (streamer_) streamer_->set_origin(origin_);
  if (road_traffic_) road_traffic_->set_origin(origin_);
  if (terrain_) terrain_->set_origin(origin_);
  if (overlay_) overlay_->set_origin(origin_);
  if (trains_) trains_->set_world_origin(origin_);
  if (signals_) signals_->origin = origin_;
  // The smoke, like the camera, is given the shift itself, not the new origin.
  if (smoke_) smoke_->shift_origin(*shift);
  if (world_sounds_) world_sounds_->set_origin(origin_);
}

void RouteScene::stream(const formats::RoutePosition& eye, const SceneClock& clock) {
  if (!streamer_) return;
  streamer_->update(eye);
  // Set anew each frame, since the limit depends on whether the route is still loading and whether
  // the scene runs in the background.
  streamer_->set_max_model_tasks(
      model_task_limit(status_.ready, clock.background, std::thread::hardware_concurrency()));
  take_streamed_models();
}

// Reads streamer_ untested, so each caller checks it first. Finished models are taken only when
// there is a library to own them, and each is moved into it.
void RouteScene::take_streamed_models() {
  streamer_->poll();
  tell_unreadable_tiles(streamer_->take_unreadable_tiles());
  if (models_)
    for (renderer::StreamedModelAsset& asset : streamer_->take_finished_models())
      models_->add_asset(std::move(asset));
}

// Makes models in one of two ways. With async_model_creation one update a frame is enough, and
// keep_loading_busy adds more rounds while loading. Otherwise the work is done here on the calling
// thread, within a time budget; a ready scene in the foreground gets just the single update.
void RouteScene::create_models(const SceneClock& clock, const formats::RoutePosition& eye) {
  if (!models_) return;
  models_->set_max_loads(model_creation_limit(status_.ready, clock.background));
  models_->update(1);
  const bool loading = !status_.ready;
  if (renderer::async_model_creation) {
    if (loading) keep_loading_busy(eye);
    return;
  }
  // Models made on this thread get a bounded share of the frame: more while loading.
  if (!loading && !clock.background) return;
  // In nanoseconds: 20 ms while loading, 12 ms in the background.
  const std::int64_t budget = loading ? 20000000 : 12000000;
  const std::int64_t start = steady_clock_ns();
  // The time is checked before a step, not during it: with 19 of 20 ms used another update still
  // starts, and the frame runs over by whatever that one takes. The loop ends early once the
  // library has nothing loading.
  for (;;) {
    if (steady_clock_ns() - start >= budget) break;
    if (!loading && streamer_) take_streamed_models();
    if (models_->statistics().loading == 0) break;
    models_->update(1);
  }
}

// While loading, the frame hands finished reads on to the creation and starts the next ones as
// they end, and the terrain its next meshes, for a bounded share of the frame: one round a frame
// would pace the loading by frames. Up to 40 ms of it, also while only pipelines still compile: the
// loading screen, then redrawn some twenty times a second, leaves more of a rasteriser on the CPU
// to the loads and the compiles.
void RouteScene::keep_loading_busy(const formats::RoutePosition& eye) {
  constexpr std::int64_t budget = 40000000;
  const std::int64_t start = steady_clock_ns();
  while (steady_clock_ns() - start < budget) {
    if (streamer_) take_streamed_models();
    models_->update(1);
    if (terrain_) terrain_->update(eye);
    const renderer::StreamerStatistics st =
        streamer_ ? streamer_->statistics() : renderer::StreamerStatistics{};
    // Leaves early when tiles, model requests, library and terrain all stand at zero and no GPU
    // part compiles. One count above zero keeps the loop going, since a finished tile can bring
    // new model requests.
    if (st.loading_tiles == 0 && st.model_requests == 0 && models_->statistics().loading == 0 &&
        (!terrain_ || terrain_->loading_tile_count() == 0) && !gpu_parts_compiling())
      break;
    // The pause gives the processor to the loading threads and holds the loop to about 160 rounds
    // a frame (40 ms at 0.25 ms each).
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
}

// Night textures follow the sky state; before the first evaluation they stay day ones.
renderer::TextureVariant RouteScene::texture_variant(const SceneClock& clock) const {
  renderer::TextureVariant variant;
  // The validity test must come first: environment_ and its sky state are dereferenced without
  // another check.
  variant.night = sky_state_valid() && environment_->sky_state()->outside_first_window ? 1 : 0;
  variant.season = clock.season;
  variant.weather = clock.weather;
  // Lit FullBright surfaces keep their day images: the experimental lighting darkens them itself.
  variant.fullbright_day = experimental_shading_ && scene_switches().light_fullbright ? 1 : 0;
  return variant;
}

void RouteScene::update(renderer::ModelRenderer&, ViewerCamera& camera, const SceneClock& clock,
                        const SceneInput& input) {
  take_gpu_parts(false);
  const ActionSet<SceneAction> actions = scene_actions(input);
  if (actions[SceneAction::labels]) labels_ = !labels_;
  // Has to come before eye and eye_position are taken: both depend on origin_, and a later shift
  // would leave the rest of the frame working with the old one.
  rebase(camera);
  if (overlay_) overlay_->update(input, clock.dt);
  if (actions[SceneAction::signal_names]) signal_names_ = !signal_names_;
  if (actions[SceneAction::station_names]) names_ = !names_;
  alt_held_ = input.keys.alt;
  // The ray goes through the last view's matrix and eye, the picture the user was pointing at.
  // Outside the window there is no ray.
  mouse_ray_ = input.cursor_in_window
                   ? cursor_ray(last_view_projection_, last_eye_, {input.cursor_ndc_x, input.cursor_ndc_y})
                   : std::nullopt;

  const glm::vec3 eye = camera.eye();
  const formats::RoutePosition eye_position = renderer::route_position_from_local(eye, origin_);
  // The inspector works on a copy of the input. The trains get that copy, while track control and
  // the activity read the input as it came.
  SceneInput scene_input = input;
  update_inspector(camera, scene_input);
  if (net_ && trains_ && overlay_)
    net_->update(overlay_->network(), signals_ ? signals_->system.get() : nullptr, *trains_,
                 PlayerPosition{eye_position.tile_x, eye_position.tile_z, eye_position.x, eye_position.y,
                                eye_position.z, true});
  take_server_notices();
  update_trains(camera, clock, scene_input);
  update_track_control(camera, input);
  update_activity(clock, input);
  if (signals_) {
    // After update_trains, so that the signals see the trains where this frame put them. Without
    // trains they still run, with an empty list and no first train.
    const std::vector<simulation::Train*> placed =
        trains_ ? trains_->placed_trains() : std::vector<simulation::Train*>{};
    signals_->update(clock.dt, trains_ ? trains_->first_train() : nullptr, placed, eye);
    tell_unreadable_tiles(signals_->take_unreadable_tiles());
    // The snapshot's signal heads wait until the signal system exists. Clearing the flag makes
    // this happen once; applied each frame, the snapshot would overwrite what the signals do
    // later.
    if (signal_heads_pending_ && signals_->system && setup_.snapshot) {
      signal_heads_pending_ = false;
      apply_snapshot_signal_heads(*setup_.snapshot, *signals_->system);
    }
  }

  // The sky is evaluated before the streaming asks for textures, so that night ones follow it in
  // the same frame.
  load_environment(clock);
  if (terrain_) {
    terrain_->update(eye_position);
    terrain_->advance(clock.dt, eye);
  }
  // Relies on load_environment having run above: it creates environment_, which this call
  // dereferences untested.
  evaluate_environment(clock, eye_position);
  update_sky(clock, eye_position);
  stream(eye_position, clock);

  const renderer::TextureVariant variant = texture_variant(clock);
  if (models_) models_->set_texture_variant(variant);
  if (streamer_) streamer_->set_texture_variant(variant);

  const float clearance = renderer::forest_clearance_distance();
  // The new distance is stored before the reload, so one change reloads the forests once and not
  // in each frame.
  if (differs(clearance, forest_clearance_distance_)) {
    forest_clearance_distance_ = clearance;
    if (models_) models_->reload_file(".forest");
  }
  if (models_) reload_changed_content(setup_, *models_, last_reload_batch_);
  create_models(clock, eye_position);

  if (actions[SceneAction::flashlight]) {
    flashlight_ = !flashlight_;
    if (trains_) trains_->set_status_text(tr(flashlight_ ? "flashlight on" : "flashlight off"));
  }
  // Kept before update_scenery_lights, which reads it as the camera's direction; set later, the
  // flashlight would trail the view by a frame.
  last_forward_ = camera.forward();
  update_scenery_lights(eye, clock.dt);
  // From inside a cab the world is heard as much as the cab lets in.
  const float outside = trains_ ? trains_->outside_heard() : 1.0f;
  update_world_sounds(clock.dt, eye, outside);
  if (crossings_ && streamer_) {
    // Copied because a vector of Train pointers does not convert to one of pointers to const
    // Train.
    std::vector<const simulation::Train*> placed;
    if (trains_)
      for (simulation::Train* train : trains_->placed_trains()) placed.push_back(train);
    crossings_->update(clock.dt, streamer_->loaded_objects(), placed, eye, audio_, outside);
  }
  if (road_traffic_ && streamer_ && toggles_.traffic)
    road_traffic_->update(clock.dt, streamer_->loaded_objects(), crossings_.get(), models_.get());
  const glm::vec4 light = particle_light();
  update_precipitation(clock.dt, eye, last_forward_, light);
  update_smoke(clock.dt, light);
  update_weather_sound(clock.dt, eye, outside);
  loading_report();
}

// Gathers the open work of all parts for loading_report. A part that is absent leaves its counts
// at their defaults, so it holds nothing up.
LoadingCounts RouteScene::loading_counts() const {
  LoadingCounts counts;
  if (streamer_) {
    const renderer::StreamerStatistics st = streamer_->statistics();
    counts.tiles = st.loading_tiles;
    // Requested and finished models are added, so a model that is read but not yet taken still
    // counts: 3 requests and 2 finished give 5.
    counts.models = st.model_requests + st.finished_models;
  }
  if (models_) {
    const renderer::ModelLibrary::Statistics st = models_->statistics();
    // A reload adds one, however many models it touches.
    counts.uploads = st.loading + (st.reloading ? 1 : 0);
  }
  if (terrain_) counts.terrain = terrain_->loading_tile_count();
  counts.gpu_parts = gpu_parts_in_making();
  if (trains_) {
    const SceneTrainsLoading trains = trains_->loading_state();
    counts.settled = trains.settled;
    counts.train_shapes = trains.count;
    counts.start_in_cab = trains.cab_wanted;
  }
  return counts;
}

void RouteScene::loading_report() {
  if (status_.ready) return;
  std::string lines;
  const LoadingCounts counts = loading_counts();
  const std::int64_t now = steady_clock_ns();
  // May change status_, so the tests of draw_unseen and ready below must stay after it.
  advance_loading(status_, loading_, counts, now, lines, [this] { wait_for_unseen_frame(); });
  // The frames' stages end when their counts first reach zero; whatever comes last is the wait
  // for the settled frames.
  LoadingStages& stages = start_stages();
  // The equality says that nothing but terrain and GPU parts is open: with 5 terrain tiles and 2
  // parts, a total of 7 ends the streaming stage and 8 does not. The has() test keeps the first
  // time, should a count rise again.
  if (counts.settled && counts.outstanding() == counts.terrain + counts.gpu_parts && !stages.has("streaming"))
    stages.mark("streaming", now);
  if (counts.terrain == 0 && !stages.has("terrain tiles")) stages.mark("terrain tiles", now);
  if (counts.gpu_parts == 0 && !stages.has("sky and terrain pipelines"))
    stages.mark("sky and terrain pipelines", now);
  if ((status_.draw_unseen || status_.ready) && !stages.has("settled frames"))
    stages.mark("settled frames", now);
  // Reached once, in the frame that turns ready: the next call returns at its first line. A
  // failure to write the file list is reported and the loading still completes.
  if (status_.ready) {
    stages.mark("first frame", now);
    lines += stages.line();
    if (setup_.vfs) {
      const core::VfsReadTally files = setup_.vfs->take_read_tally();
      lines += loading_files_line(files);
      if (const std::string failure = write_loading_files(files); !failure.empty())
        std::fprintf(stderr, "loading files: %s\n", failure.c_str());
    }
    tell_track_without_shapes();
  }
  if (lines.empty()) return;
  std::fputs(lines.c_str(), stdout);
  // Flushed so that the lines show at once even when the output goes to a file or a pipe.
  std::fflush(stdout);
}

}  // namespace tarvelo::viewer
