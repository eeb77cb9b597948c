#pragma once
// A check of an Ogg Vorbis stream's comment header before the decoder sees it.

#include <cstddef>

namespace tarvelo::audio {

// False when the comment header of an Ogg Vorbis stream states a vendor length, a comment count
// or a comment length beyond its own bytes. The Vorbis decoder allocates by these numbers before
// it reads, and fails badly when such an allocation does not succeed. True for anything else.
bool vorbis_comments_fit(const unsigned char* data, size_t size);

}  // namespace tarvelo::audio
