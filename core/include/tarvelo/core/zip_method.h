#pragma once
// Names of the zip compression methods that content packs use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::core {

inline constexpr std::uint16_t zip_stored = 0;
inline constexpr std::uint16_t zip_deflate = 8;
inline constexpr std::uint16_t zip_zstd = 93;

// "stored", "deflate", "zstd", else "unknown".
std::string zip_method_name(std::uint16_t method);

// Exact, case-sensitive: "stored"/"store", "deflate", "zstd".
std::optional<std::uint16_t> parse_zip_method(std::string_view text);

}  // namespace tarvelo::core
