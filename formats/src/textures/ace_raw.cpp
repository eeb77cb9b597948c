/*
 * Decodes raw ACE bodies that hold DXT1 levels. It scans the channel table for a mask, finds the
 * mip offset table behind it and decodes level 0, without which there is no image. Smaller levels
 * come from the file, with build_mip_chain adding the tail, or else all from build_mip_chain. When
 * the file's levels are used, their unchanged blocks are kept too if each level can be copied.
 */
#include "ace_internal.h"

namespace tarvelo::formats {

AceDecodeResult decode_raw_ace(const AceBody& body, const AceHeader& header) {
  AceDecodeResult result;
  bool has_mask = false;
  const std::uint32_t listed = header.channels < 8 ? header.channels : 8;
  for (std::uint32_t i = 0; i < listed; ++i) {
    const std::uint64_t at = kAceChannelTableOffset + 16 * std::uint64_t(i);
    if (body.holds(at, 16) && body.u64(std::size_t(at + 8)) == 2) has_mask = true;
  }
  if (header.format_code != 18) {
    result.error = "Raw ACE format " + std::to_string(header.format_code) + " is not supported (only DXT1).";
    return result;
  }
  // Uses the full channel count and not the capped one, since the table follows the last entry: 3
  // channels put it at 152 + 48 = 200.
  const std::uint64_t table = kAceChannelTableOffset + 16 * std::uint64_t(header.channels);
  if (!body.holds(table, 4)) {
    result.error = "Truncated raw ACE mip table.";
    return result;
  }
  auto level0 = decode_dxt1_level(body, body.u32(std::size_t(table)), header.width, header.height, has_mask);
  if (!level0) {
    result.error = "Truncated raw ACE DXT1 data.";
    return result;
  }

  AceImage image;
  image.width = header.width;
  image.height = header.height;
  image.pixels = std::move(*level0);

  // A side of at least 8 makes the loop below run at least once, so file_levels.back() exists
  // whenever file_levels_ok stays true. A side of 16 reads levels of 8 and 4 from the file and
  // builds 2 and 1.
  const bool use_file_levels = (header.options == 0x11 || header.options == 0x15) &&
                               header.width == header.height && header.width >= 8;
  std::vector<AceBytes> file_levels;
  bool file_levels_ok = use_file_levels;
  for (std::uint32_t i = 1; use_file_levels && (header.width >> i) >= 4; ++i) {
    const std::uint64_t entry = table + 4 * std::uint64_t(i);
    std::optional<AceBytes> level;
    if (body.holds(entry, 4)) {
      const std::uint32_t s = header.width >> i;
      level = decode_dxt1_level(body, body.u32(std::size_t(entry)), s, s, has_mask);
    }
    if (!level) {
      // One unreadable level discards them all, and the whole chain is rebuilt from level 0.
      file_levels_ok = false;
      break;
    }
    file_levels.push_back(std::move(*level));
  }

  if (file_levels_ok) {
    // Taken, like the tail, before file_levels is moved from.
    const std::uint32_t count = std::uint32_t(file_levels.size()) + 1;
    std::vector<AceBytes> tail = build_mip_chain(4, 4, file_levels.back());
    image.mips = std::move(file_levels);
    for (auto& level : tail) image.mips.push_back(std::move(level));
    image.mips_from_file = true;
    for (std::uint32_t j = 0; j < count; ++j) {
      const std::uint32_t s = (header.width >> j) > 0 ? header.width >> j : 1;
      // These table entries were bounds-checked when the levels were decoded, so they are read
      // directly.
      auto blocks = copy_dxt1_level(body, body.u32(std::size_t(table + 4 * std::uint64_t(j))), s, has_mask);
      if (!blocks) {
        // All of these levels or none: a partial set is dropped, while the decoded mips stay.
        image.dxt1_levels.clear();
        break;
      }
      image.dxt1_levels.push_back(std::move(*blocks));
    }
  } else {
    image.mips = build_mip_chain(image.width, image.height, image.pixels);
  }
  result.image = std::move(image);
  return result;
}

}  // namespace tarvelo::formats
