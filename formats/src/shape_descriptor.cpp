/*
 * Loads a shape descriptor in three steps: read the bytes, decode them to text, then parse.
 * parse_sd_shape uses the token cursor to find the Shape node and its name, after which the block
 * parser goes over the same text for the esd blocks that give walk boxes, lights and the
 * alternative texture. A failed step returns a descriptor with error set and no shape. Absent esd
 * blocks are no error and leave their fields at the defaults.
 */
#include "tarvelo/formats/shape_descriptor.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text_blocks.h"
#include "tarvelo/formats/token_numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace tarvelo::formats {
namespace {

// The cast matters: isspace is undefined for negative values, which bytes above 0x7F become where
// char is signed.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Writes one to four bytes by the size of cp; 0x20AC, for instance, becomes E2 82 AC. It does no
// range check, so callers must rule out lone surrogates first.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | cp >> 18);
    out += char(0x80 | (cp >> 12 & 0x3F));
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// A value that is a whole decimal number, else 0; stored as a float.
float number_at(const TextBlock& block, size_t index) {
  if (index >= block.values.size()) return 0.0f;
  const double value = whole_double_or_zero(block.values[index]);
  if (!std::isfinite(value)) return static_cast<float>(value);
  // A finite double beyond the float range has no defined conversion, so 1e39 is held at the
  // largest float. Infinity and NaN have already returned above.
  return static_cast<float>(std::clamp(value, -3.4028234663852886e38, 3.4028234663852886e38));
}

// Depth first over the children, each child before its own children; no recursion, so a deep
// tree cannot exhaust the stack.
const TextBlock* find_first(const std::vector<TextBlock>& top, std::string_view name) {
  for (const TextBlock& block : top) {
    if (block.name == name) return &block;
    // Each entry is a block and the index of its next unvisited child, which stands in for the
    // call stack of a recursive search.
    std::vector<std::pair<const TextBlock*, size_t>> stack{{&block, 0}};
    while (!stack.empty()) {
      auto& [parent, next] = stack.back();
      if (next >= parent->children.size()) {
        stack.pop_back();
        continue;
      }
      // The index is advanced before the push below, because emplace_back may move the stack's
      // storage and leave parent and next dangling.
      const TextBlock& child = parent->children[next++];
      if (child.name == name) return &child;
      stack.emplace_back(&child, 0);
    }
  }
  return nullptr;
}

ShapeDescriptor::LightSource read_light(const TextBlock& block) {
  ShapeDescriptor::LightSource light;
  // An absent child keeps the default, but a present one sets all three numbers: position ( 1 2 )
  // gives 1, 2, 0.
  auto three = [&](std::string_view name, std::array<float, 3>& out) {
    if (const TextBlock* b = block.find_child(name)) {
      for (size_t i = 0; i < 3; ++i) out[i] = number_at(*b, i);
    }
  };
  auto one = [&](std::string_view name, float& out) {
    if (const TextBlock* b = block.find_child(name)) out = number_at(*b, 0);
  };
  three("position", light.position);
  three("pointsto", light.points_to);
  if (const TextBlock* b = block.find_child("radius")) light.radius = {number_at(*b, 0), number_at(*b, 1)};
  if (const TextBlock* b = block.find_child("colour"); b && !b->values.empty()) {
    // The colour is read as hexadecimal digits, not as a decimal number.
    light.colour = parse_leading_u32(b->values[0], 16);
  }
  if (const TextBlock* b = block.find_child("flags")) {
    for (const std::string& word : b->values) {
      // The words are joined by single spaces in lower case, whatever their spacing and case in
      // the text.
      if (!light.flags.empty()) light.flags += ' ';
      light.flags += lower_copy(word);
    }
  }
  one("distance", light.distance);
  if (const TextBlock* b = block.find_child("attenuation")) {
    const float a = number_at(*b, 0), bb = number_at(*b, 1);
    // The three factors are taken together or not at all. A block with one value has 0 for the
    // second, fails this test and leaves the defaults in place.
    if (a >= 0.0f && bb > 0.0f) {
      light.attenuation_a = a;
      light.attenuation_b = bb;
      light.attenuation_c = number_at(*b, 2);
    }
  }
  one("spotexponent", light.spot_exponent);
  one("sourceradius", light.source_radius);
  one("autowhenworldlit", light.auto_when_world_lit);
  one("lightfade", light.light_fade);
  if (const TextBlock* b = block.find_child("lightarray")) {
    const float count = number_at(*b, 0);
    // A missing count reads as 0, so it is ignored just like a count of 1, and both array fields
    // keep their defaults.
    if (count >= 2.0f) {
      light.light_array_count = truncate_low32(count);
      light.light_array = {number_at(*b, 1), number_at(*b, 2), number_at(*b, 3)};
    }
  }
  return light;
}

}  // namespace

// Starts behind the opening quote. There are no escapes: the next quote ends the string, and
// without one the rest of the text is taken.
std::string SdCursor::read_quoted() {
  const size_t start = pos_;
  const size_t end = text_.find('"', start);
  if (end == std::string_view::npos) {
    pos_ = text_.size();
    return std::string(text_.substr(start));
  }
  pos_ = end + 1;
  return std::string(text_.substr(start, end - start));
}

// The quoted flag lets the caller tell a quoted "(" from a real bracket, as both come back as the
// same string.
std::optional<std::string> SdCursor::next_token(bool* quoted) {
  if (quoted) *quoted = false;
  for (;;) {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    if (text_.substr(pos_, 2) != "//") break;
    const size_t line_end = text_.find('\n', pos_);
    // Stops on the line break itself, which the next pass skips as white space before it looks for
    // another comment.
    pos_ = line_end == std::string_view::npos ? text_.size() : line_end;
  }
  if (pos_ >= text_.size()) return std::nullopt;
  const char c = text_[pos_];
  if (c == '(' || c == ')') {
    ++pos_;
    return std::string(1, c);
  }
  if (c == '"') {
    ++pos_;
    if (quoted) *quoted = true;
    return read_quoted();
  }
  // A bare word ends at white space or a bracket, not at a quote or slashes, so a//b is one token.
  const size_t start = pos_;
  while (pos_ < text_.size() && !is_space(text_[pos_]) && text_[pos_] != '(' && text_[pos_] != ')') ++pos_;
  return std::string(text_.substr(start, pos_ - start));
}

// Text without the FF FE mark is returned byte for byte. Marked text is converted to UTF-8, and
// any broken surrogate fails the whole decode.
std::optional<std::string> decode_sd_text(std::string_view bytes, std::string& error) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    return std::string(bytes);
  }
  if (bytes.size() % 2 != 0) {
    error = "UTF-16LE SD file has an odd byte count.";
    return std::nullopt;
  }
  auto unit = [&](size_t i) {
    return uint32_t(static_cast<unsigned char>(bytes[i])) | uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 2; i < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A pair takes bytes i to i + 3, so this guards the read of the low half.
      if (i + 4 > bytes.size()) {
        error = "UTF-16LE SD file ends in a high surrogate.";
        return std::nullopt;
      }
      const uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) {
        error = "UTF-16LE SD file has an invalid surrogate pair.";
        return std::nullopt;
      }
      // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The extra step of 2 below passes
      // the low half.
      append_utf8(out, 0x10000 + (u - 0xD800) * 0x400 + (low - 0xDC00));
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      error = "UTF-16LE SD file has an unpaired low surrogate.";
      return std::nullopt;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

// first_corner is the index of the first of two opposite corners. At 6 or more, the six values in
// front are kept as frame_values.
void read_walk_box(ShapeDescriptor::Shape& shape, const TextBlock& block, size_t first_corner) {
  WalkBox box;
  if (first_corner >= 6) {
    for (size_t i = 0; i < 6; ++i) box.frame_values[i] = number_at(block, i);
  }
  for (size_t a = 0; a < 3; ++a) {
    const float p = number_at(block, first_corner + a), q = number_at(block, first_corner + 3 + a);
    // The corners may come in any order: 5 0 1 and 2 3 4 give min 2 0 1 and max 5 3 4.
    box.min[a] = std::min(p, q);
    box.max[a] = std::max(p, q);
  }
  shape.walk_boxes.push_back(box);
}

void parse_sd_esd_blocks(std::string_view text, ShapeDescriptor::Shape& shape) {
  TextBlock root;
  parse_text_blocks(text, root);  // what was read is used even when parsing stopped early
  if (const TextBlock* b = find_first(root.children, "esd_alternative_texture"); b && !b->values.empty()) {
    const double v = whole_double_or_zero(b->values[0]);
    // Limited before the cast, which is undefined outside the target's range: -1 gives 0 and 5e9
    // gives 0xFFFFFFFF.
    shape.alternative_texture = v > 0.0 ? (v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v)) : 0u;
  }
  // The presence of esd_complex alone rules out the bounding box, even when none of its boxes has
  // the 12 values needed.
  if (const TextBlock* complex = find_first(root.children, "esd_complex")) {
    for (const TextBlock& child : complex->children) {
      if (child.name == "esd_complex_box" && child.values.size() >= 12) read_walk_box(shape, child, 6);
    }
  } else if (const TextBlock* b = find_first(root.children, "esd_bounding_box"); b && b->values.size() >= 6) {
    read_walk_box(shape, *b, 0);
  }
  if (const TextBlock* lights = find_first(root.children, "esd_lightsources")) {
    for (const TextBlock& child : lights->children) {
      if (child.name == "lightsource") shape.light_sources.push_back(read_light(child));
    }
  }
}

ShapeDescriptor parse_sd_shape(std::string_view text) {
  ShapeDescriptor result;
  SdCursor cursor(text);
  for (;;) {
    const std::optional<std::string> token = cursor.next_token();
    if (!token) {
      result.error = "SD file does not contain a Shape(...) node.";
      return result;
    }
    if (equals_ascii_nocase(*token, "shape")) break;
  }
  bool quoted = false;
  const std::optional<std::string> open = cursor.next_token(&quoted);
  std::optional<std::string> name;
  if (open && *open == "(" && !quoted) name = cursor.next_token(&quoted);
  // Shape ( ) has no name and is malformed, while a quoted ")" is accepted as a name.
  if (!name || (*name == ")" && !quoted)) {
    result.error = "Malformed Shape(...) node in SD file.";
    return result;
  }
  ShapeDescriptor::Shape shape;
  shape.name = *name;
  // Gets the whole text rather than what follows the cursor, so esd blocks are found wherever they
  // stand.
  parse_sd_esd_blocks(text, shape);
  result.shape = std::move(shape);
  return result;
}

ShapeDescriptor load_sd_file(const core::Vfs& vfs, const core::VirtualPath& path) {
  ShapeDescriptor result;
  std::string error;
  const std::optional<std::string> bytes = vfs.read(path, &error);
  if (!bytes) {
    result.error = error;
    return result;
  }
  const std::optional<std::string> text = decode_sd_text(*bytes, error);
  if (!text) {
    result.error = error;
    return result;
  }
  return parse_sd_shape(*text);
}

}  // namespace tarvelo::formats
