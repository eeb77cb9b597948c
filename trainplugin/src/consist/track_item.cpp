// A track database item as the DLLs see it.

#include "tarvelo/trainplugin/track_item.h"

#include <bit>
#include <cmath>
#include <limits>

#include <tarvelo/formats/route/track_database.h>

#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

// A number of the item truncated; a non-finite or out-of-range one counts as 0.
std::int32_t truncated(float value) {
  // The largest int32 becomes 2147483648 as a float, which no longer fits, so the upper test must
  // be >= to keep the cast defined.
  if (!std::isfinite(value) || value <= static_cast<float>(std::numeric_limits<std::int32_t>::min()) - 1.0f ||
      value >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
    return 0;
  return static_cast<std::int32_t>(value);
}

// The item's values are 32-bit words, so a float goes in by its bit pattern: 1.0 is stored as
// 0x3F800000, not as 1.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Reads a list whose layout depends on its first number, the flags. The cursor p steps over the
// numbers used, and a list that ends early yields zeros.
void speed_post(dllhost::TrackItem& t, const std::vector<float>& numbers, float default_limit) {
  std::size_t p = 0;
  // With move false it only peeks, leaving the cursor where it is.
  const auto next = [&](bool move) {
    if (p >= numbers.size()) return 0.0f;
    const float v = std::isfinite(numbers[p]) ? numbers[p] : 0.0f;
    if (move) ++p;
    return v;
  };
  const std::int32_t flags = numbers.empty() ? 0 : truncated(numbers[0]);
  p = numbers.empty() ? 0 : 1;
  t.kind_values[0] = bits(flags);  // +44
  float v = 0;
  if (flags & 2) {
    // With bit 1 set the limit comes from the route and no number is used up for it.
    v = (flags & 1) ? default_limit : next(true);
    if (flags & 0x10) {
      const bool had = p < numbers.size();
      t.kind_values[6] = bits(had ? truncated(numbers[p]) : 0);  // +68
      if (had) ++p;
    }
  } else {
    // For the numbers 8, 12, 3 the flags are 8, v is 12, value 5 gets 3 and value 4 gets 0, as the
    // list is then at its end.
    v = (flags & 8) ? next(true) : 0.0f;
    t.kind_values[5] = bits(next(true));  // +64
  }
  t.kind_values[4] = bits(next(false));  // +60
  // Numbers 2, 60 give 60 * 0.2777778 = 16.67; with bit 0x100 set as well, 26.82. The default
  // limit is not scaled.
  float speed = std::fabs(v);
  // The mph factor is 1.609 / 3.6, not the exact one: DLLs were written against it.
  if (!(flags & 1)) speed *= (flags & 0x100) ? 0.44694445f : 0.2777778f;
  t.kind_values[3] = bits(speed);  // +56
}

}  // namespace

// Fields that the item lacks keep their defaults. The x coordinates change sign, as the DLL side's
// x axis runs the other way.
dllhost::TrackItem make_track_item(const formats::TrackItem& item, float default_limit) {
  dllhost::TrackItem t;
  t.id = item.id;
  const auto kind = static_cast<std::uint32_t>(item.kind);
  // An unknown kind becomes 0 and so gets none of the values below; a negative one is a large
  // number after the cast and ends up there too.
  t.kind = kind >= 1 && kind <= 8 ? kind : 0;
  t.s_data_number = item.distance;
  t.s_data_integer = item.sdata_flags;
  if (item.has_pdata) {
    t.p_x = -item.pdata_x;
    t.p_z = item.pdata_z;
    // The cast keeps the low 16 bits, so tile -6080 is sent as 59456.
    t.p_tile_x = static_cast<std::uint16_t>(item.pdata_tile_x);
    t.p_tile_z = static_cast<std::uint16_t>(item.pdata_tile_z);
  }
  if (item.has_rdata) {
    t.r_x = -item.rdata_x;
    t.r_y = item.rdata_y;
    t.r_z = item.rdata_z;
    t.r_tile_x = static_cast<std::uint16_t>(item.rdata_tile_x);
    t.r_tile_z = static_cast<std::uint16_t>(item.rdata_tile_z);
  }
  auto& k = t.kind_values;  // k[n] sits at +44 + 4n
  switch (t.kind) {
    case 3:  // platform
      k[0] = item.platform_flags;
      k[1] = item.linked_item;
      k[7] = item.min_waiting_time;
      k[8] = item.passengers_waiting;
      t.name = utf8_to_utf16(item.name);
      t.station = utf8_to_utf16(item.station);
      break;
    case 4:  // siding
      k[0] = item.platform_flags;
      k[1] = item.linked_item;
      t.name = utf8_to_utf16(item.name);
      break;
    case 6:  // crossover
      k[1] = item.crossover_first;
      k[2] = item.crossover_second;
      break;
    case 7:  // pickup
      k[3] = bits(item.pickup_value);
      k[0] = item.pickup_flags;
      break;
    case 2:
      speed_post(t, item.speedpost_values, default_limit);
      break;
    // The remaining kinds are described by the common fields alone.
    default:
      break;
  }
  return t;
}

}  // namespace tarvelo::trainplugin
