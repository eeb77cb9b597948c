#pragma once
// Shape descriptors (.sd): the shape's name, its alternative textures, walk boxes and lights.
// The ESD_Interior and ESD_Exterior_Details blocks of the same file have readers of their own.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

// A box an engineer may walk on: min and max are the corners sorted per axis.
struct WalkBox {
  std::array<float, 6> frame_values{};  // as written in a complex box; 0 for a bounding box
  std::array<float, 3> min{};
  std::array<float, 3> max{};
};

struct ShapeDescriptor {
  struct LightSource {
    std::array<float, 3> position{};
    std::array<float, 3> points_to{};
    std::array<float, 2> radius{};
    std::uint32_t colour = 0xFFFFFFFFu;
    std::string flags;  // lower-cased words joined by single spaces
    float distance = 0;
    float attenuation_c = 2.0f;
    float attenuation_a = 0.6f;
    float attenuation_b = 0.4f;
    float spot_exponent = 0;
    float source_radius = 0;
    float auto_when_world_lit = 0;
    float light_fade = 0;
    std::int32_t light_array_count = 0;
    std::array<float, 3> light_array{};
  };

  struct Shape {
    std::string name;
    std::uint32_t alternative_texture = 0;
    std::vector<LightSource> light_sources;
    std::vector<WalkBox> walk_boxes;
  };

  std::optional<Shape> shape;  // present exactly when reading succeeded
  std::string error;
};

// Token reader of .sd text: brackets, quoted strings (no escapes) and words; "//" starts a
// comment to the end of the line where a token could start.
struct SdCursor {
  std::string_view text;
  std::size_t position = 0;

  std::optional<std::string> next_token();
  // The text from `position` to the next double quote, which is consumed; to the end when none.
  std::string read_quoted();
};

ShapeDescriptor load_sd_file(const core::Vfs& vfs, const core::VirtualPath& path);

// UTF-16LE (FF FE) is converted with its surrogates checked. Other bytes are kept when they are
// UTF-8 and otherwise taken as Windows-1251, so that the result is always UTF-8.
std::optional<std::string> decode_sd_text(std::string_view bytes, std::string* error);

ShapeDescriptor parse_sd_shape(std::string_view text);
void parse_sd_esd_blocks(std::string_view text, ShapeDescriptor::Shape& shape);
// Appends the box whose first corner is value `first_corner` (the second follows it); values
// 0..5 are the frame values when the corners come after them.
void read_walk_box(ShapeDescriptor::Shape& shape, const TextBlock& block, std::size_t first_corner);

}  // namespace tarvelo::formats
