/*
 * Turns the string values of parsed text blocks into numbers, vectors, text and flag bits, and
 * assembles small records from them. The accessors accept a null block or an index past the end
 * and answer with a fallback, zero or empty text, so the record readers can pass on the result of
 * a child lookup unchecked. Most numbers pass through esd_number and are floats before they become
 * integers.
 */
#include "tarvelo/formats/sound/esd_values.h"

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/text_scan.h"

namespace tarvelo::formats {
namespace {

float leading_number(std::string_view value) { return narrow_to_float(c_strtod(value)); }

}  // namespace

// The fallback stands in only for a missing value; text that is present goes to the number parser
// whatever it holds.
float esd_number(const TextBlock* block, std::size_t index, float fallback) {
  if (!block || index >= block->values.size()) return fallback;
  return leading_number(block->values[index]);
}

std::string esd_text(const TextBlock* block, std::size_t index) {
  if (!block || index >= block->values.size()) return {};
  return block->values[index];
}

std::uint32_t esd_unsigned(std::string_view value) { return c_strtoul32(value); }

std::array<float, 3> esd_vec3(const TextBlock* block) {
  return {esd_number(block, 0, 0), esd_number(block, 1, 0), esd_number(block, 2, 0)};
}

std::array<float, 4> esd_vec4(const TextBlock* block) {
  return {esd_number(block, 0, 0), esd_number(block, 1, 0), esd_number(block, 2, 0), esd_number(block, 3, 0)};
}

std::string esd_joined_text(const TextBlock* block) {
  std::string text;
  if (!block) return text;
  for (std::size_t i = 0; i < block->values.size(); ++i) {
    if (i > 0) text += ' ';
    text += block->values[i];
  }
  return text;
}

// The fallback is returned as it is, while a value that is present passes through a float, which
// holds whole numbers exactly only up to 2^24, and is then limited to the 32-bit range.
std::int32_t esd_int(const TextBlock* block, std::size_t index, std::int32_t fallback) {
  if (!block || index >= block->values.size()) return fallback;
  return saturate_to_i32(esd_number(block, index, 0));
}

std::uint32_t esd_uint(const TextBlock* block, std::size_t index) {
  return saturate_to_u32(esd_number(block, index, 0));
}

// Parsed straight from the text and not through a float, which could not hold every 32-bit
// pattern.
std::uint32_t esd_hex(const TextBlock* block, std::size_t index) {
  if (!block || index >= block->values.size()) return 0;
  return parse_hex_u32(block->values[index]);
}

// Words are matched whole and without regard to case; unknown ones are ignored and repeats change
// nothing. "Loop KEY keys" gives esd_flag_loop | esd_flag_key.
std::uint32_t parse_esd_flag_words(std::string_view text) {
  struct Word {
    std::string_view word;
    std::uint32_t bit;
  };
  static constexpr Word words[] = {
      {"controllerx", esd_flag_controller_x},
      {"key", esd_flag_key},
      {"nonfixed", esd_flag_non_fixed},
      {"controllery", esd_flag_controller_y},
      {"precise", esd_flag_precise},
      {"overscale", esd_flag_overscale},
      {"loop", esd_flag_loop},
      {"disabled", esd_flag_disabled},
      {"checkdistanceonpress", esd_flag_check_distance_on_press},
      {"displaysequence", esd_flag_display_sequence},
      {"stretch_uv", esd_flag_stretch_uv},
      {"speedometer", esd_flag_speedometer},
      {"throttle", esd_flag_throttle},
      {"trainbrake", esd_flag_train_brake},
  };
  std::uint32_t bits = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_c_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_c_space(text[i])) ++i;
    // Only blanks were left, so there is no further word.
    if (i == start) break;
    const std::string word = lower_copy(text.substr(start, i - start));
    for (const Word& w : words)
      if (w.word == word) bits |= w.bit;
  }
  return bits;
}

AnimationNode parse_animation_node(const TextBlock& block) {
  AnimationNode node;
  node.name = esd_text(block.find_child("name"), 0);
  node.anim_time = esd_number(block.find_child("animtime"), 0, 0);
  node.key_frame_count = esd_int(block.find_child("numkeyframes"), 0, 0);
  node.flags = esd_joined_text(block.find_child("flags"));
  // The first value is skipped and not compared with the number of names: "2", "a", "b" gives the
  // children a and b.
  if (const TextBlock* nodes = block.find_child("childnodes"))
    for (std::size_t i = 1; i < nodes->values.size(); ++i) node.child_nodes.push_back(nodes->values[i]);
  return node;
}

InteriorPlane read_interior_plane(const TextBlock* block) {
  InteriorPlane plane;
  if (!block) return plane;
  std::size_t first = 0;
  // Seven values or more mean that a name comes before the six numbers; with fewer, the numbers
  // start at index 0 and the name stays unset.
  if (block->values.size() >= 7) {
    plane.name = block->values[0];
    first = 1;
  }
  for (std::size_t i = 0; i < 6; ++i) plane.numbers[i] = esd_number(block, first + i, 0);
  return plane;
}

// The first value is the stated number of points; each point then takes four values, three
// coordinates and an integer marker. Point 0 uses indices 1 to 4, point 1 uses 5 to 8. Reading
// stops at the first incomplete point, so a count of 3 with 9 values gives two points.
std::vector<TrajectoryPoint> read_trajectory(const TextBlock* block) {
  std::vector<TrajectoryPoint> points;
  if (!block || block->values.empty()) return points;
  const std::uint64_t count = esd_unsigned(block->values[0]);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Worked out in 64 bits, because 4 * i + 4 could pass the 32-bit range for a large stated
    // count.
    const std::uint64_t marker = 4 * i + 4;
    if (marker >= block->values.size()) break;
    const auto at = static_cast<std::size_t>(marker);
    points.push_back({esd_number(block, at - 3, 0), esd_number(block, at - 2, 0),
                      esd_number(block, at - 1, 0), saturate_to_i32(esd_number(block, at, 0))});
  }
  return points;
}

}  // namespace tarvelo::formats
