/*
 * Walks the chunks up to the first that overruns the file, which is accepted only if it is "data".
 */
#include "wave_chunks.h"

namespace tarvelo::audio {

bool wave_chunks_fit(const unsigned char* data, size_t size) {
  bool fit = true;
  for_each_wave_chunk(data, size, [&](const unsigned char* chunk, uint64_t at, uint64_t chunk_size) {
    if (at + 8 + chunk_size <= size) return true;
    fit = std::memcmp(chunk, "data", 4) == 0;
    return false;
  });
  return fit;
}

}  // namespace tarvelo::audio
