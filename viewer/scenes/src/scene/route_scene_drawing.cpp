/*
 * Hands one frame of the route to the renderer and records the scene's share of each render pass.
 * submit classifies the streamer's loaded objects and queues the ones to draw with their poses,
 * then adds signals, road traffic and trains; it also keeps the view and the shading path, which
 * later passes and picking read. The pass methods each draw the parts that exist, since a GPU part
 * that could not be set up is null. Lines gather in line_list_ until draw_after_opaque draws and
 * empties it, and occlusion queries go from that pass through after_main_pass to after_submit.
 */
#include "route_scene_object.h"
#include "tarvelo/renderer/models/frustum.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"

namespace tarvelo::viewer {

namespace {

constexpr int transfer_kind = 6;

}  // namespace

void RouteScene::submit(renderer::ModelRenderer& renderer, const FrameView& view) {
  take_gpu_parts(true);  // the first frame drawn waits for the parts still being made
  // Has to follow take_gpu_parts, which drops a terrain whose pipelines could not be set up.
  if (terrain_) terrain_->set_shading_path(renderer.shading_path());
  experimental_shading_ = renderer.shading_path() == 1;
  last_view_projection_ = view.projection * view.view;
  last_eye_ = view.eye;
  last_fov_ = view.fov;
  last_viewport_height_ = view.height;
  // Zeroed before the early return, so that a frame without streamer or models does not keep the
  // last frame's count.
  submitted_objects_ = 0;
  if (!streamer_ || !models_) return;

  const std::vector<renderer::LoadedObject>& objects = streamer_->loaded_objects();
  const std::size_t n = objects.size();
  draw_entries_.resize(n);
  // The models found are kept per object index, so they hold for one object list only; the
  // streamer's generation tells when that list is another one.
  refresh_model_cache(model_cache_, cache_generation_, streamer_->generation(), n);
  ClassifyView classify;
  classify.eye = view.eye;
  classify.planes = renderer::frustum_planes(last_view_projection_);
  classify.culling = culling_;
  classify.shadow_reach = view.shadow_reach;
  const renderer::ModelLibrary& library = *models_;
  // Fills one entry per object at the same index, which the loop below relies on. The lookup only
  // finds models in the library and loads none here.
  classify_all_objects(
      objects, classify, [&library](const core::VirtualPath& path) { return library.find(path); },
      draw_entries_, model_cache_, view.task_pool);

  for (std::size_t i = 0; i < n; ++i) {
    const ObjectDrawEntry& entry = draw_entries_[i];
    if (entry.mode == DrawMode::none) continue;
    const renderer::LoadedObject& object = objects[i];
    if (entry.mode == DrawMode::shadow_only) {
      // An object that only casts a shadow goes in without junction frame or part overrides.
      renderer.submit_marked(*entry.model, object.transform);
    } else if (const std::optional<float> frame =
                   overlay_ ? overlay_->junction_frame(object) : std::nullopt) {
      // A junction is animated as a whole by its frame, so signal and crossing overrides are not
      // asked for.
      renderer.submit_animated(*entry.model, object.transform, *frame);
    } else {
      // Signal parts come first and crossing parts are appended, so one object can carry both.
      std::vector<renderer::PartOverride> parts =
          signals_ ? signals_->part_overrides(object, library) : std::vector<renderer::PartOverride>{};
      if (crossings_)
        if (const auto posed = crossings_->part_overrides(object, library))
          parts.insert(parts.end(), posed->begin(), posed->end());
      if (parts.empty())
        renderer.submit(*entry.model, object.transform);
      else
        renderer.submit_posed(*entry.model, object.transform, parts);
    }
    // Both calls follow the submit above, as they concern the instance just added; before it they
    // would mark the previous one.
    renderer.set_object_flags(object.static_flags, object.kind == transfer_kind);
    // Numbered by place in the object list, not by draw order, and from one: objects[0] gives 1,
    // and objects[4] gives 5 even if the four before it were skipped.
    renderer.set_last_instance_object(std::int32_t(i + 1));
  }
  submitted_objects_ = drawn_object_count(draw_entries_);
  // Gets the whole object list, not just the entries that passed the classification.
  if (signals_)
    signals_->submit(objects, library, view.eye, 1800.0f,
                     {scene_switches().signal_lights_real_size, view.zoom});
  // With culling off both limits go together: no planes and a distance of 0.
  if (road_traffic_ && toggles_.traffic)
    road_traffic_->submit(renderer, library, culling_ ? &classify.planes : nullptr, view.eye,
                          culling_ ? 1800.0f : 0.0f);
  if (trains_) {
    TrainDrawView trains_view;
    // Points into the local classify, so it holds only until submit returns.
    trains_view.frustum = culling_ ? &classify.planes : nullptr;
    trains_view.eye = view.eye;
    trains_view.shadow_distance = view.shadow_reach;
    trains_->submit(renderer, library, trains_view);
  }
}

std::optional<FocusSphere> RouteScene::shadow_focus(ViewerCamera& camera) const {
  // The cascades gather on the ground ahead of the eye, found through the ground the trains
  // know; in a drawn cab its own focus holds.
  if (!trains_ || trains_->cab_shadow_focus()) return std::nullopt;
  const SceneTrains& trains = *trains_;
  return shadow_focus_ahead(camera.eye(), camera.forward(),
                            [&trains](const glm::vec3& p) { return trains.terrain_height(p); });
}

void RouteScene::draw_background(WGPURenderPassEncoder pass, const FrameView& view) {
  draw_sky_background(pass, view);
  if (!terrain_) return;
  // Set anew each frame before the terrain draws; without sky layers the terrain gets null.
  terrain_->set_reflection_view(sky_layers_ ? sky_layers_->probe_active() : nullptr);
  terrain_->draw(pass, view.projection * view.view, environment(), view.effects_bind_group);
}

void RouteScene::draw_after_opaque(WGPURenderPassEncoder pass, const FrameView& view) {
  draw_own_sky(pass, view);
  if (terrain_) terrain_->draw_surfaces(pass);
  if (overlay_) {
    // The junctions the player's train is about to take, however far the camera flies from it.
    markers_around_train_ = trains_ && trains_->first_train_placed();
    // The flag is true only when trains_ exists, which the dereference here depends on.
    // capture_report reads the same flag afterwards.
    overlay_->draw(pass, view.projection * view.view,
                   markers_around_train_ ? trains_->first_car_position() : view.eye);
  }
  if (signals_) {
    signals_->draw_aspect_posts(pass, view);
    // With labels on, the head markers reach out to 600; with signal names alone, to 150.
    if (labels_ || signal_names_) signals_->add_head_markers(line_list_, view.eye, labels_ ? 600.0f : 150.0f);
  }
  if (inspector_) inspector_->outline(inspector_world(), line_list_);
  // Drawn after signals and inspector have added their lines. The view has no width, so it is made
  // from the height: 900 high at an aspect of 1.6 gives 1440.
  if (lines_)
    lines_->draw(pass, line_list_, view.projection * view.view, view.height * view.aspect, view.height);
  // Emptied even without a line renderer, or the list would grow with every frame.
  line_list_.clear();
  if (occlusion_) occlusion_->draw(pass);
}

std::string RouteScene::capture_report() const {
  // Empty unless the track lines are shown and there are some. With lines but no marked junction
  // the report ends in "none".
  if (!overlay_ || !overlay_->visible() || !overlay_->has_lines()) return {};
  const std::string marked = overlay_->drawn_markers();
  return std::string("track markers around the ") + (markers_around_train_ ? "train" : "camera") + ": " +
         (marked.empty() ? "none" : marked) + "\n";
}

void RouteScene::draw_depth(WGPURenderPassEncoder pass, std::uint32_t index, const glm::mat4& view_projection,
                            renderer::DepthPassKind kind) {
  if (terrain_) terrain_->draw_depth(pass, index, view_projection, kind);
}

void RouteScene::before_shadow_passes() {
  // The terrain readies its depth draws once here, ahead of the draw_depth calls, which come with
  // an index for each pass.
  if (terrain_) terrain_->prepare_depth_draws();
}

namespace {

const std::vector<CabScreen> no_screens;
const std::vector<CabScreenArea> no_areas;

}  // namespace

// The cab's screens come with the train view; without one the feed gets empty lists and calls
// nothing of the renderer.
void RouteScene::record_offscreen(WGPUCommandEncoder encoder, const FrameView& view) {
  if (cab_screens_) {
    // The sink lives for this call only; what draw_after_models needs later stays in
    // cab_screen_feed_ and cab_screens_.
    RendererCabScreenSink sink(*cab_screens_);
    cab_screen_feed_.record_offscreen(sink, encoder, trains_ ? trains_->cab_screens() : no_screens,
                                      trains_ ? trains_->cab_screen_areas() : no_areas);
  }
  record_sky_clouds(encoder, view);
}

void RouteScene::draw_after_models(WGPURenderPassEncoder pass, const FrameView& view) {
  // Optional, so that the feed can be called with a null sink when there are no cab screens.
  std::optional<RendererCabScreenSink> sink;
  if (cab_screens_) sink.emplace(*cab_screens_);
  // Also without screens: the prepared flag ends with the frame.
  cab_screen_feed_.draw_after_models(sink ? &*sink : nullptr, pass, view.projection * view.view, view.eye,
                                     trains_ ? trains_->cab_screens() : no_screens,
                                     trains_ ? trains_->cab_screen_areas() : no_areas);
}

void RouteScene::draw_late(WGPURenderPassEncoder pass, const FrameView& view) {
  if (precipitation_) precipitation_->draw(pass, view.projection, view.view, view.height);
  if (smoke_) smoke_->draw(pass, view.projection, view.view, view.height);
  // experimental_shading_ was set by submit, so submit has to come earlier in the frame.
  if (signals_) signals_->draw_lights(pass, view, view.height, !experimental_shading_);
  draw_train_lights(pass, view);
}

WGPUQuerySet RouteScene::occlusion_query_set() { return occlusion_ ? occlusion_->query_set() : nullptr; }

void RouteScene::after_main_pass(WGPUCommandEncoder encoder) {
  // Resolving is an encoder command, which WebGPU does not allow while a render pass is open.
  if (occlusion_) occlusion_->resolve(encoder);
  record_sky_tables_and_probe(encoder);
}

void RouteScene::after_submit() {
  if (occlusion_) occlusion_->read_back();
  // Waited for at the fifth quiet frame, if the GPU is still at it then.
  if (status_.draw_unseen) {
    loading_.unseen_frame_sent = true;
    // Must come after the submission: the queue reports only on work already handed to it.
    watch_unseen_frame();
  }
}

}  // namespace tarvelo::viewer
