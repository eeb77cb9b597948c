/*
 * Maps representation numbers to names, with a fixed word for numbers outside the known range.
 */
#include "tarvelo/formats/text/envelope_names.h"

#include "tarvelo/formats/shapes/shape_envelope.h"

namespace tarvelo::formats {

// The range check comes before the cast, so 0 or 5 is never turned into an enum value.
const char* encoding_name(uint32_t representation) {
  if (representation < 1 || representation > 4) return "invalid";
  return shape_envelope_kind_name(static_cast<ShapeEnvelopeKind>(representation));
}

const char* compression_name(uint32_t representation) {
  switch (representation) {
    case 1:
      return "uncompressed";
    case 2:
      return "compressed";
    default:
      return "invalid";
  }
}

}  // namespace tarvelo::formats
