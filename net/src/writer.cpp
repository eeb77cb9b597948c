#include <cstring>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

void Writer::put(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  bytes_.insert(bytes_.end(), b, b + n);
}

// The wire is little-endian, as is every machine this builds for.
void Writer::u16(std::uint16_t v) { put(&v, 2); }
void Writer::u32(std::uint32_t v) { put(&v, 4); }
void Writer::f32(float v) { put(&v, 4); }
void Writer::f64(double v) { put(&v, 8); }

void Writer::begin_package(std::uint16_t tag) {
  open_.push_back(bytes_.size());
  u16(tag);
  u32(0);
}

void Writer::end_package() {
  if (open_.empty()) return;
  const std::size_t start = open_.back();
  open_.pop_back();
  const auto total = static_cast<std::uint32_t>(bytes_.size() - start);
  std::memcpy(bytes_.data() + start + 2, &total, 4);
}

void Writer::package(std::uint16_t tag, ByteView body) {
  u16(tag);
  u32(static_cast<std::uint32_t>(6 + body.size()));
  bytes(body);
}

void Writer::text16(std::u16string_view text) {
  u16(static_cast<std::uint16_t>(text.size()));
  if (text.empty()) return;
  put(text.data(), 2 * text.size());
  u16(0);
}

void Writer::text32(std::u16string_view text) {
  u32(static_cast<std::uint32_t>(text.size()));
  if (text.empty()) return;
  put(text.data(), 2 * text.size());
  u16(0);
}

}  // namespace tarvelo::net
