#pragma once
// What the model loader reads of a shape descriptor and of a repaint file.

#include <tarvelo/core/vfs.h>
#include <tarvelo/renderer/texture_resolution.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::renderer {

// The descriptor's alternative-texture value (negative read as 0); none when the file is
// missing or holds no shape block.
std::optional<int32_t> read_alternative_texture(const core::Vfs& vfs, const core::VirtualPath& descriptor);

struct RepaintFile {
    std::string shape;
    std::string shape_description;
    std::vector<TextureReplacement> texture_replacements;
};

RepaintFile parse_repaint_text(std::string_view bytes);

}  // namespace tarvelo::renderer
