#pragma once
// Value readers and small records shared by the ESD readers of a shape descriptor (interior,
// displays, geometry, exterior details). Numbers are read from the start of a value (the rest is
// ignored); integers are those numbers truncated toward zero.

#include "tarvelo/formats/text/text_blocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

// The children of `block` named `name`, each handed to `use`; nothing when there is no block.
template <typename Use>
void for_each_named(const TextBlock* block, std::string_view name, Use use) {
  if (!block) return;
  for (const TextBlock& child : block->children)
    if (child.name == name) use(child);
}

// One animated node of a cab or car.
struct AnimationNode {
  std::string name;
  float anim_time = 0;
  std::int32_t key_frame_count = 0;
  std::string flags;                     // values joined by single spaces, as written
  std::vector<std::string> child_nodes;  // value 0 is a count and not kept
};

// A named plane of six numbers; their meaning belongs to the walk code.
struct InteriorPlane {
  std::string name;
  std::array<float, 6> numbers{};
};

// One point of a door or ladder path.
struct TrajectoryPoint {
  float x = 0;
  float y = 0;
  float z = 0;
  std::int32_t marker = 0;
};

// Value `index` of the block as a number; `fallback` for a null block or a missing value.
float esd_number(const TextBlock* block, std::size_t index, float fallback);
// Value `index`, or "" for a null block or a missing value.
std::string esd_text(const TextBlock* block, std::size_t index);
// Decimal unsigned number from the start of the text (as strtoul); 0 when there is none.
std::uint32_t esd_unsigned(std::string_view value);
std::array<float, 3> esd_vec3(const TextBlock* block);
std::array<float, 4> esd_vec4(const TextBlock* block);
// Values joined by single spaces; "" for a null block.
std::string esd_joined_text(const TextBlock* block);

// Value `index` as an integer, truncated and saturated; `fallback` when missing.
std::int32_t esd_int(const TextBlock* block, std::size_t index, std::int32_t fallback);
// Value `index` as an unsigned integer; negative values read 0.
std::uint32_t esd_uint(const TextBlock* block, std::size_t index);
// Value `index` read as hexadecimal from its start (optional 0x); 0 when missing.
std::uint32_t esd_hex(const TextBlock* block, std::size_t index);

// Bit set of the cab flag words. "checkdistanceonpress" (switches) and "displaysequence"
// (displays) share 0x40000: each record kind gives the bit its own meaning.
inline constexpr std::uint32_t esd_flag_controller_x = 0x1;
inline constexpr std::uint32_t esd_flag_key = 0x2;
inline constexpr std::uint32_t esd_flag_non_fixed = 0x4;
inline constexpr std::uint32_t esd_flag_controller_y = 0x20;
inline constexpr std::uint32_t esd_flag_precise = 0x40;
inline constexpr std::uint32_t esd_flag_overscale = 0x80;
inline constexpr std::uint32_t esd_flag_loop = 0x10000;
inline constexpr std::uint32_t esd_flag_disabled = 0x20000;
inline constexpr std::uint32_t esd_flag_check_distance_on_press = 0x40000;
inline constexpr std::uint32_t esd_flag_display_sequence = 0x40000;
inline constexpr std::uint32_t esd_flag_stretch_uv = 0x80000;
// A display that shows the train's speed in km/h when no locomotive DLL drives the cab.
inline constexpr std::uint32_t esd_flag_speedometer = 0x100000;
// Switches that show the keyboard's throttle notch and driver's brake valve position when no
// locomotive DLL drives the cab.
inline constexpr std::uint32_t esd_flag_throttle = 0x200000;
inline constexpr std::uint32_t esd_flag_train_brake = 0x400000;
std::uint32_t parse_esd_flag_words(std::string_view text);

AnimationNode parse_animation_node(const TextBlock& block);
// Seven or more values: a name, then six numbers; fewer: six numbers, no name.
InteriorPlane read_interior_plane(const TextBlock* block);
// A count, then x y z marker per point; stops at the first point that lacks its marker.
std::vector<TrajectoryPoint> read_trajectory(const TextBlock* block);

}  // namespace tarvelo::formats
