#pragma once
// ACE textures: the SIMIS envelope, structured scanline images and raw DXT1 images, decoded to RGBA8
// with a full mip chain. Every function is pure and reports bad data through its result.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

using AceBytes = std::vector<std::uint8_t>;

struct AceImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  AceBytes pixels;             // level 0, RGBA8, rows top to bottom
  std::vector<AceBytes> mips;  // levels 1.. down to 1x1
  bool mips_from_file = false;
  std::vector<AceBytes> dxt1_levels;  // blocks per level, only where a direct upload is safe
};

struct AceDecodeResult {
  std::optional<AceImage> image;
  std::string error;
};

enum class AceEnvelopeKind : std::uint32_t { Invalid = 0, Uncompressed = 1, Compressed = 2 };

struct AceEnvelope {
  AceEnvelopeKind kind = AceEnvelopeKind::Invalid;
  std::uint32_t inflated_size = 0;
  bool has_inflated_size = false;
  std::uint32_t version = 0;
  std::uint32_t options = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format_code = 0;
  std::uint32_t channels = 0;
  bool has_header = false;
  std::string note;
};

AceEnvelope probe_ace_envelope(const std::uint8_t* data, std::size_t size);
AceDecodeResult decode_ace(const std::uint8_t* data, std::size_t size);
inline AceDecodeResult decode_ace(const AceBytes& bytes) { return decode_ace(bytes.data(), bytes.size()); }

// Reads a texture through the content file system; a failed read passes its message on unchanged.
AceDecodeResult load_ace(const core::Vfs& vfs, const core::VirtualPath& path);

// Reads a file from the local disk (not through the content file system) and decodes it.
AceDecodeResult read_ace_file(const std::filesystem::path& path);

// The levels below (width, height) down to 1x1, each the rounded mean of the level above.
std::vector<AceBytes> build_mip_chain(std::uint32_t width, std::uint32_t height, const AceBytes& pixels);

// One DXT1 block to 16 RGBA8 pixels (64 bytes, row order).
void decode_dxt1_block(const std::uint8_t block[8], bool has_mask, std::uint8_t out[64]);

}  // namespace tarvelo::formats
