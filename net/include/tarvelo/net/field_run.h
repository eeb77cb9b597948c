#pragma once
// A run of fixed-size fields that the writer and the reader take with one bounds check for all of
// them: each field of a hot body checked on its own would cost a compare and a branch. The run is
// listed once, as a function of the field taker; its size is found by listing it to a counter,
// which the compiler folds into a constant.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tarvelo::net::detail {

class FieldCounter {
 public:
  template <class T>
  void u8(const T&) {
    bytes += 1;
  }
  template <class T>
  void u16(const T&) {
    bytes += 2;
  }
  template <class T>
  void u32(const T&) {
    bytes += 4;
  }
  template <class T>
  void f32(const T&) {
    bytes += 4;
  }
  template <class T>
  void f64(const T&) {
    bytes += 8;
  }
  template <class T>
  void boolean(const T&) {
    bytes += 1;
  }
  void expect_u16(std::uint16_t) { bytes += 2; }
  void expect_u32(std::uint32_t) { bytes += 4; }

  std::size_t bytes = 0;
};

// Writes into room the writer made for the whole run.
class FieldWriter {
 public:
  explicit FieldWriter(std::uint8_t* at) : at_(at) {}
  void u8(std::uint8_t v) { put(v); }
  void u16(std::uint16_t v) { put(v); }
  void u32(std::uint32_t v) { put(v); }
  void f32(float v) { put(v); }
  void f64(double v) { put(v); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void expect_u16(std::uint16_t v) { put(v); }
  void expect_u32(std::uint32_t v) { put(v); }

 private:
  template <class T>
  [[gnu::always_inline]] void put(T v) {
    std::memcpy(at_, &v, sizeof v);
    at_ += sizeof v;
  }

  std::uint8_t* at_;
};

// Reads from bytes the reader found there for the whole run; an expected value that differs
// refuses the run.
class FieldReader {
 public:
  explicit FieldReader(const std::uint8_t* at) : at_(at) {}
  void u8(std::uint8_t& v) { v = take<std::uint8_t>(); }
  void u16(std::uint16_t& v) { v = take<std::uint16_t>(); }
  void u32(std::uint32_t& v) { v = take<std::uint32_t>(); }
  void f32(float& v) { v = take<float>(); }
  void f64(double& v) { v = take<double>(); }
  void boolean(bool& v) { v = take<std::uint8_t>() != 0; }
  void expect_u16(std::uint16_t v) { ok_ &= take<std::uint16_t>() == v; }
  void expect_u32(std::uint32_t v) { ok_ &= take<std::uint32_t>() == v; }
  bool ok() const { return ok_; }

 private:
  template <class T>
  [[gnu::always_inline]] T take() {
    T v;
    std::memcpy(&v, at_, sizeof v);
    at_ += sizeof v;
    return v;
  }

  const std::uint8_t* at_;
  bool ok_ = true;
};

// The size of an item of fixed-size fields alone, listed by `item(fields, element)`: counted on a
// value-made element, which costs nothing for the plain records it serves.
template <class T, class Item>
std::size_t fixed_size(Item& item) {
  static_assert(std::is_trivially_copyable_v<T>);
  FieldCounter size;
  const T probe{};
  item(size, probe);
  return size.bytes;
}

}  // namespace tarvelo::net::detail
