// Shape descriptors: the Shape node and the ESD blocks that the renderer and train view use.
#include "tarvelo/formats/shapes/shape_descriptor.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

// A value counts only when all of it is a number; anything else, and a missing value, is 0.
float whole_number(const TextBlock& block, std::size_t index) {
  // The fallback of 0.0 is what turns a missing or non-numeric value into 0, so callers can read
  // by index without first checking how many values a block has.
  return narrow_to_float(block.number(index, 0.0));
}

ShapeDescriptor::LightSource read_light(const TextBlock& block) {
  // A child block that is absent leaves its field at the struct's default, while one that is
  // present overwrites it, with 0 for any value that is not a number.
  ShapeDescriptor::LightSource light;
  auto vec3 = [](const TextBlock* b, std::array<float, 3>& out) {
    // All three components are written together, so a block holding only "5" gives 5, 0, 0 and not
    // a mix with the defaults.
    if (b) out = {whole_number(*b, 0), whole_number(*b, 1), whole_number(*b, 2)};
  };
  auto scalar = [&](std::string_view name, float& out) {
    if (const TextBlock* b = block.find_child(name)) out = whole_number(*b, 0);
  };
  vec3(block.find_child("position"), light.position);
  vec3(block.find_child("pointsto"), light.points_to);
  if (const TextBlock* radius = block.find_child("radius"))
    light.radius = {whole_number(*radius, 0), whole_number(*radius, 1)};
  if (const TextBlock* colour = block.find_child("colour"); colour && !colour->values.empty())
    light.colour = parse_hex_u32(colour->values[0]);
  if (const TextBlock* flags = block.find_child("flags")) {
    for (std::size_t i = 0; i < flags->values.size(); ++i) {
      // The separator goes before every value but the first, so the values "A" and "B" become "a
      // b".
      if (i > 0) light.flags += ' ';
      light.flags += lower_copy(flags->values[i]);
    }
  }
  scalar("distance", light.distance);
  if (const TextBlock* attenuation = block.find_child("attenuation")) {
    const float a = whole_number(*attenuation, 0);
    const float b = whole_number(*attenuation, 1);
    // The three factors are taken or left as a set. A negative first factor, or a second one that
    // is zero, negative or missing, keeps all three defaults.
    if (a >= 0 && b > 0) {
      light.attenuation_a = a;
      light.attenuation_b = b;
      light.attenuation_c = whole_number(*attenuation, 2);
    }
  }
  scalar("spotexponent", light.spot_exponent);
  scalar("sourceradius", light.source_radius);
  scalar("autowhenworldlit", light.auto_when_world_lit);
  scalar("lightfade", light.light_fade);
  if (const TextBlock* array = block.find_child("lightarray")) {
    const float count = whole_number(*array, 0);
    // A missing count reads 0 and fails this test, so the count and its three values keep their
    // defaults unless at least two lights are declared.
    if (count >= 2) {
      light.light_array_count = saturate_to_i32(count);
      light.light_array = {whole_number(*array, 1), whole_number(*array, 2), whole_number(*array, 3)};
    }
  }
  return light;
}

}  // namespace

// Appends one box from six corner values that start at first_corner. With 6, values 0 to 5 are
// kept as frame values and the corners are values 6 to 11; with 0 the corners come first and there
// are no frame values.
void read_walk_box(ShapeDescriptor::Shape& shape, const TextBlock& block, std::size_t first_corner) {
  WalkBox box;
  if (first_corner >= 6)
    for (std::size_t i = 0; i < 6; ++i) box.frame_values[i] = whole_number(block, i);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // The corners may come in either order on each axis: 2 and -1 give min -1 and max 2, so min
    // never exceeds max.
    const float a = whole_number(block, first_corner + axis);
    const float b = whole_number(block, first_corner + 3 + axis);
    box.min[axis] = std::min(a, b);
    box.max[axis] = std::max(a, b);
  }
  shape.walk_boxes.push_back(box);
}

void parse_sd_esd_blocks(std::string_view text, ShapeDescriptor::Shape& shape) {
  TextBlock root;
  parse_text_blocks(text, root);
  if (root.children.empty()) return;
  if (const TextBlock* texture = root.find_depth_first("esd_alternative_texture")) {
    const float v = whole_number(*texture, 0);
    shape.alternative_texture = saturate_to_u32(v);  // negative and nan read 0
  }
  // An esd_complex block takes precedence. Even when none of its boxes is usable, esd_bounding_box
  // is not consulted.
  if (const TextBlock* complex = root.find_depth_first("esd_complex")) {
    // Twelve values are six frame values followed by two corners of three; a box with fewer is
    // skipped.
    for (const TextBlock& child : complex->children)
      if (child.name == "esd_complex_box" && child.values.size() >= 12) read_walk_box(shape, child, 6);
  } else if (const TextBlock* bounds = root.find_depth_first("esd_bounding_box");
             bounds && bounds->values.size() >= 6) {
    read_walk_box(shape, *bounds, 0);
  }
  if (const TextBlock* lights = root.find_depth_first("esd_lightsources"))
    for (const TextBlock& child : lights->children)
      if (child.name == "lightsource") shape.light_sources.push_back(read_light(child));
}

// Skips tokens until one equals "shape" in any letter case, then expects an opening bracket and a
// name.
ShapeDescriptor parse_sd_shape(std::string_view text) {
  ShapeDescriptor result;
  SdCursor cursor{text};
  bool found = false;
  while (std::optional<std::string> token = cursor.next_token()) {
    if (lower_copy(*token) == "shape") {
      found = true;
      break;
    }
  }
  if (!found) {
    result.error = "SD file does not contain a Shape(...) node.";
    return result;
  }
  std::optional<std::string> open = cursor.next_token();
  // For "Shape ( )" the token after the bracket is ")", which the next test refuses as a name.
  std::optional<std::string> name = open && *open == "(" ? cursor.next_token() : std::nullopt;
  if (!name || *name == ")") {
    result.error = "Malformed Shape(...) node in SD file.";
    return result;
  }
  ShapeDescriptor::Shape shape;
  shape.name = std::move(*name);
  // The ESD blocks are read in a second pass over the whole text, so the cursor's position does
  // not matter here.
  parse_sd_esd_blocks(text, shape);
  result.shape = std::move(shape);
  return result;
}

// Each step writes its error text into the result, which is returned without a shape as soon as
// one fails. Once the text is decoded, the result of parse_sd_shape, with its own error, is
// returned instead.
ShapeDescriptor load_sd_file(const core::Vfs& vfs, const core::VirtualPath& path) {
  ShapeDescriptor result;
  std::optional<std::string> bytes = vfs.read(path, &result.error);
  if (!bytes) return result;
  std::optional<std::string> text = decode_sd_text(*bytes, &result.error);
  if (!text) return result;
  return parse_sd_shape(*text);
}

}  // namespace tarvelo::formats
