#pragma once
// What every fuzz target needs: the input as text, and the shape of the entry point.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvelo::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tarvelo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
