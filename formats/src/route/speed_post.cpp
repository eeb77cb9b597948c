/*
 * Decodes the raw number list of a speed post item. The first value holds flag bits, and these
 * decide which of the following values are present, so the rest is read with a running index.
 */
#include "tarvelo/formats/route/track_database.h"

#include <cmath>

namespace tarvelo::formats {

std::optional<SpeedPost> decode_speed_post(const TrackItem& item) {
  if (item.kind != TrackItemKind::SpeedPost || item.speedpost_values.empty()) return std::nullopt;
  const std::vector<float>& v = item.speedpost_values;
  const size_t n = v.size();
  SpeedPost post;
  // The flags are written as a small whole number; truncate without trusting the float.
  const float f = v[0];
  // NaN, infinity and negatives become 0. The cap comes before the cast because converting a float
  // beyond the range of uint32_t is undefined.
  post.flags =
      (std::isfinite(f) && f > 0.0f) ? (f >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(f)) : 0u;
  const uint32_t flags = post.flags;
  // Index of the next unread value. For 34, 40, 90 the flags have bits 2 and 32: 40 is the speed,
  // no number follows, and 90 is the angle. The speed becomes about 11.11, for passenger trains
  // only.
  size_t k = 1;
  float raw_speed = 0;
  if (flags & 2u) {
    post.limit = true;
    post.restriction_end = (flags & 1u) != 0;
    // The end of a restriction carries no speed, so k stays at 1 and the next value is read as
    // number or angle.
    if (!(flags & 1u) && n > 1) {
      raw_speed = v[1];
      k = 2;
    }
  } else {
    post.warning = (flags & 1u) != 0;
    if ((flags & 8u) && n > 1) {
      raw_speed = v[1];
      k = 2;
    }
  }
  // A post that is no limit always has a number; a limit has one only with bit 16.
  if (!(flags & 2u) || (flags & 16u)) {
    post.number = k < n ? v[k] : 0.0f;
    ++k;
  }
  post.angle = k < n ? v[k] : 0.0f;
  const float factor = (flags & 256u) ? 0.44694445f : 0.2777778f;
  post.speed = std::fabs(raw_speed) * factor;
  // Bit 128, or neither of the two train bits, means the post applies to both kinds.
  if ((flags & 128u) || !(flags & (32u | 64u))) {
    post.passenger = post.freight = true;
  } else {
    post.passenger = (flags & 32u) != 0;
    post.freight = (flags & 64u) != 0;
  }
  return post;
}

}  // namespace tarvelo::formats
