#pragma once
// One piece of dynamic track as a route writes it, in its own tsection.dat and in its Dyntrack
// objects: SectionCurve ( curve ) id a b, where curve 0 is a straight of a metres and 1 a curve of
// a radians (signed as it turns) on a radius of b metres.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvelo::formats {

// The id that editors write in a slot that lays nothing.
inline constexpr uint32_t kEmptyPieceId = 4294967295u;

// Why a piece with these values cannot be laid, as "straight of length nan" or "curve of radius
// -300", or nothing when it can. A missing value is "missing". A piece of no length can be laid:
// editors write unused slots as straights of length 0.
std::optional<std::string> dynamic_piece_fault(std::optional<double> curve, std::optional<double> a,
                                               std::optional<double> b);

// The length of a piece that can be laid, in metres: a straight's a, a curve's |a| b.
double dynamic_piece_length(uint32_t curve, double a, double b);

}  // namespace tarvelo::formats
