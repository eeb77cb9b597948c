#pragma once
// Field reads shared by the two electrification files: each takes the block's first child of
// that name and its value 0.

#include <string_view>

#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/token_numbers.h"

namespace tarvelo::formats::electric {

inline std::string_view value_of(const TextBlock* b, size_t i) {
  return b && i < b->values.size() ? std::string_view(b->values[i]) : std::string_view();
}
// strtoul as a 32-bit unsigned: leading digits, an optional sign.
inline uint32_t whole(const TextBlock* b, size_t i = 0) {
  return parse_leading_u32_wrapping(value_of(b, i), 10);
}
inline uint32_t hex(const TextBlock* b, size_t i = 0) {
  return parse_leading_u32_wrapping(value_of(b, i), 16);
}
inline float real(const TextBlock* b, size_t i = 0, double fallback = 0) {
  return narrow_to_float(b ? b->number(i, fallback) : fallback);
}
inline int32_t atoi_of(const TextBlock* b, size_t i = 0) { return c_strtol32(value_of(b, i)); }

inline uint32_t whole_field(const TextBlock& b, std::string_view name) { return whole(b.find_child(name)); }
inline uint32_t hex_field(const TextBlock& b, std::string_view name) { return hex(b.find_child(name)); }
inline float real_field(const TextBlock& b, std::string_view name) { return real(b.find_child(name)); }
inline uint32_t id_of(const TextBlock& b) { return whole_field(b, "id"); }

}  // namespace tarvelo::formats::electric
