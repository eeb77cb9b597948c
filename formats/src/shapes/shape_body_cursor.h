#pragma once
// Little-endian reads over a bounded range of a shape body.

#include <tarvelo/formats/shapes/shape_binary.h>

#include "tarvelo/core/little_endian.h"

#include <bit>
#include <cstdint>

namespace tarvelo::formats::detail {

// Every record takes at least its token, its length and the name-length byte.
inline constexpr size_t kMinShapeRecordBytes = 9;

struct BodyCursor {
  ShapeBody body;
  size_t pos = 0;
  size_t end = 0;  // pos <= end <= body.size always holds

  size_t left() const { return end - pos; }
  bool at_end() const { return pos == end; }

  bool u32(uint32_t& v) {
    if (left() < 4) return false;
    v = core::load_le32(body.data + pos);
    pos += 4;
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool f32(float& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = std::bit_cast<float>(u);
    return true;
  }
  // Reads the next record within this cursor's range; on success the cursor moves past it.
  ShapeRecord next_record() {
    size_t at = pos;
    ShapeRecord r = read_shape_record(body, at, end);
    if (r.ok) pos = r.end;
    return r;
  }
};

inline BodyCursor payload_cursor(ShapeBody body, const ShapeRecord& r) { return {body, r.payload, r.end}; }

// A count read from the file that the remaining bytes cannot hold is refused before anything is
// reserved for it.
inline bool count_fits(uint32_t count, size_t bytes_left, size_t bytes_per_element) {
  return count <= bytes_left / bytes_per_element;
}

}  // namespace tarvelo::formats::detail
