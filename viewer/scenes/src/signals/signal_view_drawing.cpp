// What the signal view adds to the signal shapes: decor parts that the world object switches off
// shrunk to a point, every lit lamp as a light sprite just in front of its glass, and the
// aspect posts at the heads' track positions.

#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/formats/text/text_blocks.h"

#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstdio>

namespace tarvelo::viewer {
namespace {

// The furthest a surface may lie in front of a lamp, in metres, and still be taken for its glass.
constexpr float kGlassReach = 0.15f;
// The gap left between that surface and the sprite, so the two do not share one depth.
constexpr float kInFrontOfGlass = 0.01f;

// Cuts at either kind of slash, because generic_string does not turn backslashes round on every
// platform: "a\b.s" and "a/b.s" both give "b.s".
std::string shape_file_name(const formats::WorldObjectPlacement& placement) {
  std::string text = placement.file_name.generic_string();
  const size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The pointer is borrowed from the model and must not be kept beyond it. Null covers both a model
// not found and one without a shape.
const formats::ShapeModel* library_shape(const renderer::ModelLibrary& models,
                                         const core::VirtualPath& path) {
  const renderer::RenderModel* model = models.find(path);
  return model ? model->shape().get() : nullptr;
}

// The shape's matrix points carried up the hierarchy, the way the lens search sees them.
glm::vec3 to_shape_frame(const formats::ShapeModel& shape, int32_t matrix, glm::vec3 p) {
  // Each matrix holds three rows of three and then the translation in 9 to 11, applied to the
  // point as a row vector. The walk goes on to the parent until the index is negative or out of
  // range. The limit of 64 steps ends it even if the hierarchy loops back on itself.
  for (int applied = 0; matrix >= 0 && static_cast<size_t>(matrix) < shape.matrices.size() && applied < 64;
       ++applied) {
    const float* m = shape.matrices[static_cast<size_t>(matrix)].transform;
    p = {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
         p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
    matrix = static_cast<size_t>(matrix) < shape.hierarchy.size()
                 ? shape.hierarchy[static_cast<size_t>(matrix)]
                 : -1;
  }
  return p;
}

// Returns a flat list in which every three points form a triangle, taken from the nearest distance
// level only, so that coarser copies of the same surface do not count.
std::vector<glm::vec3> triangle_corners(const formats::ShapeModel& shape) {
  std::vector<glm::vec3> points;
  for (const formats::ShapeDraw& draw : shape.draws) {
    if (draw.distance_level != 0) continue;
    const size_t first = points.size();
    for (uint32_t k = 0; k < draw.index_count; ++k) {
      const size_t at = static_cast<size_t>(draw.first_index) + k;
      // A bad index ends this draw but not the others.
      if (at >= shape.indices.size() || shape.indices[at] >= shape.vertices.size()) break;
      const formats::ShapeVec3& v = shape.vertices[shape.indices[at]].position;
      points.push_back(to_shape_frame(shape, draw.matrix, {v.x, v.y, v.z}));
    }
    // Drops an unfinished triangle: 8 points added by a draw become 6. Otherwise the leftovers
    // would shift the grouping of every draw that follows.
    points.resize(points.size() - (points.size() - first) % 3);
  }
  return points;
}

// lower_name must already be in lower case, as only the matrix names are converted here. The first
// match wins, and -1 means none.
int32_t first_matrix_named(const formats::ShapeModel& shape, const std::string& lower_name) {
  for (size_t m = 0; m < shape.matrices.size(); ++m)
    if (formats::lower_copy(shape.matrices[m].name) == lower_name) return static_cast<int32_t>(m);
  return -1;
}

}  // namespace

// The division is between integers, so the factor moves in whole steps: width 1024 gives 2 and
// 1000 gives 1. A span of 0.5 at width 1024 yields 0.5 * 0.012 * 2 = 0.012. A width of 0 or less
// leaves the glow unscaled.
float signal_lamp_glow(float u_start, float u_end, int32_t width) {
  float glow = std::fabs(u_start - u_end) * 0.012f;
  // Narrow textures carry small glows: below 512 pixels none at all.
  if (width > 0) glow *= static_cast<float>(width / 512);
  return glow;
}

// Tests the object's kind first, so that other objects cost no library search.
std::vector<renderer::PartOverride> SignalView::part_overrides(const renderer::LoadedObject& object,
                                                               const renderer::ModelLibrary& models) const {
  if (!system || object.kind != formats::kWorldSignal) return {};
  return part_overrides(object, library_shape(models, object.model_path));
}

// Every matrix bearing the part's name is hidden, not just the first one. Any missing link, from
// system to signal shape, gives an empty list, and the shape is then drawn unchanged.
std::vector<renderer::PartOverride> SignalView::part_overrides(const renderer::LoadedObject& object,
                                                               const formats::ShapeModel* shape) const {
  std::vector<renderer::PartOverride> out;
  if (!system || object.kind != formats::kWorldSignal || !shape || !loaded || !loaded->config) return out;
  const auto found =
      object_index.find({object.world_tile_x, object.world_tile_z, static_cast<uint32_t>(object.uid)});
  if (found == object_index.end()) return out;
  const simulation::SignalObject& signal = system->signals[found->second];
  const formats::SignalShape* signal_shape =
      loaded->config->find_signal_shape(shape_file_name(signal.placement));
  if (!signal_shape) return out;
  for (const formats::SignalSubObject& sub : signal_shape->sub_objects) {
    if (sub.kind != formats::SignalSubObjectKind::DECOR) continue;
    // Bit number sub.index says whether the part is shown: index 3 needs the bit of value 8. An
    // index outside 0 to 31 has no bit and counts as hidden; the range test must come first, as
    // shifting by such an amount is undefined.
    const bool shown =
        sub.index >= 0 && sub.index < 32 && (signal.placement.signal_sub_objects >> sub.index) & 1u;
    if (shown) continue;
    const std::string name = formats::lower_copy(sub.name);
    for (size_t m = 0; m < shape->matrices.size(); ++m) {
      if (formats::lower_copy(shape->matrices[m].name) != name) continue;
      renderer::PartOverride hide;
      hide.part = static_cast<int32_t>(m);
      hide.matrix = glm::mat4(0.0f);
      hide.frame = -1.0f;
      out.push_back(hide);
    }
  }
  return out;
}

void SignalView::submit(std::span<const renderer::LoadedObject> objects, const renderer::ModelLibrary& models,
                        const glm::vec3& eye_at, float max_distance, const SignalSpriteSizing& sizing) {
  submit(
      objects, [&models](const core::VirtualPath& path) { return library_shape(models, path); }, eye_at,
      max_distance, sizing);
}

// Rebuilds the lights list that draw_lights uploads, so it has to run before it in a frame. The
// path from object to lamp goes through object_index to the signal, its heads, the draw state and
// that state's lights; a break anywhere skips only that piece.
void SignalView::submit(std::span<const renderer::LoadedObject> objects,
                        const std::function<const formats::ShapeModel*(const core::VirtualPath&)>& shape_of,
                        const glm::vec3& eye_at, float max_distance, const SignalSpriteSizing& sizing) {
  // Cleared before the early return, so switching the lights off also removes the sprites of the
  // last frame.
  lights.clear();
  if (!system || !lights_on || !loaded || !loaded->config) return;
  const formats::SignalConfig& config = *loaded->config;
  for (const renderer::LoadedObject& object : objects) {
    if (object.kind != formats::kWorldSignal) continue;
    const glm::vec3 at(object.transform[3]);
    if (glm::distance(eye_at, at) > max_distance) continue;
    const auto found =
        object_index.find({object.world_tile_x, object.world_tile_z, static_cast<uint32_t>(object.uid)});
    if (found == object_index.end()) continue;
    const simulation::SignalObject& signal = system->signals[found->second];
    const formats::ShapeModel* shape = shape_of(object.model_path);
    const formats::SignalShape* signal_shape = config.find_signal_shape(shape_file_name(signal.placement));
    // Normalised so that a scaled object does not stretch its sprites; radius alone sets their
    // size.
    const glm::vec3 face_x = glm::normalize(glm::vec3(object.transform[0]));
    const glm::vec3 face_y = glm::normalize(glm::vec3(object.transform[1]));
    const glm::vec3 face_z = glm::normalize(glm::vec3(object.transform[2]));

    for (const uint32_t head_index : signal.heads) {
      if (head_index >= system->heads.size()) continue;
      const simulation::SignalHead& head = system->heads[head_index];
      if (!head.type) continue;
      const formats::SignalType& type = *head.type;

      int32_t texture = 0;
      glm::vec4 rect(0.0f, 0.0f, 1.0f, 1.0f);
      // These defaults serve a type whose light texture is not found: texture 0, the whole image
      // and a glow of 0.012.
      float glow = 0.012f;
      if (const formats::LightTexture* lt = config.find_light_texture(type.light_texture)) {
        const std::string key = formats::lower_copy(lt->name);
        const auto index = sprite_textures.find(key);
        texture = index == sprite_textures.end() ? 0 : index->second;
        rect = {lt->u_start, lt->v_start, lt->u_end, lt->v_end};
        const auto width = texture_widths.find(key);
        glow = signal_lamp_glow(lt->u_start, lt->u_end, width == texture_widths.end() ? 0 : width->second);
      }
      // The two sizings exclude each other. Real size has no growth with distance but a floor of 2
      // pixels; otherwise the glow is divided by the zoom, so 0.012 at zoom 4 becomes 0.003, and a
      // zoom below 1 counts as 1.
      const float far_scale = sizing.real_size ? 0.0f : glow / std::max(1.0f, sizing.zoom);
      const float min_pixels = sizing.real_size ? 2.0f : 0.0f;

      if (head.draw_state < 0) continue;
      const auto wanted = static_cast<int32_t>(head.draw_state);
      const formats::SignalDrawState* state = nullptr;
      // Runs to the end of the list, so with duplicate indexes the last one wins; the light search
      // below works the same way.
      for (const formats::SignalDrawState& s : type.draw_states)
        if (s.index == wanted) state = &s;
      if (!state) continue;

      // The head sits at the translation of the matrix named by the sub-object whose index equals
      // head.unit. Without a shape or a matching name it stays at the shape's origin, and the
      // lamps are still placed.
      glm::vec3 head_at(0.0f);
      if (shape && signal_shape)
        for (const formats::SignalSubObject& sub : signal_shape->sub_objects) {
          if (sub.index != static_cast<int32_t>(head.unit)) continue;
          const int32_t m = first_matrix_named(*shape, formats::lower_copy(sub.name));
          if (m < 0) continue;
          const float* t = shape->matrices[static_cast<size_t>(m)].transform;
          head_at = {t[9], t[10], t[11]};
        }

      for (const formats::DrawLight& entry : state->draw_lights) {
        // A flashing lamp is lit only while flash_time is below flash_on: with flash_on 0.5 it
        // shows at 0.3 and is dark at 0.7.
        if (entry.flashing && !(type.flash_on > head.flash_time)) continue;
        const formats::SignalLight* light = nullptr;
        for (const formats::SignalLight& l : type.lights)
          if (l.index == entry.light) light = &l;
        if (!light) continue;
        const formats::LightsTabEntry* colour = config.find_light(light->name);
        // An unknown, fully transparent or black colour would add nothing visible, so no sprite is
        // made.
        if (!colour || colour->colour.alpha == 0 ||
            (colour->colour.red == 0 && colour->colour.green == 0 && colour->colour.blue == 0))
          continue;
        // The light's x and z count against the shape's axes while y counts along: a light at
        // (0.1, 2, 0.3) on a head at the origin lands at (-0.1, 2, -0.3).
        glm::vec3 lamp(head_at.x - light->x, head_at.y + light->y, head_at.z - light->z);
        // The side on which the lamp sits is the side it shines to: z = -0.3 makes it visible only
        // from the negative face_z side. Zero counts as positive, as it does in lens_depth.
        const float facing_sign = lamp.z >= 0.0f ? 1.0f : -1.0f;
        lamp.z = lens_depth(object.model_path, type, light->index, lamp);
        const glm::vec3 centre(object.transform * glm::vec4(lamp, 1.0f));
        if (glm::dot(eye_at - centre, facing_sign * face_z) <= 0.0f) continue;  // seen from behind
        renderer::LightSprite sprite;
        sprite.centre = centre;
        sprite.radius = light->radius;
        sprite.uv_rect = rect;
        sprite.colour = {colour->colour.red, colour->colour.green, colour->colour.blue, colour->colour.alpha};
        sprite.texture = static_cast<uint32_t>(texture);
        sprite.far_scale = far_scale;
        sprite.axis_x = face_x;
        sprite.axis_y = face_y;
        sprite.min_pixels = min_pixels;
        sprite.spread_light = 0.0f;
        lights.push_back(sprite);
      }
    }
  }
}

// Finds the depth at which a lamp's sprite clears the glass before it. The answer is cached by
// model, type and light, because submit asks for it for each lit lamp and the search goes through
// all triangles.
float SignalView::lens_depth(const core::VirtualPath& model_path, const formats::SignalType& type,
                             int32_t light, const glm::vec3& lamp) {
  const auto key = std::make_tuple(model_path.key, type.name, light);
  if (const auto cached = lens_depths.find(key); cached != lens_depths.end()) return cached->second;

  auto corners = lens_shapes.find(model_path.key);
  // The empty list goes into the cache before the file is read, so a shape that cannot be loaded
  // or parsed is tried only once.
  if (corners == lens_shapes.end()) {
    corners = lens_shapes.emplace(model_path.key, std::vector<glm::vec3>{}).first;
    if (vfs) {
      const formats::ShapeBytes bytes = formats::load_shape_file(*vfs, model_path);
      if (bytes.ok) {
        const formats::ShapeModel shape = formats::parse_binary_shape(bytes.body);
        if (shape.error.empty()) corners->second = triangle_corners(shape);
      }
    }
  }

  const float d = lamp.z < 0.0f ? -1.0f : 1.0f;
  float surface = lamp.z;
  const std::vector<glm::vec3>& p = corners->second;
  // Sends a line through the lamp along z and tests every triangle it crosses. The weights wa, wb
  // and wc place the lamp's x and y within the triangle; a negative one means outside. For corners
  // (0,0), (1,0), (0,1) and a lamp at (0.25,0.25) they are 0.5, 0.25 and 0.25, and the same
  // weights blend the corners' z.
  for (size_t t = 0; t + 2 < p.size(); t += 3) {
    const glm::vec3 &a = p[t], &b = p[t + 1], &c = p[t + 2];
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // A triangle seen edge-on has no area to divide by and cannot cover the lamp.
    if (std::fabs(area) < 1e-9f) continue;
    const float wa = ((b.x - lamp.x) * (c.y - lamp.y) - (c.x - lamp.x) * (b.y - lamp.y)) / area;
    const float wb = ((c.x - lamp.x) * (a.y - lamp.y) - (a.x - lamp.x) * (c.y - lamp.y)) / area;
    const float wc = 1.0f - wa - wb;
    if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
    const float z = wa * a.z + wb * b.z + wc * c.z;
    const float ahead = (z - lamp.z) * d;
    // Keeps the outermost surface within reach. With the lamp at -0.30 and surfaces at -0.35,
    // -0.40 and -0.50, the last is 0.20 ahead and too far, so -0.40 is taken and the result
    // becomes -0.41.
    if (ahead > 0.0f && ahead <= kGlassReach && (z - surface) * d > 0.0f) surface = z;
  }
  // Reached once for each cached key, so the message does not repeat every frame.
  if (surface != lamp.z) {
    std::printf("signal light %s %d (%.*s): %.0f mm behind its lens's glass, drawn in front of it\n",
                type.name.c_str(), light, static_cast<int>(model_path.file_name().size()),
                model_path.file_name().data(), std::round(std::fabs(surface - lamp.z) * 1000.0f));
    std::fflush(stdout);
  }
  // The small gap is added even when no glass was found.
  const float result = surface + kInFrontOfGlass * d;
  lens_depths[key] = result;
  return result;
}

// Gives two vertices for each post, its foot and its top 6 higher. Heads without a track position,
// or more than 3000 from the eye, are left out.
std::vector<renderer::OverlayVertex> SignalView::aspect_post_lines(const glm::vec3& eye_at) const {
  std::vector<renderer::OverlayVertex> out;
  if (!system) return out;
  for (const simulation::SignalHead& head : system->heads) {
    if (!head.located) continue;
    const auto pose = network.location_at(head.node, head.offset);
    if (!pose) continue;
    const glm::vec3 base = local_point(pose->tile_x, pose->tile_z, pose->x, pose->y + 0.5, pose->z);
    if (glm::distance(base, eye_at) > 3000.0f) continue;
    // Grey remains for aspects above 7. The tests run upwards, so each needs only its upper bound:
    // 1 and 2 are orange, 3 to 5 yellow, 6 and 7 green.
    std::array<uint8_t, 4> colour{160, 160, 160, 255};
    const int aspect = head.aspect_index();
    if (aspect == 0)
      colour = {255, 30, 30, 255};
    else if (aspect <= 2)
      colour = {255, 120, 0, 255};
    else if (aspect <= 5)
      colour = {255, 230, 0, 255};
    else if (aspect <= 7)
      colour = {0, 230, 60, 255};
    out.push_back({base, colour});
    out.push_back({base + glm::vec3(0.0f, 6.0f, 0.0f), colour});
  }
  return out;
}

// The lines are rebuilt for every draw, so they follow the current aspects and eye position.
void SignalView::draw_aspect_posts(WGPURenderPassEncoder pass, const FrameView& view) {
  if (!lines || !system || !aspect_posts) return;
  lines->set_lines(aspect_post_lines(view.eye));
  lines->draw(pass, view.projection * view.view);
}

// Draws what the last submit collected; an empty list is uploaded too, which replaces the sprites
// of the frame before.
void SignalView::draw_lights(WGPURenderPassEncoder pass, const FrameView& view, float viewport_height,
                             bool additive) {
  if (!sprites) return;
  sprites->upload(lights);
  sprites->draw(pass, view.projection, view.view, viewport_height,
                additive ? 0 : renderer::sprite_mode_premultiplied);
}

}  // namespace tarvelo::viewer
