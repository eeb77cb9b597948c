#pragma once
// The ESD_Interior block of a 3D cab's shape descriptor: switches, displays and screens, lights,
// texture changes, animations, the signalling unit and the walkable geometry.

#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

struct InteriorDetails {
  // A lever, button or switch of the cab.
  struct Switch {
    std::int32_t id = 0;
    std::string name;
    std::string hint;
    std::vector<std::string> state_hints;
    std::array<float, 3> position{};
    float radius = 0;
    std::int32_t state_count = 2;
    std::int32_t initial_state = 0;
    std::int32_t fixed_state = 0;
    std::uint32_t flags = 0;
    std::vector<std::string> assign_keys;
    float anim_time = 0;
    std::array<float, 2> switch_precision{};
    std::int32_t parent_object = -1;
  };

  struct ExtendedAnimation {
    std::string name;
    std::vector<std::vector<std::uint16_t>> shortcuts;  // frame numbers, each list ascending
  };

  struct LightSource {
    std::string name;
    std::array<float, 3> position{};
    std::array<float, 3> points_to{};
    std::array<float, 2> radius{};
    float spot_exponent = 0;
    std::uint32_t colour = 0;
    std::array<float, 2> light_fade{};
    std::string flags;
    std::uint32_t global_id = 0;
    float source_radius = 0;
    float attenuation_c = 2.0f;
    float attenuation_a = 0.6f;
    float attenuation_b = 0.4f;
    float auto_when_world_lit = 0;
  };

  struct TextureChange {
    std::uint32_t first_number = 0;
    std::string texture;
    std::uint32_t second_number = 0;
    std::uint32_t third_number = 0;
  };

  struct AnimationFrame {
    std::int32_t flags = 0;  // 1 area, 2 activation, 4 uv, 8 texture index given
    std::int32_t tex_id = 0;
    std::array<float, 4> area{};
    std::array<float, 4> uv{};
    std::array<float, 4> activation{};
  };

  // One element drawn on a screen.
  struct Control {
    std::uint8_t type = 0;  // 1 arrow, 2 link, 3 label, 4 bar, 5 grid, 6 sector
    std::string hint;
    std::uint32_t flags = 0;
    std::array<float, 4> area{};
    std::array<float, 4> uv{};
    std::array<float, 4> activation{};
    std::vector<std::string> textures;
    std::uint32_t shader = 0;
    std::int32_t initial_state = 0;
    std::int32_t anim_flags = 0;
    float anim_time = 0;
    std::array<float, 2> subfade{0.0f, -1.0f};
    std::uint32_t subcolour = 0;
    std::int32_t parent_sub = -1;  // index of a control of the same screen
    std::array<float, 2> center{};
    std::array<float, 4> value_range{};
    std::uint32_t bar_style = 0;
    std::int32_t link_to = -1;  // index of a control of the same screen
    std::array<float, 2> character_width{};
    std::array<float, 2> character_height{};
    std::array<float, 2> character_spacing{};
    std::array<float, 2> line_spacing{};
    std::array<std::int16_t, 2> alignment{};
    std::int16_t glyphs_per_row = 0;
    std::u32string alphabet;
    std::int16_t max_string_length = 0;
    std::array<std::int32_t, 2> grid_rows{};
    std::array<std::int32_t, 2> grid_columns{};
    std::uint32_t sector_rect = 0;
    std::uint32_t sector_fill = 0;
    float sector_granularity = 0;
    std::vector<AnimationFrame> frames;
    std::vector<float> time_scales;
  };

  // A request to copy controls from another screen.
  struct ScreenCopy {
    std::int32_t screen_id = -1;
    std::uint32_t start_from = 0;
    std::uint32_t object_count = 0;   // 0: all from start_from on
    std::int32_t insert_before = -1;  // negative: append
  };

  struct Screen {
    bool has_screen = false;
    std::array<float, 3> top_left{};
    std::array<float, 3> top_right{};
    std::array<float, 3> bottom_right{};
    std::int32_t reference_screen = -1;  // id of the display whose controls this screen shows
    std::vector<Control> controls;
    std::vector<ScreenCopy> copies;
  };

  struct Display {
    std::int32_t id = 0;
    std::string name;
    std::string hint;
    std::array<float, 3> position{};
    float radius = 0;
    std::uint8_t kind = 0;  // 1 arrow, 2 display, 3 screen
    std::uint32_t flags = 0;
    std::array<float, 4> value_range{};
    float granularity = 0;
    std::int32_t initial_state = 0;
    float anim_speed = 0;
    std::int32_t subobject_count = 0;
    Screen screen;
    std::array<float, 2> display_fade{};
    std::vector<std::string> state_nodes;
  };

  struct Area {
    std::string name;
    std::array<float, 4> numbers{};
    std::vector<std::string> child_nodes;
  };

  struct Door {
    std::string name;
    std::array<std::string, 2> connects;
    std::array<float, 3> position{};
    float radius = 1.5f;
    InteriorPlane plane;
    std::vector<TrajectoryPoint> trajectory;
    float anim_time = 1.0f;
    bool has_position = false;
    std::int32_t global_id = 0;
    bool can_be_opened = true;
    bool opened = false;
    std::int32_t parent_object = -1;
    std::array<float, 2> soundproof{1.0f, 1.0f};
    std::array<std::int16_t, 2> sms_triggers{};
  };

  struct Window {
    std::string name;
    bool can_be_opened = false;
    bool opened = false;
    std::array<float, 3> head_out_position{};
    std::array<float, 3> position{};
    bool has_position = false;
    float radius = 0;
    float anim_time = 1.0f;
    std::array<float, 2> soundproof{};
    std::array<std::int16_t, 2> sms_triggers{};
  };

  struct Seat {
    std::array<float, 3> position{};
    std::array<float, 3> pos1{};
    std::array<float, 3> pos2{};
    float radius = 3.0f;
    std::array<float, 4> area{};
    std::string head_out_window;
  };

  struct Chair {
    std::array<float, 3> position{};
    std::array<float, 3> pos1{};
    std::array<float, 3> pos2{};
    std::array<float, 3> pos3{};
    float radius = 1.5f;
    std::string skip;
    std::string head_out_window;
  };

  std::vector<Switch> switches;
  std::vector<ExtendedAnimation> extended_animations;
  std::uint32_t switch_count = 0;   // as written, not compared with the list
  std::uint32_t display_count = 0;  // as written
  std::vector<Display> displays;
  // Screen copies left out because the screens would grow past the limits of apply_screen_copies.
  std::size_t skipped_screen_copies = 0;
  std::vector<LightSource> light_sources;
  std::vector<TextureChange> texture_changes;
  std::vector<AnimationNode> animations;
  bool has_signalization = false;
  std::uint32_t block_check_ahead = 0;
  std::vector<std::string> signal_lights;
  std::vector<std::vector<std::uint32_t>> signal_aspects;
  bool signalization_scripted = false;
  std::int32_t interior_door_count = 0;
  std::vector<Chair> chairs;
  std::vector<Seat> seats;
  std::vector<Area> areas;
  std::vector<InteriorPlane> planes;
  std::vector<Door> doors;
  std::vector<Window> windows;
  std::vector<std::string> exterior_nodes;
  std::string error;

  // First switch with that id, or null.
  const Switch* find_item(std::int32_t id) const;
  // The id at the end of the parent_object chain from `id`; stops after 16 hops, so cycles end.
  std::int32_t resolve_link(std::int32_t id) const;
};

// Reads the ESD_Interior block of a shape descriptor's bytes. Failures leave `error` set.
InteriorDetails parse_esd_interior(std::string_view bytes);

InteriorDetails::Switch parse_esd_switch(const TextBlock& block);

// Whether an interior object's name names a neighbouring wagon: "wagon" in any case, then
// anything.
bool is_wagon_object_name(std::string_view name);

}  // namespace tarvelo::formats
