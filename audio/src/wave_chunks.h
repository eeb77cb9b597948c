#pragma once
// The chunk list of a RIFF WAVE file.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvelo/core/little_endian.h"

namespace tarvelo::audio {

// Calls visit(chunk, at, chunk_size) for each chunk header that lies within the file, front to
// back, until it returns false; `chunk` points at the four-letter id, `at` is its offset. Nothing
// for a file that is not RIFF WAVE. Offsets are 64 bits wide: a size near 4 GiB must not wrap the
// walk back into the file.
template <class Visit>
void for_each_wave_chunk(const unsigned char* data, size_t size, Visit&& visit) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return;
  for (uint64_t at = 12; at + 8 <= size;) {
    const uint64_t chunk_size = core::load_le32(data + at + 4);
    if (!visit(data + at, at, chunk_size)) return;
    at += 8 + chunk_size + (chunk_size & 1);
  }
}

// False when a chunk of a RIFF WAVE file other than its samples states a size beyond the file's
// bytes: the WAVE reader then runs for minutes over a few bytes before it gives up. True for
// anything else, a sample chunk cut short included, since a recording that ends early still plays.
bool wave_chunks_fit(const unsigned char* data, size_t size);

}  // namespace tarvelo::audio
