/*
 * Turns an ACE body that stores its channels as separate planes per scanline into interleaved
 * pixels of four bytes. The channel table comes first because it sets the byte size of a row. The
 * level sizes follow, and then the rows are found through the offset table or, failing that, end
 * to end behind it. Smaller levels come from the body only for one exact header form; otherwise
 * they are built from the base level.
 */
#include "ace_internal.h"

namespace tarvelo::formats {
namespace {

struct Channel {
  std::uint8_t bits = 8;
  std::uint64_t type = 0;
};

struct Level {
  std::uint32_t width = 0, height = 0;
};

AceDecodeResult fail(const char* message) {
  AceDecodeResult result;
  result.error = message;
  return result;
}

// Bytes of one scanline over its channels, with 1-bit planes padded to whole bytes. At width 10,
// three 8-bit channels and one 1-bit channel take 3 * 10 + 2 = 32.
std::uint64_t row_size(const std::vector<Channel>& channels, std::uint32_t width) {
  std::uint64_t size = 0;
  for (const Channel& c : channels) size += c.bits == 8 ? width : (std::uint64_t(width) + 7) / 8;
  return size;
}

}  // namespace

AceDecodeResult decode_structured_ace(const AceBody& body, const AceHeader& header) {
  if (header.channels < 3 || header.channels > 5)
    return fail("Structured ACE has an unsupported channel count.");
  if (!body.holds(kAceChannelTableOffset, 16 * std::uint64_t(header.channels)))
    return fail("Truncated ACE channel definitions.");
  std::vector<Channel> channels;
  bool red = false, green = false, blue = false;
  for (std::uint32_t i = 0; i < header.channels; ++i) {
    const std::size_t at = std::size_t(kAceChannelTableOffset + 16 * i);
    const std::uint64_t bits = body.u64(at), type = body.u64(at + 8);
    if ((bits != 1 && bits != 8) || type < 2 || type > 6)
      return fail("Structured ACE contains an unsupported channel definition.");
    channels.push_back({std::uint8_t(bits), type});
    red |= type == 3;
    green |= type == 4;
    blue |= type == 5;
  }
  if (!red || !green || !blue) return fail("Structured ACE has no complete RGB channels.");

  const std::uint64_t table = kAceChannelTableOffset + 16 * std::uint64_t(header.channels);
  std::vector<Level> chain{{header.width, header.height}};
  std::uint64_t table_rows = header.height;
  if (header.options & 0x01) {
    while (chain.back().height > 1) {
      const Level& last = chain.back();
      // The new Level is complete before push_back can move the storage, but last may dangle
      // afterwards, so the next line asks for back() again. Height alone ends the chain: 16x4
      // gives 16x4, 8x2 and 4x1, with table_rows 7.
      chain.push_back({last.width > 1 ? last.width >> 1 : 1, last.height >> 1});
      table_rows += chain.back().height;
    }
  }
  const bool whole_chain = header.options == 0x05 && header.width == header.height && chain.size() >= 2;
  // table_rows keeps counting the dropped levels, because packed rows start behind the full table.
  // An 8x8 image with option bit 0x01 has 8 + 4 + 2 + 1 = 15 offsets even if only the first 8 are
  // used.
  if (!whole_chain) chain.resize(1);

  if (!body.holds(table, 4 * std::uint64_t(header.height)))
    return fail("Truncated ACE scanline offset table.");
  if (whole_chain && !body.holds(table, 4 * table_rows)) return fail("Truncated ACE scanline offset table.");

  // Use the table only when every row it names lies whole in the body; else the rows are back to back.
  bool table_ok = true;
  // Runs on across levels to match the table: in an 8x8 chain, row 0 of the 4x4 level is entry 8.
  std::uint64_t g = 0;
  std::uint64_t packed_size = 0;
  for (const Level& level : chain) {
    const std::uint64_t size = row_size(channels, level.width);
    for (std::uint32_t y = 0; y < level.height; ++y, ++g)
      if (table_ok && !body.holds(body.u32(std::size_t(table + 4 * g)), size)) table_ok = false;
    packed_size += size * level.height;
  }
  const std::uint64_t packed_start = table + 4 * table_rows;
  if (!table_ok && !body.holds(packed_start, packed_size))
    return fail("ACE scanline offset points beyond file data.");

  std::vector<AceBytes> levels;
  g = 0;
  std::uint64_t packed = packed_start;
  for (const Level& level : chain) {
    const std::uint64_t size = row_size(channels, level.width);
    // The 0xFF fill leaves the fourth byte opaque when no channel writes it.
    AceBytes pixels(std::size_t(level.width) * level.height * 4, 0xFF);
    for (std::uint32_t y = 0; y < level.height; ++y, ++g) {
      std::uint64_t row = packed;
      if (table_ok) row = body.u32(std::size_t(table + 4 * g));
      packed += size;
      if (!body.holds(row, 0)) return fail("ACE scanline offset points beyond file data.");
      std::uint8_t* out = &pixels[std::size_t(y) * level.width * 4];
      std::uint64_t plane = row;
      for (const Channel& c : channels) {
        const std::uint64_t plane_size = c.bits == 8 ? level.width : (std::uint64_t(level.width) + 7) / 8;
        if (!body.holds(plane, plane_size)) return fail("Truncated ACE channel plane.");
        const std::uint8_t* src = body.data + plane;
        // Types 2 and 6 share slot 3, so if both are present the one later in the channel table
        // wins.
        const int slot = c.type == 3 ? 0 : c.type == 4 ? 1 : c.type == 5 ? 2 : 3;
        for (std::uint32_t x = 0; x < level.width; ++x) {
          // One-bit planes hold the leftmost pixel in the highest bit: x = 10 reads byte 1,
          // shifted right by 5.
          const std::uint8_t v = c.bits == 8 ? src[x] : ((src[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
          out[std::size_t(x) * 4 + slot] = v;
        }
        plane += plane_size;
      }
    }
    levels.push_back(std::move(pixels));
  }

  AceImage image;
  image.width = header.width;
  image.height = header.height;
  image.pixels = std::move(levels.front());
  if (whole_chain) {
    for (std::size_t i = 1; i < levels.size(); ++i) image.mips.push_back(std::move(levels[i]));
    image.mips_from_file = true;
  } else {
    image.mips = build_mip_chain(image.width, image.height, image.pixels);
  }
  AceDecodeResult result;
  result.image = std::move(image);
  return result;
}

}  // namespace tarvelo::formats
