#pragma once
// Packages (u16 tag, u32 total length, body) and the little-endian primitives inside bodies.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/simulation/net_records.h"

namespace tarvelo::net {

using ByteView = std::span<const std::uint8_t>;

// Builds bodies; packages may nest to any depth.
class Writer {
 public:
  void begin_package(std::uint16_t tag);
  // Closes the innermost open package; nothing when none is open.
  void end_package();
  void package(std::uint16_t tag, ByteView body);

  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void f32(float v);
  void f64(double v);
  void boolean(bool v) { bytes_.push_back(v ? 1 : 0); }
  // The count is 16 bits wide: callers pass no more than 65535 units.
  void text16(std::u16string_view text);
  void text32(std::u16string_view text);
  void bytes(ByteView raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }

  const Bytes& data() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  Bytes take() { return std::move(bytes_); }

 private:
  void put(const void* p, std::size_t n);

  Bytes bytes_;
  std::vector<std::size_t> open_;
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

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  float f32();
  double f64();
  bool boolean() { return u8() != 0; }
  std::u16string text32();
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
  bool take(void* out, std::size_t n);

  ByteView bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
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
