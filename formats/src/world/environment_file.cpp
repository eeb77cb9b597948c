/*
 * Reads an environment file into an EnvironmentFile: the text becomes a tree of named blocks, and
 * small readers then pick out the blocks they know. Lookups tolerate absent blocks, so a missing
 * entry usually yields a fallback instead of an error. Only unreadable text, a failed tree, or a
 * missing world or world_sky block sets the error. Times are seconds and may be shifted by a day
 * so that windows crossing midnight stay in order.
 */
#include "tarvelo/formats/world/environment_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

namespace tarvelo::formats {
namespace {

constexpr int64_t kDay = 86400;

using Block = EnvironmentBlock;

int32_t clamp_to_i32(int64_t v) {
  return int32_t(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A null block and a short value list both give an empty view. The view points into the block's
// own string, so it must not outlive the tree.
std::string_view value_at(const Block* b, size_t index) {
  if (!b || index >= b->values.size()) return {};
  return b->values[index];
}

// The fallback covers a null block, a missing value and text that does not parse as a number, so
// callers cannot tell these cases apart.
double number(const Block* b, size_t index, double fallback) {
  if (!b || index >= b->values.size()) return fallback;
  std::optional<double> v = parse_whole_double(b->values[index]);
  return v ? *v : fallback;
}

float real(const Block* b, size_t index = 0, double fallback = 0) {
  return narrow_to_float(number(b, index, fallback));
}
int32_t integer(const Block* b, size_t index = 0, double fallback = 0) {
  return saturate_to_i32(number(b, index, fallback));
}
// Kept in 16 bits as the file's readers always have: the low 16 bits of the integer.
int16_t integer16(const Block* b) { return static_cast<int16_t>(integer(b)); }
uint32_t colour(const Block* b) { return parse_hex_u32_whole(value_at(b, 0)); }
int32_t time_of(const Block* b, size_t index) { return parse_time_seconds(value_at(b, index)); }

// Passes null through, so two lookups can be chained as child(b->find(x), y) without a test
// between them.
const Block* child(const Block* b, std::string_view name) { return b ? b->find(name) : nullptr; }

// First world_shader below b, depth first, not looking into frames.
const Block* find_world_shader(const Block& b) {
  // Only the children are tested, not b itself. A match inside an earlier child is found before a
  // later direct child, so the order in the file decides.
  for (const Block& c : b.children) {
    if (equals_ascii_nocase(c.name, "world_shader")) return &c;
    if (equals_ascii_nocase(c.name, "world_anim_shader_frame")) continue;
    if (const Block* found = find_world_shader(c)) return found;
  }
  return nullptr;
}

AnimatedShader read_shader(const Block* block) {
  AnimatedShader shader;
  // Callers pass the result of find() straight in; an absent shader block leaves the defaults.
  if (!block) return shader;
  shader.frame_length = real(block->find("world_anim_shader_framelen"));
  if (const Block* frames = block->find("world_anim_shader_frames")) {
    for (const Block* f : frames->find_all("world_anim_shader_frame")) {
      AnimatedShaderFrame frame;
      if (const Block* tiles = f->find("world_anim_shader_frame_uvtiles")) {
        // Tiles fall back to 1 per axis, while the stamp and scroll values below fall back to 0.
        // The has_ flags record that the block exists, even if its numbers do not parse.
        frame.uv_tiles = {real(tiles, 0, 1), real(tiles, 1, 1)};
        frame.has_uv_tiles = true;
      }
      if (const Block* stamp = f->find("world_anim_shader_frame_uvstamp")) {
        frame.uv_stamp = {real(stamp, 0), real(stamp, 1), real(stamp, 2), real(stamp, 3)};
        frame.has_uv_stamp = true;
      }
      if (const Block* scroll = f->find("world_anim_shader_frame_uvscroll")) {
        frame.uv_scroll = {real(scroll, 0), real(scroll, 1)};
        frame.has_uv_scroll = true;
      }
      shader.frames.push_back(frame);
    }
  }
  if (const Block* ws = find_world_shader(*block)) {
    shader.shader = std::string(value_at(ws, 0));
    // Only the first slot of the list is used. Its first value is the texture and its second the
    // slot value, which is 1 when absent or unreadable.
    if (const Block* slot = child(ws->find("terrain_texslots"), "terrain_texslot")) {
      shader.texture = std::string(value_at(slot, 0));
      shader.texture_slot_value = saturate_to_i64(number(slot, 1, 1));
    }
  }
  return shader;
}

// Computed in 64 bits and clamped, since a time already near the int32_t limits would overflow
// when moved by a day.
int32_t minus_day(int32_t t) { return clamp_to_i32(int64_t(t) - kDay); }
int32_t plus_day(int32_t t) { return clamp_to_i32(int64_t(t) + kDay); }

SkyLayer read_sky_layer(const Block& b) {
  SkyLayer layer;
  // The fade-in is read only when a fade-out exists, because the fade-out start is the reference
  // for the unwrapping below.
  if (const Block* out = b.find("world_sky_layer_fadeout")) {
    if (const Block* in = b.find("world_sky_layer_fadein")) {
      layer.fade_in_start = time_of(in, 0);
      layer.fade_in_end = time_of(in, 1);
    }
    layer.fade_out_start = time_of(out, 0);
    layer.fade_out_end = time_of(out, 1);
    // Unwrap the windows around the fade-out start.
    if (layer.fade_in_start > layer.fade_out_start) layer.fade_in_start = minus_day(layer.fade_in_start);
    // A fade-in of 20:00 to 21:00 with a fade-out from 05:00 (18000) becomes -14400 to -10800, so
    // it precedes the fade-out. A fade-out from 23:00 to 01:00 ends at 3600 + 86400 = 90000.
    if (layer.fade_in_end > layer.fade_out_start) layer.fade_in_end = minus_day(layer.fade_in_end);
    if (layer.fade_out_end < layer.fade_out_start) layer.fade_out_end = plus_day(layer.fade_out_end);
  }
  if (const Block* top = b.find("world_sky_layer_top")) {
    layer.top_faces = integer(top->find("world_sky_layer_top_nfaces"));
    layer.top_radius = integer(top->find("world_sky_layer_top_radius"));
    layer.top_height = integer(top->find("world_sky_layer_top_height"));
  }
  if (const Block* steps = child(b.find("world_sky_layer_edge"), "world_sky_layer_edge_steps")) {
    const auto heights = steps->find_all("world_sky_layer_edge_step_height");
    const auto radii = steps->find_all("world_sky_layer_edge_step_radius");
    // Heights and radii are paired by position and the surplus is dropped: three heights and two
    // radii give two steps.
    for (size_t i = 0; i < std::min(heights.size(), radii.size()); ++i) {
      layer.edge_steps.push_back({integer(heights[i]), integer(radii[i])});
    }
  }
  layer.shader = read_shader(b.find("world_anim_shader"));
  return layer;
}

SkySatellite read_satellite(const Block& b) {
  SkySatellite s;
  s.low_scale = integer16(b.find("world_sky_satellite_low_scale"));
  s.high_scale = integer16(b.find("world_sky_satellite_high_scale"));
  s.rise_position = integer16(b.find("world_sky_satellite_rise_position"));
  // Unlike the scales above, an absent time block leaves the member's initial value in place.
  if (const Block* rise = b.find("world_sky_satellite_rise_time")) s.rise_time = time_of(rise, 0);
  if (const Block* set = b.find("world_sky_satellite_set_time")) s.set_time = time_of(set, 0);
  // Keeps the rise at or before the set. Rising at 18:00 (64800) and setting at 06:00 (21600)
  // moves the rise to -21600.
  if (s.set_time < s.rise_time) s.rise_time = minus_day(s.rise_time);
  s.direct_colours = {colour(b.find("world_sky_satellite_dir_rise_colour")),
                      colour(b.find("world_sky_satellite_dir_high_colour")),
                      colour(b.find("world_sky_satellite_dir_set_colour"))};
  s.ambient_colours = {colour(b.find("world_sky_satellite_amb_rise_colour")),
                       colour(b.find("world_sky_satellite_amb_high_colour")),
                       colour(b.find("world_sky_satellite_amb_set_colour"))};
  s.gives_light = integer(b.find("world_sky_satellite_light")) != 0;
  s.shader = read_shader(b.find("world_anim_shader"));
  return s;
}

// The first value of a list block, truncated, is the most entries read.
template <class Read>
void read_limited(const Block& list, std::string_view entry_name, Read read) {
  // A missing or unreadable count becomes 0, so no entry is read at all; a negative count has the
  // same effect.
  const int32_t most = integer(&list);
  int32_t done = 0;
  for (const Block* entry : list.find_all(entry_name)) {
    if (done >= most) break;
    read(*entry);
    ++done;
  }
}

WaterSettings read_water(const Block& b) {
  WaterSettings water;
  water.wave_height = real(b.find("world_water_wave_height"));
  water.wave_speed = real(b.find("world_water_wave_speed"));
  if (const Block* layers = b.find("world_water_layers")) {
    read_limited(*layers, "world_water_layer", [&](const Block& l) {
      WaterLayer layer;
      layer.height = real(l.find("world_water_layer_height"));
      // The block's presence alone switches this on; its values are not looked at.
      layer.sky_reflection = l.find("world_water_layer_sky_reflection") != nullptr;
      layer.shader = read_shader(l.find("world_anim_shader"));
      water.layers.push_back(std::move(layer));
    });
  }
  return water;
}

PrecipitationSettings read_precipitation(const Block& b) {
  PrecipitationSettings p;
  if (const Block* type = b.find("world_precipitation_type")) {
    p.snow = lower_copy(value_at(type, 0)).find("snow") != std::string::npos;
  }
  // The 1024 here and the 5 below apply when the block is present but its value is missing or
  // unreadable. Without the block the initial value stays.
  if (const Block* density = b.find("world_precipitation_density")) p.density = integer(density, 0, 1024);
  if (const Block* speed = b.find("world_precipitation_speed")) p.speed = real(speed, 0, 5);
  p.shader = read_shader(b.find("world_anim_shader"));
  return p;
}

WindLayer read_wind_layer(const Block& b) {
  WindLayer w;
  w.max_height = real(b.find("world_wind_layer_maxheight"));
  if (const Block* d = b.find("world_wind_layer_direction"))
    w.direction = {real(d, 0), real(d, 1), real(d, 2)};
  w.speed = real(b.find("world_wind_layer_speed"));
  w.turbulence = real(b.find("world_wind_layer_turbulencep"));
  return w;
}

// A light-giving satellite goes first.
void put_light_first(std::vector<SkySatellite>& satellites) {
  if (satellites.size() < 2 || satellites[0].gives_light) return;
  // The loop does not stop at the first swap. With lights at indices 1 and 2, both are swapped in
  // turn, and the one from index 2 ends up in front.
  for (size_t i = 1; i < satellites.size(); ++i) {
    if (satellites[i].gives_light) std::swap(satellites[0], satellites[i]);
  }
}

}  // namespace

// Reads up to three parts as hours, minutes and seconds: "06:30" is 6 * 3600 + 30 * 60 = 23400,
// and a lone "12" means twelve hours. A part that does not parse adds nothing but keeps its place,
// and text after a third colon is ignored.
int32_t parse_time_seconds(std::string_view text) {
  static constexpr int64_t kWeights[] = {3600, 60, 1};
  int64_t total = 0;
  size_t start = 0;
  for (int64_t weight : kWeights) {
    const size_t colon = text.find(':', start);
    const std::string_view part =
        text.substr(start, colon == std::string_view::npos ? text.npos : colon - start);
    if (std::optional<int32_t> v = parse_int32(part)) total += weight * *v;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return clamp_to_i32(total);
}

// Each early return hands back what was read so far together with the error; without world_sky the
// fog values are already filled in. Callers must therefore check error, not the contents.
EnvironmentFile parse_environment(std::string_view bytes) {
  EnvironmentFile env;
  const std::optional<std::string> text = read_text_utf8(bytes, &env.error);
  if (!text) return env;
  const std::optional<Block> root = build_environment_tree(*text, &env.error);
  if (!root) return env;
  const Block* world = root->find("world");
  if (!world) {
    env.error = "Environment file has no world block.";
    return env;
  }
  env.fog_distance = real(world->find("world_fog_distance"));
  env.fog_day_colour = colour(world->find("world_fog_day_colour"));
  env.fog_night_colour = colour(world->find("world_fog_night_colour"));
  const Block* sky = world->find("world_sky");
  if (!sky) {
    env.error = "Environment file has no world_sky block.";
    return env;
  }
  // Keeps only the low 16 bits, so 70000 would be stored as 4464.
  env.sky_layers_behind_satellites = integer16(sky->find("world_sky_nlayers_behind_satellites"));
  if (const Block* layers = sky->find("world_sky_layers")) {
    for (const Block* l : layers->find_all("world_sky_layer")) env.sky_layers.push_back(read_sky_layer(*l));
  }
  if (const Block* satellites = sky->find("world_sky_satellites")) {
    for (const Block* s : satellites->find_all("world_sky_satellite"))
      env.satellites.push_back(read_satellite(*s));
  }
  // Must follow the loop above, as it reorders the finished list.
  put_light_first(env.satellites);
  if (const Block* ambient = world->find("world_environment_ambient_light"))
    env.ambient_light = colour(ambient);
  if (const Block* water = world->find("world_water")) env.water = read_water(*water);
  if (const Block* precipitation = world->find("world_precipitation"))
    env.precipitation = read_precipitation(*precipitation);
  if (const Block* layers = child(world->find("world_wind"), "world_wind_layers")) {
    read_limited(*layers, "world_wind_layer",
                 [&](const Block& l) { env.wind_layers.push_back(read_wind_layer(l)); });
  }
  return env;
}

// A failed read leaves its message in env.error. On success this env is discarded and the parser's
// own result is returned.
EnvironmentFile load_environment(const core::Vfs& vfs, const core::VirtualPath& path) {
  EnvironmentFile env;
  const std::optional<std::string> bytes = vfs.read(path, &env.error);
  if (!bytes) return env;
  return parse_environment(*bytes);
}

}  // namespace tarvelo::formats
