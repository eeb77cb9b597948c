/*
 * Small helpers that search a block tree depth first and turn a block's values into floats,
 * saturated integers, code lists or text, with a fallback where a value is missing. They share no
 * state; the one stateful piece, the collector of unknown keywords, reports a repeated text once.
 */
#include "sound_script_reading.h"

#include <algorithm>

#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats::sound {

const TextBlock* first_inside(const TextBlock& b, std::string_view name) {
  for (const TextBlock& c : b.children) {
    if (c.name == name) return &c;
    if (const TextBlock* found = first_inside(c, name)) return found;
  }
  return nullptr;
}

const TextBlock* at(const TextBlock& b, std::string_view name) {
  return b.name == name ? &b : first_inside(b, name);
}

float real(const TextBlock& b, size_t index, float fallback) {
  return narrow_to_float(b.number(index, fallback));
}

int32_t integer(const TextBlock& b, size_t index, double fallback) {
  return saturate_to_i32(b.number(index, fallback));
}

uint32_t count_of(const TextBlock& b) { return saturate_to_u32(b.number(0, 0)); }

std::vector<uint32_t> code_list(const TextBlock& b) {
  std::vector<uint32_t> codes;
  if (b.values.empty()) return codes;
  // The empty check above keeps size() - 1 from wrapping. Values 3, 10, 20 claim three codes but
  // give two, 10 and 20.
  const size_t n = std::min<size_t>(count_of(b), b.values.size() - 1);
  for (size_t i = 0; i < n; ++i) codes.push_back(saturate_to_u32(b.number(i + 1, 0)));
  return codes;
}

std::string first_value(const TextBlock& b) { return b.values.empty() ? std::string() : b.values[0]; }

void Reader::unknown(std::string text) {
  // The set takes its own copy first, so the text can then be moved.
  if (seen_.insert(text).second) unknown_.push_back(std::move(text));
}

}  // namespace tarvelo::formats::sound
