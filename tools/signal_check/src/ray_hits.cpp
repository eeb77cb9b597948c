/*
 * Gives ray hits a fixed sort order and turns the text of a ray list into coordinate pairs. Both
 * cope with odd values: the order has a place for NaN, and the parser drops entries it cannot
 * read.
 */
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/tools/signal_shapes.h"

#include <cmath>

namespace tarvelo::tools {

namespace {

// -1 before, 1 after, 0 undecided; NaN after every number and level with another NaN.
int order(float a, float b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <typename T>
int order_of(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The whole text has to be used up by the number, so "1.5m" fails, as do an empty text, infinity
// and NaN.
std::optional<double> number(std::string_view text) {
  size_t used = 0;
  const double value = formats::c_strtod(text, &used);
  if (text.empty() || used != text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

bool ray_hit_less(const RayHit& a, const RayHit& b) {
  // The first key that differs decides. Hits level in all five give false both ways, as std::sort
  // requires.
  for (const int o : {order(a.z, b.z), order_of(a.draw, b.draw), order_of(a.prim_state, b.prim_state),
                      order(a.u, b.u), order(a.v, b.v)})
    if (o != 0) return o < 0;
  return false;
}

std::vector<std::pair<double, double>> parse_rays(std::string_view text) {
  std::vector<std::pair<double, double>> rays;
  size_t pos = 0;
  // With "1:2,3:x" the entries start at 0 and 4; after the second, pos is 8, past the size of 7,
  // and the loop ends with one ray (1, 2).
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view entry = text.substr(pos, comma - pos);
    pos = comma + 1;
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) continue;
    const auto x = number(entry.substr(0, colon));
    const auto y = number(entry.substr(colon + 1));
    if (x && y) rays.emplace_back(*x, *y);
  }
  return rays;
}

}  // namespace tarvelo::tools
