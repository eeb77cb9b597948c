#include <cstring>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

std::u16string Reader::text32() {
  const std::uint32_t count = u32();
  if (!ok_) return {};
  return text_units(count);
}

std::u16string Reader::text_units(std::uint32_t count) {
  if (count == 0) return {};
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

ByteView Reader::bytes(std::size_t n) {
  if (!ok_ || bytes_.size() - pos_ < n) {
    ok_ = false;
    return {};
  }
  const ByteView out = bytes_.subspan(pos_, n);
  pos_ += n;
  return out;
}

ByteView Reader::rest() {
  if (!ok_) return {};
  const ByteView out = bytes_.subspan(pos_);
  pos_ = bytes_.size();
  return out;
}

PackageRef Reader::package() {
  if (!ok_ || bytes_.size() - pos_ < 6) {
    ok_ = false;
    return {};
  }
  const std::size_t start = pos_;
  const std::uint16_t tag = u16();
  const std::uint32_t total = u32();
  if (total < 6) {
    ok_ = false;
    return {};
  }
  if (total > bytes_.size() - start) {
    ok_ = false;
    return {tag, {}, start};
  }
  pos_ = start + total;
  return {tag, bytes_.subspan(start + 6, total - 6), start};
}

bool Reader::can_hold(std::uint64_t count, std::size_t min_size) {
  if (ok_ && count <= (bytes_.size() - pos_) / min_size) return true;
  ok_ = false;
  return false;
}

}  // namespace tarvelo::net
