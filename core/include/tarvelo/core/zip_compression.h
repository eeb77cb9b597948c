#pragma once
// Turning an entry's bytes into their compressed zip form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvelo::core {

// How an entry is to be compressed; a level of 0 or less picks the method's default.
struct ZipCompression {
  std::uint16_t method = 0;
  std::int32_t level = 0;
};

// Stored (a copy), raw deflate or one Zstandard frame; nothing when the method cannot be applied
// (unknown method, a level zlib refuses). Stateless and safe on several threads at once.
std::optional<std::string> compress_entry(std::span<const char> bytes, std::uint16_t method,
                                          std::int32_t level);

}  // namespace tarvelo::core
