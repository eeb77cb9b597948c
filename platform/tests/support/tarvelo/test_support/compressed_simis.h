#pragma once
// SIMIS files in their compressed envelope, packed here from their bodies: "SIMISA@F", the body's
// size in four little-endian bytes, "@@@@", then the body as one zlib stream. Only for tests that
// link the content readers, which bring zlib with them.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::test_support {

inline std::string compressed_simis(std::string_view body) {
  std::string packed(compressBound(static_cast<uLong>(body.size())), '\0');
  uLongf size = static_cast<uLongf>(packed.size());
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
               static_cast<uLong>(body.size())) != Z_OK)
    return {};
  packed.resize(size);
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string file = "SIMISA@F";
  for (int i = 0; i < 4; ++i) file += static_cast<char>((n >> (8 * i)) & 0xFFu);
  return file + "@@@@" + packed;
}

// A world tile in binary form, compressed: readable to RTS, not to our text readers.
inline std::string compressed_binary_world_tile() {
  return compressed_simis(std::string("JINX0w0b______\r\n") +
                          std::string("\xFE\x03\x00\x00\x10\x00\x00\x00", 8));
}

}  // namespace tarvelo::test_support
