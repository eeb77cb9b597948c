#pragma once
// A check of a RIFF WAVE file's chunk list before the decoder sees it.

#include <cstddef>

namespace tarvelo::audio {

// False when a chunk of a RIFF WAVE file other than its samples states a size beyond the file's
// bytes: the WAVE reader then runs for minutes over a few bytes before it gives up. True for
// anything else, a sample chunk cut short included, since a recording that ends early still plays.
bool wave_chunks_fit(const unsigned char* data, size_t size);

}  // namespace tarvelo::audio
