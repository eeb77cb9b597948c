/*
 * Converts one parsed screen control into the flat record for the DLL host. Fields common to the
 * kinds are copied first; then a switch on the kind fills the shared slots kind_value_68 and
 * kind_value_72, whose meaning and number format depend on that kind.
 */
#include <bit>
#include <cstring>

#include "tarvelo/trainplugin/settings/dll_settings.h"

namespace tarvelo::trainplugin {
namespace {

enum Kind : std::uint32_t { kArrow = 1, kLink = 2, kLabel = 3, kBar = 4, kGrid = 5, kSector = 6 };

}  // namespace

dllhost::ScreenControl make_screen_control(const formats::InteriorDetails::Control& c) {
  dllhost::ScreenControl out{};
  // A type outside 1 to 6 becomes kind 0: the common fields are still filled, the kind's own ones
  // stay zero.
  out.kind = c.type >= kArrow && c.type <= kSector ? c.type : 0;
  out.flags = c.flags;
  out.initial_state = c.initial_state;
  out.parent = c.parent_sub;
  out.frame_count = static_cast<std::uint32_t>(c.frames.size());
  out.texture_count = static_cast<std::uint32_t>(c.textures.size());
  out.blend_mode = c.shader >= 2 ? c.shader - 1 : 0;  // the reader counts "tex" as 1
  out.sub_colour = c.subcolour;
  // The size is that of the destination, so the source array must hold at least as many bytes.
  std::memcpy(out.area, c.area.data(), sizeof out.area);
  std::memcpy(out.uv, c.uv.data(), sizeof out.uv);
  out.animation_time = c.anim_time;
  out.sub_fade[0] = c.subfade[0];
  out.sub_fade[1] = c.subfade[1];
  const auto ranges = [&] {
    std::memcpy(out.values_range, c.value_range.data(), sizeof out.values_range);
    // A range of -50 to 50 gives -50, a range of 0 to 100 gives 0.
    out.range_low = c.value_range[0] < 0 ? c.value_range[0] : 0;
  };
  switch (out.kind) {
    case kArrow:
      out.kind_value_68 = std::bit_cast<std::uint32_t>(c.center[0]);
      out.kind_value_72 = std::bit_cast<std::uint32_t>(c.center[1]);
      ranges();
      break;
    case kLink:
      out.kind_value_68 = static_cast<std::uint32_t>(c.link_to);
      break;
    case kLabel:
      // A maximum of 10 gives 11. Without a maximum or a positive character_width[1] the length
      // stays 0.
      if (c.max_string_length != 0 && c.character_width[1] > 0)
        out.label_length = static_cast<std::uint32_t>(c.max_string_length) + 1;
      out.kind_value_72 = out.label_length;
      break;
    case kBar:
      out.kind_value_68 = c.bar_style;
      ranges();
      break;
    case kGrid:
      // The counts travel as float bits: 2 rows become 2.0f, stored as 0x40000000.
      out.kind_value_68 = std::bit_cast<std::uint32_t>(static_cast<float>(c.grid_rows[0]));
      out.kind_value_72 = std::bit_cast<std::uint32_t>(static_cast<float>(c.grid_rows[1]));
      out.values_range[0] = static_cast<float>(c.grid_columns[0]);
      out.values_range[1] = static_cast<float>(c.grid_columns[1]);
      break;
    case kSector:
      ranges();
      // Two numbers packed in decimal: sector_rect 1 with sector_fill 2 gives 21.
      out.sector_shape = c.sector_rect + 10 * c.sector_fill;
      out.sector_granularity = static_cast<std::uint32_t>(c.sector_granularity);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace tarvelo::trainplugin
