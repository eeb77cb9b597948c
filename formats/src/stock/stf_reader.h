/*
 * Gives the stock readers one way to look up a named block and turn its body into a number, a
 * measure or a word. Each lookup goes through find, which searches only the range in within. An
 * absent block reads as 0 or an empty string, so has is the way to tell absent from zero.
 */
#pragma once
// Lookups inside one range of a prepared rolling-stock text, shared by the engine, light and
// library readers.

#include "tarvelo/formats/stock/rolling_stock_text.h"
#include "tarvelo/formats/text/text_numbers.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats {

struct StfReader {
  std::string_view text;
  StfRange within;

  std::string_view body(StfRange r) const { return text.substr(r.begin, r.end - r.begin); }
  std::optional<StfRange> find(std::string_view name) const { return find_stf_block(text, name, within); }
  bool has(std::string_view name) const { return find(name).has_value(); }
  double number(std::string_view name) const {
    auto r = find(name);
    return r ? parse_stf_number(body(*r)) : 0.0;
  }
  double measure(std::string_view name) const {
    auto r = find(name);
    return r ? parse_stf_measure(body(*r)) : 0.0;
  }
  std::string first_token(std::string_view name) const {
    auto r = find(name);
    return r ? read_stf_token(text, r->begin, r->end) : std::string();
  }
  StfValueCursor cursor(std::string_view name) const { return StfValueCursor(text, find(name)); }
  // n numbers read one after another; missing ones 0.
  template <std::size_t N>
  std::array<float, N> numbers(std::string_view name) const {
    StfValueCursor c = cursor(name);
    std::array<float, N> out{};
    for (float& v : out) v = narrow_to_float(c.next_number());
    return out;
  }
  // The text stays whole and only the range narrows, so ranges found by the inner reader are still
  // offsets into the same text.
  StfReader inside(StfRange r) const { return {text, r}; }
};

}  // namespace tarvelo::formats
