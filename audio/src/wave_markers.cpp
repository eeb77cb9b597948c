// Loop markers of RIFF WAVE files: the first "smpl" loop, else the two smallest "cue " points.
#include "tarvelo/audio/audio_clip.h"
#include "tarvelo/core/little_endian.h"
#include "wave_chunks.h"

#include <algorithm>
#include <cstring>

namespace tarvelo::audio {

void read_wave_markers(const void* bytes, size_t size, AudioClip& clip) {
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::vector<uint64_t> cues;
  bool have_loop = false;
  for_each_wave_chunk(data, size, [&](const unsigned char* chunk, uint64_t at, uint64_t chunk_size) {
    const unsigned char* body = chunk + 8;
    if (std::memcmp(chunk, "smpl", 4) == 0 && chunk_size >= 36 && at + 68 <= size &&
        core::load_le32(body + 28) != 0) {
      const uint64_t start = core::load_le32(body + 44);
      const uint64_t end = core::load_le32(body + 48);
      if (start < end) {
        clip.loop_start = start;
        clip.loop_end = end + 1;  // the file's end is inclusive
        have_loop = true;
        return false;
      }
    } else if (std::memcmp(chunk, "cue ", 4) == 0 && chunk_size > 3 && at + 12 <= size) {
      // The count is believed only as far as the chunk's own bytes reach.
      const uint64_t count = std::min<uint64_t>(core::load_le32(body), (chunk_size - 4) / 24);
      for (uint64_t i = 0; i < count; ++i) {
        const uint64_t record = at + 8 + 4 + 24 * i;
        if (record + 24 > size) break;
        cues.push_back(core::load_le32(data + record + 20));
      }
    }
    return true;
  });
  if (!have_loop && cues.size() >= 2) {
    std::partial_sort(cues.begin(), cues.begin() + 2, cues.end());
    clip.loop_start = cues[0];
    clip.loop_end = cues[1];
  }
  if (clip.loop_end > clip.frames) clip.loop_end = clip.frames;
  if (clip.loop_start >= clip.loop_end) clip.loop_start = clip.loop_end = 0;
}

}  // namespace tarvelo::audio
