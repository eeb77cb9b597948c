#include "terrain_blocks.h"

#include <cstring>

#include "tarvelo/core/utf8.h"

namespace tarvelo::formats::terrain {
namespace {

uint32_t load_u32(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

Block read_block(std::string_view bytes, size_t offset, size_t end) {
  Block b;
  if (end > bytes.size()) end = bytes.size();
  if (offset > end || end - offset < 8) return b;
  b.id = load_u32(bytes, offset);
  const uint32_t length = load_u32(bytes, offset + 4);
  const size_t start = offset + 8;
  if (length == 0 || length > end - start) return b;
  b.next = start + length;
  const size_t name_units = static_cast<unsigned char>(bytes[start]);
  if (2 * name_units + 1 > length) return b;
  b.valid = true;
  b.data_begin = start + 1 + 2 * name_units;
  b.data_end = b.next;
  return b;
}

uint32_t DataReader::u32() {
  if (!has(4)) {
    pos_ = end_;
    return 0;
  }
  const uint32_t v = load_u32(bytes_, pos_);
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
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
  const size_t units = size_t(p[0]) | size_t(p[1]) << 8;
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
