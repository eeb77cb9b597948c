#pragma once
// Report names of the envelope kinds that the shape and ACE probes give, by number.

#include <cstdint>

namespace tarvelo::formats {

// 1 "text", 2 "binary", 3 "compressed-binary", 4 "compressed-utf16", else "invalid".
const char* encoding_name(uint32_t representation);
// 1 "uncompressed", 2 "compressed", else "invalid".
const char* compression_name(uint32_t representation);

}  // namespace tarvelo::formats
