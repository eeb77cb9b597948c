/*
 * Reads the framing of binary shape records and the strings inside them. A record is a u32 token,
 * a u32 length, a one-byte name length, the name in 16-bit units and then the payload.
 * read_shape_record checks these sizes against the enclosing range and stores offsets into the
 * body, which the name decoder and the table readers then use.
 */
#include "shape_body_cursor.h"

namespace tarvelo::formats {

using core::load_le16;
using core::load_le32;

// The cursor moves only on success, and then to the payload, not past the record; r.end marks
// where the next one starts. The length counts from the name-length byte: length 9 with 2 name
// units leaves 9 - 1 - 4 = 4 payload bytes.
ShapeRecord read_shape_record(ShapeBody body, size_t& cursor, size_t end) {
  ShapeRecord r;
  if (end > body.size || cursor > end || end - cursor < 8) return r;
  const uint8_t* d = body.data;
  const uint32_t length = load_le32(d + cursor + 4);
  const size_t after = cursor + 8;
  if (length < 1 || length > end - after) return r;
  const size_t units = d[after];
  // Comparing against (length - 1) / 2 keeps the name inside the record, so the payload offset
  // cannot pass r.end.
  if (units > (length - 1) / 2) return r;
  r.token = load_le32(d + cursor);
  r.name_pos = after + 1;
  r.name_units = units;
  r.payload = after + 1 + 2 * units;
  r.end = after + length;
  r.ok = true;
  cursor = r.payload;
  return r;
}

std::string decode_shape_record_name(ShapeBody body, const ShapeRecord& record) {
  std::string name;
  if (!record.ok || record.name_pos + 2 * record.name_units > body.size) return name;
  name.reserve(record.name_units);
  for (size_t i = 0; i < record.name_units; ++i) {
    const uint16_t unit = load_le16(body.data + record.name_pos + 2 * i);
    name.push_back(unit < 128 ? static_cast<char>(unit) : '?');
  }
  return name;
}

std::optional<std::string> read_shape_string(ShapeBody body, size_t pos, size_t end) {
  if (end > body.size || pos > end || end - pos < 2) return std::nullopt;
  const size_t count = load_le16(body.data + pos);
  pos += 2;
  // The string has to fill its range exactly; spare bytes are refused just like missing ones.
  if (end - pos != 2 * count) return std::nullopt;
  std::string text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t unit = load_le16(body.data + pos + 2 * i);
    if (unit >= 128) return std::nullopt;
    text.push_back(static_cast<char>(unit));
  }
  return text;
}

}  // namespace tarvelo::formats
