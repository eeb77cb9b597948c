#pragma once
// The byte codec of both sides: little-endian values without padding or alignment, wide strings
// and lists with a u32 count in front. The reader checks every read against what is left and every
// list count against its cap; the first failure sets its overflow flag and moves it to the end, so
// every later read fails too. The writer skips whatever does not fit and goes on.
//
// Reader and Writer share the calls that take a field (u32(field), wstr(field), list(field, cap,
// item)), so a message's fields are listed once, in one function that both directions use.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tarvelo/dllhost/protocol.h"

namespace tarvelo::dllhost {

static_assert(std::endian::native == std::endian::little, "values are copied as they lie in memory");

class Reader {
 public:
  // The length comes from a header that the peer wrote: past the payload area is never read.
  Reader(const void* data, std::uint32_t length)
      : data_(static_cast<const std::uint8_t*>(data)), size_(std::min(length, MAX_PAYLOAD)) {}

  bool overflow() const { return overflow_; }
  std::uint32_t size() const { return size_; }
  std::uint32_t position() const { return position_; }
  std::uint32_t remaining() const { return size_ - position_; }

  // Sets the flag for good and leaves nothing to read.
  void fail() {
    overflow_ = true;
    position_ = size_;
  }

  // Fills `out` with the next `n` bytes, or with zeros when they are not all there.
  void bytes(void* out, std::size_t n) {
    if (n > remaining()) {
      std::memset(out, 0, n);
      fail();
      return;
    }
    if (n == 0) return;  // an empty list has no storage to copy into
    std::memcpy(out, data_ + position_, n);
    position_ += static_cast<std::uint32_t>(n);
  }

  template <class T>
  T scalar() {
    static_assert(std::is_arithmetic_v<T>);
    T value;
    bytes(&value, sizeof value);
    return value;
  }
  std::uint8_t u8() { return scalar<std::uint8_t>(); }
  std::int8_t i8() { return scalar<std::int8_t>(); }
  bool boolean() { return u8() != 0; }
  std::uint16_t u16() { return scalar<std::uint16_t>(); }
  std::int16_t i16() { return scalar<std::int16_t>(); }
  std::uint32_t u32() { return scalar<std::uint32_t>(); }
  std::int32_t i32() { return scalar<std::int32_t>(); }
  std::uint64_t u64() { return scalar<std::uint64_t>(); }
  float f32() { return scalar<float>(); }
  double f64() { return scalar<double>(); }

  void u8(std::uint8_t& v) { v = u8(); }
  void boolean(bool& v) { v = boolean(); }
  void u16(std::uint16_t& v) { v = u16(); }
  void i16(std::int16_t& v) { v = i16(); }
  void u32(std::uint32_t& v) { v = u32(); }
  void i32(std::int32_t& v) { v = i32(); }
  void f32(float& v) { v = f32(); }
  void f64(double& v) { v = f64(); }
  void wstr(std::u16string& text) { text = wstr(); }

  template <class T>
  void raw(T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes(&record, sizeof record);
  }

  // A count of units larger than what is left is a failed read (no other limit on one string).
  std::u16string wstr() {
    const std::uint32_t count = u32();
    if (count > remaining() / 2) {
      fail();
      return {};
    }
    std::u16string text(count, u'\0');
    bytes(text.data(), std::size_t(count) * 2);
    return text;
  }

  // The count of a list; false (flag set, list to be left as it is) when it is above the cap.
  bool list_count(std::uint32_t cap, std::uint32_t& count) {
    count = u32();
    if (count > cap) {
      fail();
      return false;
    }
    return true;
  }

  // Items read one by one, stopping after the item during which the flag got set.
  template <class T, class ReadItem>
  void list(std::vector<T>& out, std::uint32_t cap, ReadItem&& read_item) {
    std::uint32_t count;
    if (!list_count(cap, count)) return;
    out.resize(count);
    for (T& item : out) {
      read_item(*this, item);
      if (overflow_) break;
    }
  }

  void wstr_list(std::vector<std::u16string>& out, std::uint32_t cap) {
    list(out, cap, [](Reader& r, std::u16string& s) { r.wstr(s); });
  }

  // Fixed records or plain values as one block; a block that is not all there is zero-filled
  // over every announced item.
  template <class T>
  void rawlist(std::vector<T>& out, std::uint32_t cap) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::uint32_t count;
    if (!list_count(cap, count)) return;
    out.resize(count);
    bytes(out.data(), std::size_t(count) * sizeof(T));
  }

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
  std::uint32_t position_ = 0;
  bool overflow_ = false;
};

class Writer {
 public:
  Writer(void* buffer, std::uint32_t capacity = MAX_PAYLOAD)
      : buffer_(static_cast<std::uint8_t*>(buffer)), capacity_(capacity) {}

  bool overflow() const { return overflow_; }
  std::uint32_t length() const { return length_; }

  // An item that does not fit is skipped whole; the flag stays set for good.
  void bytes(const void* data, std::size_t n) {
    if (n > capacity_ - length_) {
      overflow_ = true;
      return;
    }
    if (n != 0) std::memcpy(buffer_ + length_, data, n);
    length_ += static_cast<std::uint32_t>(n);
  }

  template <class T>
  void scalar(T value) {
    static_assert(std::is_arithmetic_v<T>);
    bytes(&value, sizeof value);
  }
  void u8(std::uint8_t v) { scalar(v); }
  void i8(std::int8_t v) { scalar(v); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u16(std::uint16_t v) { scalar(v); }
  void i16(std::int16_t v) { scalar(v); }
  void u32(std::uint32_t v) { scalar(v); }
  void i32(std::int32_t v) { scalar(v); }
  void u64(std::uint64_t v) { scalar(v); }
  void f32(float v) { scalar(v); }
  void f64(double v) { scalar(v); }

  template <class T>
  void raw(const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes(&record, sizeof record);
  }

  void wstr(std::u16string_view text) {
    if (!count(text.size())) return;
    bytes(text.data(), text.size() * 2);
  }

  // Caps are the reader's; a writer takes them only to share the reader's calls.
  template <class T, class WriteItem>
  void list(const std::vector<T>& items, std::uint32_t /*cap*/, WriteItem&& write_item) {
    if (!count(items.size())) return;
    for (const T& item : items) write_item(*this, item);
  }

  void wstr_list(const std::vector<std::u16string>& items, std::uint32_t cap = 0) {
    list(items, cap, [](Writer& w, const std::u16string& s) { w.wstr(s); });
  }

  template <class T>
  void rawlist(std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!count(items.size())) return;
    bytes(items.data(), items.size_bytes());
  }
  template <class T>
  void rawlist(const std::vector<T>& items, std::uint32_t /*cap*/ = 0) {
    rawlist(std::span<const T>(items));
  }

 private:
  // A count that a u32 cannot carry makes the message unusable.
  bool count(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max() / 2) {
      overflow_ = true;
      return false;
    }
    u32(static_cast<std::uint32_t>(n));
    return true;
  }

  std::uint8_t* buffer_;
  std::uint32_t capacity_;
  std::uint32_t length_ = 0;
  bool overflow_ = false;
};

}  // namespace tarvelo::dllhost
