#pragma once
// From the texture names of a shape to decoded images: variant folders (night, season, snow),
// candidate paths, decoding shared within a batch, and the per-shape material overrides.

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/shapes/shape_override.h>
#include <tarvelo/formats/stock/repaint.h>
#include <tarvelo/formats/textures/ace_reader.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelo::renderer {

struct TextureVariant {
  uint8_t night = 0;           // non-zero: night textures wanted
  uint8_t season = 1;          // 0 spring, 1 summer, 2 autumn, 3 winter
  uint8_t weather = 0;         // 0 clear, 1 snow, 2 rain
  uint8_t fullbright_day = 0;  // non-zero: images used only by full-bright primitives stay day textures
  bool operator==(const TextureVariant&) const = default;
};

// Season 3, or snow weather outside summer.
bool is_snowing(const TextureVariant& variant);

struct ResolvedTexture {
  std::string name;                                // as the shape gives it, '\' turned into '/'
  std::optional<core::VirtualPath> found;          // the file used
  std::vector<core::VirtualPath> candidates;       // every path tried, in order
  std::shared_ptr<const formats::AceImage> image;  // read-only, may be shared with other models
  std::string error;                               // why there is no image
};

struct PathKeyHash {
  size_t operator()(const std::string& key) const noexcept;
};

// 64-bit FNV-1a over the bytes.
uint64_t fnv1a_64(std::string_view bytes);

// Decoded files of one batch of loads, by path key; failures are kept too. Not shared between threads.
using TextureDecodeCache =
    std::unordered_map<std::string, std::shared_ptr<const formats::AceDecodeResult>, PathKeyHash>;

std::vector<std::string> variant_folders(int32_t alternative_texture, const TextureVariant& variant);
std::vector<std::string> night_variant_folders(int32_t alternative_texture, bool has_fullbright,
                                               const TextureVariant& variant);

// Search folders first, then beside the file, its TEXTURES folder and the TEXTURES folder above.
std::vector<core::VirtualPath> texture_candidates(const core::VirtualPath& file, std::string_view name,
                                                  const std::vector<core::VirtualPath>& search_folders);

// Takes the first existing candidate (variant folders first) and decodes it, through the cache when given.
ResolvedTexture resolve_texture(const core::Vfs& vfs, std::string_view name,
                                std::vector<core::VirtualPath> base_candidates,
                                const std::vector<std::string>& variant_folder_names,
                                TextureDecodeCache* cache);

// The file beside a content file that overrides it: its path with ".tarvelo" appended.
core::VirtualPath override_file_path(const core::VirtualPath& path);

using MaterialOverrides = std::vector<formats::ShapeOverride::Entry>;

// The registry's entry for the shape when it has one, else the shape's override file.
MaterialOverrides material_overrides_for(const core::Vfs& vfs, const core::VirtualPath& shape);
// With a list, loads see it in place of the file; without one, the file is read again.
void set_material_overrides(const core::VirtualPath& shape, std::optional<MaterialOverrides> overrides);

// A repaint's texture replacement, as the repaint reader gives it.
using TextureReplacement = formats::Repaint::TextureReplacement;

// The first replacement whose file name equals the image's, letter case ignored; null when none.
const TextureReplacement* find_repaint_replacement(const std::vector<TextureReplacement>& replacements,
                                                   std::string_view image_name);

}  // namespace tarvelo::renderer
