#pragma once
// Equality of the bits, not of the values: a step that puts back what it gave last time may do
// so only for the very same inputs, and 0.0 == -0.0 or a NaN would break that.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvelo::core {

inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
inline bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace tarvelo::core
