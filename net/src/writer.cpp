/*
 * Holds the Writer's growth step and its package and text layouts.
 */
#include <algorithm>
#include <cstring>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

void Writer::grow(std::size_t n) {
  // Doubling keeps repeated appends cheap: a full 64-byte buffer needing 10 more grows to 128, an
  // empty one needing 200 to 200.
  buffer_.resize(std::max({2 * buffer_.size(), size_ + n, std::size_t(64)}));
}

void Writer::package(std::uint16_t tag, ByteView body) {
  u16(tag);
  // The length counts its own 6-byte header.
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
