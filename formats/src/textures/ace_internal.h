#pragma once
// Steps shared by the ACE decoder's translation units.
#include "tarvelo/core/little_endian.h"
#include "tarvelo/formats/textures/ace_reader.h"

#include <cstdint>
#include <optional>

namespace tarvelo::formats {

// The body of an ACE file: the bytes after the envelope, or the inflated stream.
struct AceBody {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  // A range lies in the body when offset <= size and size - offset >= length (no overflowing sum).
  bool holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size && size - offset >= length;
  }
  std::uint32_t u32(std::size_t offset) const { return core::load_le32(data + offset); }
  std::uint64_t u64(std::size_t offset) const { return u32(offset) | std::uint64_t(u32(offset + 4)) << 32; }
};

struct AceHeader {
  std::uint32_t version = 0, options = 0, width = 0, height = 0, format_code = 0, channels = 0;
};

constexpr std::uint64_t kAceChannelTableOffset = 152;

AceDecodeResult decode_structured_ace(const AceBody& body, const AceHeader& header);
AceDecodeResult decode_raw_ace(const AceBody& body, const AceHeader& header);

// One DXT1 level (u32 byte count, then blocks) at body offset `offset`, to RGBA8.
std::optional<AceBytes> decode_dxt1_level(const AceBody& body, std::uint64_t offset, std::uint32_t width,
                                          std::uint32_t height, bool has_mask);
// The same level's blocks unchanged; nothing when a block would render differently on the GPU.
std::optional<AceBytes> copy_dxt1_level(const AceBody& body, std::uint64_t offset, std::uint32_t size,
                                        bool has_mask);

}  // namespace tarvelo::formats
