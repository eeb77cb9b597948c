/*
 * Decodes one block header and the values inside a block, checking sizes before touching the
 * bytes. Callers must test valid, since next can be set even when the name does not fit.
 */
#include "terrain_blocks.h"

#include <cstring>

#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::formats::terrain {

Block read_block(std::string_view bytes, size_t offset, size_t end) {
  Block b;
  if (end > bytes.size()) end = bytes.size();
  if (offset > end || end - offset < 8) return b;
  b.id = core::load_le32(bytes.data() + offset);
  const uint32_t length = core::load_le32(bytes.data() + offset + 4);
  const size_t start = offset + 8;
  if (length == 0 || length > end - start) return b;
  b.next = start + length;
  const size_t name_units = static_cast<unsigned char>(bytes[start]);
  if (2 * name_units + 1 > length) return b;
  b.valid = true;
  // The name's unit count takes one byte: offset 32, length 20 and three units put the data at 47
  // to 60.
  b.data_begin = start + 1 + 2 * name_units;
  b.data_end = b.next;
  return b;
}

uint32_t DataReader::u32() {
  if (!has(4)) {
    // Jumping to the end makes later reads fail too, so a cut value never shifts the ones after
    // it.
    pos_ = end_;
    return 0;
  }
  const uint32_t v = core::load_le32(bytes_.data() + pos_);
  pos_ += 4;
  return v;
}

float DataReader::f32() {
  const bool present = has(4);
  const uint32_t bits = u32();
  if (!present) return 0.0f;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string DataReader::string() {
  if (!has(2)) {
    pos_ = end_;
    return {};
  }
  const size_t units = core::load_le16(bytes_.data() + pos_);
  pos_ += 2;
  if (!has(2 * units)) {
    pos_ = end_;
    return {};
  }
  std::string text = core::utf16le_to_utf8(bytes_.substr(pos_, 2 * units));
  pos_ += 2 * units;
  return text;
}

}  // namespace tarvelo::formats::terrain
