#pragma once
// Packages (u16 tag, u32 total length, body) and the little-endian primitives inside bodies.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

using ByteView = std::span<const std::uint8_t>;

// Builds bodies; packages may nest to any depth.
class Writer {
 public:
  Writer() = default;
  // Sized once for a body whose length is known, so that no field has to grow it.
  explicit Writer(std::size_t expected) : buffer_(expected) {}

  // An open package's length field holds, until it is closed, where the package around it starts
  // (plus one, 0 for none), so that nesting to any depth needs no state beside the bytes.
  void begin_package(std::uint16_t tag) {
    const std::size_t start = size_;
    u16(tag);
    u32(open_);
    open_ = static_cast<std::uint32_t>(start + 1);
  }
  // Closes the innermost open package; nothing when none is open.
  void end_package() {
    if (open_ == 0) return;
    const std::size_t start = open_ - 1;
    std::memcpy(&open_, buffer_.data() + start + 2, 4);
    const auto total = static_cast<std::uint32_t>(size_ - start);
    std::memcpy(buffer_.data() + start + 2, &total, 4);
  }
  void package(std::uint16_t tag, ByteView body);

  // The wire is little-endian, as is every machine this builds for.
  void u8(std::uint8_t v) { put(&v, 1); }
  void u16(std::uint16_t v) { put(&v, 2); }
  void u32(std::uint32_t v) { put(&v, 4); }
  void f32(float v) { put(&v, 4); }
  void f64(double v) { put(&v, 8); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  // Each value as f32, in one append.
  void f32s(std::span<const float> values) {
    if (!values.empty()) put(values.data(), 4 * values.size());
  }
  // The count is 16 bits wide: callers pass no more than 65535 units.
  void text16(std::u16string_view text);
  void text32(std::u16string_view text);
  void bytes(ByteView raw) {
    if (!raw.empty()) put(raw.data(), raw.size());
  }

  void reserve(std::size_t n) {
    if (n > buffer_.size()) buffer_.resize(n);
  }
  ByteView data() const { return {buffer_.data(), size_}; }
  std::size_t size() const { return size_; }
  Bytes take() {
    buffer_.resize(size_);
    size_ = 0;
    open_ = 0;
    return std::move(buffer_);
  }

 private:
  // The buffer is kept at its capacity and size_ says how much of it is written, so that a
  // field costs a copy and a compare.
  void put(const void* p, std::size_t n) {
    if (buffer_.size() - size_ < n) grow(n);
    std::memcpy(buffer_.data() + size_, p, n);
    size_ += n;
  }
  void grow(std::size_t n);

  Bytes buffer_;
  std::size_t size_ = 0;
  std::uint32_t open_ = 0;
};

// One package found inside a buffer.
struct PackageRef {
  std::uint16_t tag = 0;
  ByteView body;
  std::size_t offset = 0;  // of the header within the buffer
};

// Reads a view it does not own. After the first failed read ok() stays false and every later read
// yields zero or empty without moving.
class Reader {
 public:
  explicit Reader(ByteView bytes) : bytes_(bytes) {}

  [[gnu::always_inline]] std::uint8_t u8() { return read<std::uint8_t>(); }
  [[gnu::always_inline]] std::uint16_t u16() { return read<std::uint16_t>(); }
  [[gnu::always_inline]] std::uint32_t u32() { return read<std::uint32_t>(); }
  [[gnu::always_inline]] float f32() { return read<float>(); }
  [[gnu::always_inline]] double f64() { return read<double>(); }
  [[gnu::always_inline]] bool boolean() { return u8() != 0; }
  // Fills `out` with f32 values, or clears ok and zeroes it when they are not all there.
  void f32s(std::span<float> out) {
    if (ok_ && (bytes_.size() - pos_) / 4 >= out.size()) {
      if (!out.empty()) std::memcpy(out.data(), bytes_.data() + pos_, 4 * out.size());
      pos_ += 4 * out.size();
    } else {
      ok_ = false;
      for (float& v : out) v = 0.0f;
    }
  }
  std::u16string text32();
  // The same into `out`, whose buffer is kept.
  void text32(std::u16string& out);
  void text32(PooledText& out);
  // A text's units as they stand in the bytes (2 * count of them, not aligned), or null with ok
  // cleared when they are not all there; null with count 0 for an empty text. Units without
  // their terminator are given, with ok cleared.
  const std::uint8_t* text32_bytes(std::uint32_t& count);
  // The units of a text whose count was read already.
  std::u16string text_units(std::uint32_t count);
  ByteView bytes(std::size_t n);
  ByteView rest();
  PackageRef package();

  // Refuses what is being read (a wrong nested tag, a count the body cannot hold).
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }
  bool finished() const { return ok_ && pos_ == bytes_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  // Clears ok unless `count` elements of at least `min_size` bytes each can still follow.
  bool can_hold(std::uint64_t count, std::size_t min_size);

 private:
  template <class T>
  [[gnu::always_inline]] T read() {
    T v{};
    if (ok_ && bytes_.size() - pos_ >= sizeof v) {
      std::memcpy(&v, bytes_.data() + pos_, sizeof v);
      pos_ += sizeof v;
    } else {
      ok_ = false;
    }
    return v;
  }

  ByteView bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Inline: every nested package and every text of a snapshot passes through these.
[[gnu::always_inline]] inline const std::uint8_t* Reader::text32_bytes(std::uint32_t& count) {
  count = u32();
  if (!ok_ || count == 0) {
    count = 0;
    return nullptr;
  }
  if ((bytes_.size() - pos_) / 2 < count) {
    ok_ = false;
    count = 0;
    return nullptr;
  }
  const std::uint8_t* units = bytes_.data() + pos_;
  pos_ += 2 * std::size_t(count);
  // The terminator's value is not checked; without one the units stand, with ok cleared.
  if (bytes_.size() - pos_ < 2)
    ok_ = false;
  else
    pos_ += 2;
  return units;
}

[[gnu::always_inline]] inline void Reader::text32(std::u16string& out) {
  std::uint32_t count = 0;
  const std::uint8_t* units = text32_bytes(count);
  out.resize(count);
  if (count) std::memcpy(out.data(), units, 2 * std::size_t(count));
}

inline void Reader::text32(PooledText& out) {
  std::uint32_t count = 0;
  const std::uint8_t* units = text32_bytes(count);
  out.assign_units(units, count);
}

[[gnu::always_inline]] inline ByteView Reader::bytes(std::size_t n) {
  if (!ok_ || bytes_.size() - pos_ < n) {
    ok_ = false;
    return {};
  }
  const ByteView out = bytes_.subspan(pos_, n);
  pos_ += n;
  return out;
}

inline ByteView Reader::rest() {
  if (!ok_) return {};
  const ByteView out = bytes_.subspan(pos_);
  pos_ = bytes_.size();
  return out;
}

inline PackageRef Reader::package() {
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

inline bool Reader::can_hold(std::uint64_t count, std::size_t min_size) {
  if (ok_ && count <= (bytes_.size() - pos_) / min_size) return true;
  ok_ = false;
  return false;
}

// Takes the packages of a stream one at a time, front to back, keeping none of them.
class PackageSplitter {
 public:
  explicit PackageSplitter(ByteView stream) : stream_(stream) {}
  // False at the end of the stream and at a broken header, which error() then describes.
  bool next(PackageRef& package) {
    const std::size_t n = stream_.size();
    if (pos_ >= n) return false;
    if (n - pos_ < 6) return fail_short();
    std::uint16_t tag;
    std::uint32_t total;
    std::memcpy(&tag, stream_.data() + pos_, 2);
    std::memcpy(&total, stream_.data() + pos_ + 2, 4);
    if (total < 6 || total > n - pos_) return fail_length(tag, total);
    package = {tag, stream_.subspan(pos_ + 6, total - 6), pos_};
    pos_ += total;
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail_short();
  bool fail_length(std::uint16_t tag, std::uint32_t total);

  ByteView stream_;
  std::size_t pos_ = 0;
  std::string error_;
};

struct PackageList {
  std::vector<PackageRef> packages;
  std::string error;  // empty when the whole stream was split
};

PackageList split_packages(ByteView stream);

// UTF-8 to UTF-16; bad bytes become U+FFFD, continuation bits are not checked.
std::u16string utf8_to_utf16(std::string_view text);

inline ByteView view_of(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

}  // namespace tarvelo::net
