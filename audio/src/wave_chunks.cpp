#include "wave_chunks.h"

#include "tarvelo/core/little_endian.h"

#include <cstdint>
#include <cstring>

namespace tarvelo::audio {

bool wave_chunks_fit(const unsigned char* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return true;
  // Offsets in 64 bits: a size near 4 GiB must not wrap the walk back into the file.
  for (uint64_t at = 12; at + 8 <= size;) {
    const uint64_t chunk_size = core::load_le32(data + at + 4);
    if (at + 8 + chunk_size > size) return std::memcmp(data + at, "data", 4) == 0;
    at += 8 + chunk_size + (chunk_size & 1);
  }
  return true;
}

}  // namespace tarvelo::audio
