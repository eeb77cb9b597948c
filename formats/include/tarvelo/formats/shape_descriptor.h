#pragma once
// Shape descriptions (.sd): the shape's name, its alternative textures, the boxes that bound it
// and its light sources. The cab-interior blocks of the same file are read elsewhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct TextBlock;

struct WalkBox {
  std::array<float, 6> frame_values{};
  std::array<float, 3> min{};
  std::array<float, 3> max{};

  bool operator==(const WalkBox&) const = default;
};

struct ShapeDescriptor {
  struct LightSource {
    std::array<float, 3> position{};
    std::array<float, 3> points_to{};
    std::array<float, 2> radius{};
    uint32_t colour = 0xFFFFFFFFu;
    std::string flags;  // the flags' words, lower-cased, joined by single spaces
    float distance = 0;
    float attenuation_c = 2.0f;
    float attenuation_a = 0.6f;
    float attenuation_b = 0.4f;
    float spot_exponent = 0;
    float source_radius = 0;
    float auto_when_world_lit = 0;
    float light_fade = 0;
    int32_t light_array_count = 0;
    std::array<float, 3> light_array{};

    bool operator==(const LightSource&) const = default;
  };

  struct Shape {
    std::string name;
    uint32_t alternative_texture = 0;
    std::vector<LightSource> light_sources;
    std::vector<WalkBox> walk_boxes;

    bool operator==(const Shape&) const = default;
  };

  std::optional<Shape> shape;
  std::string error;
};

// The token reader of .sd text: brackets, quoted strings without escapes, bare words; white
// space and // comments between tokens are skipped.
class SdCursor {
 public:
  explicit SdCursor(std::string_view text) : text_(text) {}
  // The next token; quoted is set when it came from a quoted string.
  std::optional<std::string> next_token(bool* quoted = nullptr);

 private:
  std::string read_quoted();
  std::string_view text_;
  std::size_t pos_ = 0;
};

ShapeDescriptor load_sd_file(const core::Vfs& vfs, const core::VirtualPath& path);
// UTF-16LE behind FF FE to UTF-8; anything else unchanged.
std::optional<std::string> decode_sd_text(std::string_view bytes, std::string& error);
ShapeDescriptor parse_sd_shape(std::string_view text);
void parse_sd_esd_blocks(std::string_view text, ShapeDescriptor::Shape& shape);
// Appends one box from the block's numbers, its first corner at first_corner.
void read_walk_box(ShapeDescriptor::Shape& shape, const TextBlock& block, std::size_t first_corner);

}  // namespace tarvelo::formats
