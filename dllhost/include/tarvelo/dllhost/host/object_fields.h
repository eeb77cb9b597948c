#pragma once
// Reading and writing the fields of the RTS objects: plain byte blocks in which every field sits at
// a fixed offset, 32-bit addresses included, read and written without regard to alignment.

#include <cstdint>
#include <cstring>

namespace tarvelo::dllhost {

inline std::uint32_t address_of(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}
template <class T = std::uint8_t>
T* pointer_from(std::uint32_t address) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}

// A field of type T at byte `at`.
template <class T>
T get_field(const std::uint8_t* o, std::size_t at) {
  T v;
  std::memcpy(&v, o + at, sizeof v);
  return v;
}
template <class T>
void put_field(std::uint8_t* o, std::size_t at, T v) {
  std::memcpy(o + at, &v, sizeof v);
}

inline std::uint32_t get_u32(const std::uint8_t* o, std::size_t at) {
  return get_field<std::uint32_t>(o, at);
}
inline std::int32_t get_i32(const std::uint8_t* o, std::size_t at) { return get_field<std::int32_t>(o, at); }
inline float get_f32(const std::uint8_t* o, std::size_t at) { return get_field<float>(o, at); }
inline std::uint16_t get_u16(const std::uint8_t* o, std::size_t at) {
  return get_field<std::uint16_t>(o, at);
}
inline void put_u32(std::uint8_t* o, std::size_t at, std::uint32_t v) { put_field(o, at, v); }
inline void put_i32(std::uint8_t* o, std::size_t at, std::int32_t v) { put_field(o, at, v); }
inline void put_f32(std::uint8_t* o, std::size_t at, float v) { put_field(o, at, v); }
inline void put_f64(std::uint8_t* o, std::size_t at, double v) { put_field(o, at, v); }
inline void put_u16(std::uint8_t* o, std::size_t at, std::uint16_t v) { put_field(o, at, v); }
inline void put_ptr(std::uint8_t* o, std::size_t at, const void* p) { put_u32(o, at, address_of(p)); }
inline void set_bits(std::uint8_t* o, std::size_t at, std::uint32_t bits, bool on) {
  const std::uint32_t v = get_u32(o, at);
  put_u32(o, at, on ? v | bits : v & ~bits);
}

}  // namespace tarvelo::dllhost
