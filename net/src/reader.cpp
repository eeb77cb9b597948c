/*
 * Copies counted texts and fixed byte runs out of the body; loose_text32() and raw() leave their
 * output untouched when the read fails.
 */
#include <cstring>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

std::u16string Reader::text32() {
  const std::uint32_t count = u32();
  if (!ok_) return {};
  return text_units(count);
}

std::u16string Reader::text_units(std::uint32_t count) {
  // An empty text has no terminator to skip.
  if (count == 0) return {};
  // Halving the bytes left avoids doubling a 32-bit count, where 0x80000000 would wrap to 0.
  if (!ok_ || (bytes_.size() - pos_) / 2 < count) {
    ok_ = false;
    return {};
  }
  std::u16string text(count, u'\0');
  std::memcpy(text.data(), bytes_.data() + pos_, 2 * std::size_t(count));
  pos_ += 2 * std::size_t(count);
  // The terminator's value is not checked.
  if (bytes_.size() - pos_ < 2)
    ok_ = false;
  else
    pos_ += 2;
  return text;
}

// Unlike text_units(), expects no terminator after the units.
void Reader::loose_text32(std::u16string& out) {
  const std::uint32_t count = u32();
  const ByteView units = bytes(2 * std::size_t(count));
  if (!ok_) return;
  out.resize(count);
  if (count) std::memcpy(out.data(), units.data(), units.size());
}

void Reader::raw(std::span<std::uint8_t> fixed) {
  const ByteView in = bytes(fixed.size());
  if (ok_ && !in.empty()) std::memcpy(fixed.data(), in.data(), in.size());
}

}  // namespace tarvelo::net
