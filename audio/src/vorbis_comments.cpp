#include "vorbis_comments.h"

#include "tarvelo/core/little_endian.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarvelo::audio {

namespace {

// The first two packets, pages taken in file order as the decoder takes them; the second may be
// cut short where the pages end.
bool first_packets(const unsigned char* data, size_t size, std::string& first, std::string& second) {
  size_t packet = 0;
  for (size_t at = 0; at + 27 <= size && packet < 2;) {
    const unsigned char* page = data + at;
    if (std::memcmp(page, "OggS", 4) != 0) return packet > 0;
    const size_t segments = page[26];
    if (at + 27 + segments > size) break;
    size_t body = at + 27 + segments;
    for (size_t s = 0; s < segments && packet < 2; ++s) {
      const size_t lace = page[27 + s];
      const size_t n = body >= size ? 0 : std::min(lace, size - body);
      (packet == 0 ? first : second).append(reinterpret_cast<const char*>(data + body), n);
      if (lace < 255) ++packet;
      body += lace;
    }
    at = body;
  }
  return true;
}

}  // namespace

bool vorbis_comments_fit(const unsigned char* data, size_t size) {
  if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return true;
  std::string identification, comments;
  if (!first_packets(data, size, identification, comments)) return true;
  if (identification.compare(0, 7, "\x01vorbis") != 0 || comments.compare(0, 7, "\x03vorbis") != 0)
    return true;
  const auto* p = reinterpret_cast<const unsigned char*>(comments.data());
  size_t at = 7;
  const size_t end = comments.size();
  // Every field must lie in the packet and every stated length fit in what is left of it: the
  // decoder frees what it never allocated when a comment cannot be read.
  auto read_length = [&](uint64_t& value) {
    if (at + 4 > end) return false;
    value = core::load_le32(p + at);
    at += 4;
    return true;
  };
  uint64_t vendor = 0;
  if (!read_length(vendor)) return false;
  if (vendor > end - at) return false;
  at += vendor;
  uint64_t count = 0;
  if (!read_length(count)) return false;
  if (count > (end - at) / 4) return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t length = 0;
    if (!read_length(length)) return false;
    if (length > end - at) return false;
    at += length;
  }
  return true;
}

}  // namespace tarvelo::audio
