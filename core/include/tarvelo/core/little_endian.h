#pragma once
// Little-endian numbers read from raw bytes, as the packs, sounds, shapes and textures store
// them, whatever the machine's own order.

#include <cstdint>

namespace tarvelo::core {

inline std::uint16_t load_le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t load_le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline std::uint16_t load_le16(const char* p) { return load_le16(reinterpret_cast<const unsigned char*>(p)); }

inline std::uint32_t load_le32(const char* p) { return load_le32(reinterpret_cast<const unsigned char*>(p)); }

}  // namespace tarvelo::core
