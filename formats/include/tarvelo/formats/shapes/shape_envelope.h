#pragma once
// The SIMIS envelopes of a shape file and the binary body they carry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::formats {

enum class ShapeEnvelopeKind : uint8_t {
  invalid = 0,
  text = 1,
  binary = 2,
  compressed_binary = 3,
  compressed_utf16 = 4,
};

struct ShapeEnvelope {
  ShapeEnvelopeKind kind = ShapeEnvelopeKind::invalid;
  uint32_t declared_size = 0;  // meaningful only with has_declared_size
  bool has_declared_size = false;
  std::string description;
};

// A binary shape body ("JINX0s1b" ...), or the reason there is none.
struct ShapeBytes {
  std::string body;
  bool ok = false;
  std::string error;
};

const char* shape_envelope_kind_name(ShapeEnvelopeKind kind);

// Classification only; looks at no more than the first 24 bytes.
ShapeEnvelope describe_shape_envelope(const uint8_t* data, size_t size);
// The body of any supported envelope: binary as is, compressed inflated, text converted.
ShapeBytes detect_shape_representation(const uint8_t* data, size_t size);
ShapeBytes inflate_shape_body(const uint8_t* data, size_t size);

inline ShapeEnvelope describe_shape_envelope(std::string_view bytes) {
  return describe_shape_envelope(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline ShapeBytes detect_shape_representation(std::string_view bytes) {
  return detect_shape_representation(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline ShapeBytes inflate_shape_body(std::string_view bytes) {
  return inflate_shape_body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tarvelo::formats
