/*
 * Turns the water settings of an environment into drawable layers and animates them.
 * make_water_layers looks up textures and records in flags which kinds of movement a layer has.
 * advance_water_layer then moves the scroll offset and frame position by the elapsed time, and
 * water_layer_uv_rect reads both to give the texture rectangle to draw with.
 */
#include "tarvelo/renderer/terrain/water_layers.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/environment_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tarvelo::renderer {

namespace {

std::string lower_ascii(std::string text) {
  // The cast is needed because tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<core::VirtualPath> find_texture(const core::Vfs& vfs, const std::string& file_name,
                                              const std::vector<core::VirtualPath>& folders) {
  if (file_name.empty()) return std::nullopt;
  // Folder order is priority: the first folder that has the file wins.
  for (const core::VirtualPath& folder : folders)
    if (std::optional<core::VirtualPath> path = folder.join(file_name); path && vfs.exists(*path))
      return path;
  return std::nullopt;
}

// Drops whole turns so that the offset stays small and precise. The sign is kept: 1.25 becomes
// 0.25 and -1.25 becomes -0.25.
float wrapped(float value) { return std::fabs(value) > 1 ? std::fmod(value, 1.0f) : value; }

}  // namespace

std::vector<WaterLayer> make_water_layers(const core::Vfs& vfs, const formats::WaterSettings* water,
                                          const std::vector<core::VirtualPath>& search_folders,
                                          float& surface_lift) {
  std::vector<WaterLayer> layers;
  surface_lift = 0;
  if (!water) return layers;
  for (const formats::WaterLayer& source : water->layers) {
    // The lift is the highest layer. The first layer sets it outright, since comparing with the
    // initial 0 would be wrong below zero: heights -3 and -1 give -1.
    surface_lift = layers.empty() ? source.height : std::max(surface_lift, source.height);
    WaterLayer layer;
    layer.height = source.height;
    layer.sky_reflection = source.sky_reflection;
    const std::string shader = lower_ascii(source.shader.shader);
    layer.blend = shader.find("blend") != std::string::npos || shader.find("add") != std::string::npos;
    layer.texture = find_texture(vfs, source.shader.texture, search_folders);
    // Tiling and scrolling come from the first frame alone, while stamps are gathered from all
    // frames.
    if (!source.shader.frames.empty()) {
      const formats::AnimatedShaderFrame& first = source.shader.frames.front();
      if (first.has_uv_tiles) {
        layer.flags |= water_tiling;
        layer.tiling = {first.uv_tiles[0], first.uv_tiles[1]};
      }
      if (first.has_uv_scroll) {
        layer.flags |= water_scrolling;
        layer.scroll_speed = {first.uv_scroll[0], first.uv_scroll[1]};
      }
    }
    for (const formats::AnimatedShaderFrame& frame : source.shader.frames)
      if (frame.has_uv_stamp)
        layer.frames.push_back({frame.uv_stamp[0], frame.uv_stamp[1], frame.uv_stamp[2], frame.uv_stamp[3]});
    if (!layer.frames.empty()) layer.flags |= water_frames;
    layer.frame_length = source.shader.frame_length;
    layers.push_back(std::move(layer));
  }
  return layers;
}

void advance_water_layer(WaterLayer& layer, float dt) {
  if (layer.flags & water_scrolling) {
    layer.scroll_offset.x = wrapped(layer.scroll_offset.x + dt * layer.scroll_speed.x);
    layer.scroll_offset.y = wrapped(layer.scroll_offset.y + dt * layer.scroll_speed.y);
  }
  // A frame length of zero or less leaves the animation standing on its current frame.
  if ((layer.flags & water_frames) && layer.frame_length > 0 && !layer.frames.empty()) {
    const float count = float(layer.frames.size());
    layer.frame_position += dt / layer.frame_length;
    // With three frames, 3.5 wraps to 0.5, so the time past the end is not lost.
    if (layer.frame_position >= count) layer.frame_position = std::fmod(layer.frame_position, count);
  }
}

glm::vec4 water_layer_uv_rect(const WaterLayer& layer) {
  glm::vec4 rect(0, 0, 1, 1);
  if ((layer.flags & water_frames) && !layer.frames.empty()) {
    const size_t last = layer.frames.size() - 1;
    const float at = std::floor(layer.frame_position);
    // Limited as a float before the conversion, which is undefined for values too large for the
    // integer. A negative or NaN position takes the first frame.
    const size_t index = at > 0 ? std::min(last, size_t(std::min(at, float(last)))) : 0;
    const glm::vec4& f = layer.frames[index];
    // A stamp holds two corners, the result an origin and a size: (0.25, 0, 0.5, 1) becomes (0.25,
    // 0, 0.25, 1). Frames take precedence over tiling; scrolling is added to either.
    rect = {f.x, f.y, f.z - f.x, f.w - f.y};
  } else if (layer.flags & water_tiling) {
    rect = {0, 0, layer.tiling.x, layer.tiling.y};
  }
  if (layer.flags & water_scrolling) {
    rect.x += layer.scroll_offset.x;
    rect.y += layer.scroll_offset.y;
  }
  return rect;
}

}  // namespace tarvelo::renderer
