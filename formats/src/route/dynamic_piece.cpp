#include "tarvelo/formats/route/dynamic_piece.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace tarvelo::formats {
namespace {

std::string piece_value_text(std::optional<double> v) {
  if (!v) return "missing";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", *v);
  return buffer;
}

// A length or radius lays track when it is a finite number of no less than 0 m.
std::optional<std::string> unusable_extent(std::string_view what, std::optional<double> v) {
  if (v && std::isfinite(*v) && *v >= 0) return std::nullopt;
  return std::string(what) + " " + piece_value_text(v);
}

}  // namespace

std::optional<std::string> dynamic_piece_fault(std::optional<double> curve, std::optional<double> a,
                                               std::optional<double> b) {
  if (curve && *curve == 0) return unusable_extent("straight of length", a);
  if (!curve || *curve != 1) return "section kind " + piece_value_text(curve);
  if (!a || !std::isfinite(*a)) return "curve of angle " + piece_value_text(a);
  if (auto fault = unusable_extent("curve of radius", b)) return fault;
  // Both finite, yet their product may not be.
  const double length = dynamic_piece_length(1, *a, *b);
  if (!std::isfinite(length)) return "curve of length " + piece_value_text(length);
  return std::nullopt;
}

double dynamic_piece_length(uint32_t curve, double a, double b) { return curve == 0 ? a : std::fabs(a) * b; }

}  // namespace tarvelo::formats
