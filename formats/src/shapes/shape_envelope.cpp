// Classifies a shape file's SIMIS envelope and unpacks its body.
#include <tarvelo/formats/shapes/shape_envelope.h>
#include <tarvelo/formats/shapes/shape_text.h>

#include <zlib.h>

#include <cstring>

#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/whole_inflate.h"

namespace tarvelo::formats {

namespace {

// The length is tested first, so memcmp never reads past the end and a file too short for the text
// simply does not match.
bool narrow_at(const uint8_t* data, size_t size, size_t offset, const char* text) {
  const size_t n = std::strlen(text);
  return size >= offset + n && std::memcmp(data + offset, text, n) == 0;
}

// `text` as UTF-16LE units (low byte the character, high byte 0) at `offset`.
bool wide_at(const uint8_t* data, size_t size, size_t offset, const char* text) {
  const size_t n = std::strlen(text);
  // Each character takes two bytes, so eight characters need 16 bytes after the offset.
  if (size < offset + 2 * n) return false;
  for (size_t i = 0; i < n; ++i)
    if (data[offset + 2 * i] != static_cast<uint8_t>(text[i]) || data[offset + 2 * i + 1] != 0) return false;
  return true;
}

ShapeEnvelope envelope(ShapeEnvelopeKind kind, const char* description) {
  ShapeEnvelope e;
  e.kind = kind;
  e.description = description;
  return e;
}

// Used for the compressed kinds only, whose headers store the inflated size.
ShapeEnvelope sized(ShapeEnvelopeKind kind, uint32_t size, const char* description) {
  ShapeEnvelope e = envelope(kind, description);
  e.declared_size = size;
  e.has_declared_size = true;
  return e;
}

ShapeBytes failed(std::string error) {
  ShapeBytes b;
  b.error = std::move(error);
  return b;
}

}  // namespace

const char* shape_envelope_kind_name(ShapeEnvelopeKind kind) {
  switch (kind) {
    case ShapeEnvelopeKind::text:
      return "text";
    case ShapeEnvelopeKind::binary:
      return "binary";
    case ShapeEnvelopeKind::compressed_binary:
      return "compressed-binary";
    case ShapeEnvelopeKind::compressed_utf16:
      return "compressed-utf16";
    default:
      return "invalid";
  }
}

// Reads only the header and never the body. The order of the tests matters, because some
// signatures are beginnings of others.
ShapeEnvelope describe_shape_envelope(const uint8_t* data, size_t size) {
  using K = ShapeEnvelopeKind;
  if (narrow_at(data, size, 0, "SIMISA@F")) {
    // This check keeps the load of bytes 8 to 11 in range and lets inflate_shape_body subtract 16
    // from the size without wrapping.
    if (size < 16) return envelope(K::invalid, "Truncated narrow compressed SIMIS envelope.");
    return sized(K::compressed_binary, core::load_le32(data + 8),
                 "Narrow compressed SIMIS shape; body begins with a zlib stream at byte 16.");
  }
  // The two-byte mark tested next needs at least two bytes.
  if (size < 2) return envelope(K::invalid, "Unrecognised shape envelope; no body was interpreted.");
  if (data[0] == 0xFF && data[1] == 0xFE) {
    if (wide_at(data, size, 2, "SIMISA@F")) {
      // The offsets are the narrow ones doubled, plus two for the byte order mark: the size at 8
      // moves to 18 and the body at 16 moves to 34.
      if (size < 34) return envelope(K::invalid, "Truncated UTF-16 compressed SIMIS envelope.");
      return sized(K::compressed_utf16, core::load_le32(data + 18),
                   "UTF-16LE compressed SIMIS shape; zlib body begins at byte 34.");
    }
    // Must come after the "SIMISA@F" test, since a compressed header also begins with these six
    // characters.
    if (wide_at(data, size, 2, "SIMISA")) return envelope(K::text, "UTF-16LE SIMIS text envelope.");
    return envelope(K::invalid, "Unrecognised UTF-16LE shape envelope.");
  }
  // The 16-byte signature is followed by an 8-byte subheader that tells binary from text, hence 24
  // bytes.
  if (size >= 24 && narrow_at(data, size, 0, "SIMISA@@@@@@@@@@")) {
    if (narrow_at(data, size, 16, "JINX0s1b"))
      return envelope(K::binary, "Uncompressed binary SIMIS shape envelope.");
    if (narrow_at(data, size, 16, "JINX0s1t")) return envelope(K::text, "Narrow text SIMIS shape envelope.");
  }
  return envelope(K::invalid, "Unrecognised shape envelope; no body was interpreted.");
}

// Turns each supported kind into a plain binary body. The compressed UTF-16 kind is recognised by
// the envelope but ends in the default case as unsupported.
ShapeBytes detect_shape_representation(const uint8_t* data, size_t size) {
  const ShapeEnvelope e = describe_shape_envelope(data, size);
  switch (e.kind) {
    case ShapeEnvelopeKind::text:
      return text_shape_to_binary(data, size);
    case ShapeEnvelopeKind::binary: {
      ShapeBytes b;
      // The body starts at the subheader, which parse_binary_shape checks for. The binary kind
      // implies at least 24 bytes, so the subtraction cannot wrap.
      b.body.assign(reinterpret_cast<const char*>(data) + 16, size - 16);
      b.ok = true;
      return b;
    }
    case ShapeEnvelopeKind::compressed_binary:
      return inflate_shape_body(data, size);
    default:
      return failed(std::string("Unsupported shape representation (") + shape_envelope_kind_name(e.kind) +
                    ").");
  }
}

// Classifies the envelope again, so it can also be called directly and does not depend on
// detect_shape_representation.
ShapeBytes inflate_shape_body(const uint8_t* data, size_t size) {
  const ShapeEnvelope e = describe_shape_envelope(data, size);
  if (e.kind != ShapeEnvelopeKind::compressed_binary)
    return failed("Shape is not a narrow compressed binary SIMIS file.");
  if (!e.has_declared_size || e.declared_size == 0)
    return failed("Compressed shape has no valid declared inflated size.");
  // Deflate cannot expand a byte of input to more than 1032 bytes of output; a larger declared size
  // can never be met, so it is refused before the body is allocated.
  constexpr uint64_t kMaxDeflateRatio = 1032;
  // A file of 116 bytes has 100 bytes of stream, so at most 100 * 1032 + 64 = 103264 is accepted.
  // The 64-bit product cannot overflow.
  if (e.declared_size > (static_cast<uint64_t>(size) - 16) * kMaxDeflateRatio + 64)
    return failed("Inflated shape body size does not match the SIMIS envelope.");
  ShapeBytes b;
  b.body.resize(e.declared_size);
  // If this attempt fails, the same input goes through zlib's uncompress, whose status goes into
  // the error text.
  if (core::inflate_whole(core::DeflateWrapper::zlib, data + 16, size - 16, b.body.data(), b.body.size())) {
    b.ok = true;
    return b;
  }
  uLongf produced = e.declared_size;
  const int status = uncompress(reinterpret_cast<Bytef*>(b.body.data()), &produced, data + 16,
                                static_cast<uLong>(size - 16));
  if (status != Z_OK)
    return failed("zlib failed to inflate shape body (status " + std::to_string(status) + ").");
  // A stream that ends early can still return Z_OK with fewer bytes produced, so the length needs
  // its own check.
  if (produced != e.declared_size)
    return failed("Inflated shape body size does not match the SIMIS envelope.");
  b.ok = true;
  return b;
}

}  // namespace tarvelo::formats
