/*
 * Prints the contents of one shape file for inspection. The summary loads and parses the shape,
 * lists its images, runs the detail reports that the arguments ask for and ends with the totals.
 * The reports read the parsed shape without changing it, and those that print vertex positions
 * first carry each point through its node and the node's parents. Indices from the file are
 * checked before use, so a damaged shape gives shorter or marked output.
 */
#include "tarvelo/tools/shape_inspection.h"

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>

namespace tarvelo::tools {

namespace {

using Shape = formats::ShapeModel;

struct Point {
  float x, y, z;
};

// Through the node and its parents; a chain that loops stops after one matrix per node and one more.
Point carried(const Shape& shape, Point p, int32_t node) {
  size_t applied = 0;
  // A negative or out-of-range node ends the chain, so a point whose draw has no valid matrix
  // comes back unchanged.
  while (node >= 0 && size_t(node) < shape.matrices.size() && applied <= shape.matrices.size() + 1) {
    const float* m = shape.matrices[size_t(node)].transform;
    // The point is a row vector: nine factors turn and scale it, then m[9] to m[11] move it. With
    // an identity matrix and m[9] = 2, x goes from 1 to 3. The node's own matrix is applied first
    // and its parents' after it; the reverse order would give another place.
    p = {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
         p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
    ++applied;
    // A node without a hierarchy entry is treated as a root.
    node = size_t(node) < shape.hierarchy.size() ? shape.hierarchy[size_t(node)] : -1;
  }
  return p;
}

// The first argument equal to the word; the end when there is none.
std::vector<std::string>::const_iterator option(const std::vector<std::string>& args, std::string_view word) {
  return std::find(args.begin(), args.end(), word);
}

// Reads leading digits and ignores what follows, so "12abc" is 12. Text without a number gives 0,
// which selects the first draw in draw_vertices.
long decimal(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : value;
}

void draw_vertices(const Shape& shape, const std::string& parameter, std::ostream& out) {
  const long d = decimal(parameter);
  if (d < 0 || size_t(d) >= shape.draws.size()) return;
  const formats::ShapeDraw& draw = shape.draws[size_t(d)];
  for (uint64_t k = 0; k < draw.index_count; ++k) {
    // The sum is made in 64 bits because both parts come from the file and could wrap round in 32.
    const uint64_t at = uint64_t{draw.first_index} + k;
    // Positions only grow, so the first one past the end finishes the draw. A bad vertex index
    // below affects one entry and is merely skipped.
    if (at >= shape.indices.size()) break;
    const uint32_t index = shape.indices[at];
    if (index >= shape.vertices.size()) continue;
    const formats::ShapeVertex& v = shape.vertices[index];
    const Point p = carried(shape, {v.position.x, v.position.y, v.position.z}, draw.matrix);
    out << printf_text("v %.5f %.5f %.5f uv %.5f %.5f\n", p.x, p.y, p.z, v.uv.u, v.uv.v);
  }
}

void anim_nodes(const Shape& shape, const std::string& names, std::ostream& out) {
  for (size_t a = 0; a < shape.animations.size(); ++a) {
    const formats::ShapeAnimation& animation = shape.animations[a];
    for (const formats::ShapeAnimNode& node : animation.nodes) {
      // The names are a comma-separated list, matched as whole names without regard to ASCII case.
      if (!name_in_list(node.name, names)) continue;
      out << printf_text("animation %zu (%u frames, %u a second) node %s:\n", a, animation.frame_count,
                         animation.frame_rate, printable_text(node.name).c_str());
      for (const formats::ShapePositionKey& key : node.position_keys)
        out << printf_text("  frame %u position %.5f %.5f %.5f\n", key.frame, key.x, key.y, key.z);
      for (const formats::ShapeRotationKey& key : node.rotation_keys)
        out << printf_text("  frame %u rotation %.5f %.5f %.5f %.5f\n", key.frame, key.rotation.x,
                           key.rotation.y, key.rotation.z, key.rotation.w);
    }
  }
}

void node_bounds(const Shape& shape, const std::string& filter, std::ostream& out) {
  // "*" takes every node. An empty filter, which comes from the option without a value, matches
  // only nodes with an empty name.
  const bool every = filter == "*";
  for (size_t d = 0; d < shape.draws.size(); ++d) {
    const formats::ShapeDraw& draw = shape.draws[d];
    // Only the nearest-numbered level, 0, is reported, and the matrix must exist because the
    // node's name is taken from it.
    if (draw.distance_level != 0 || draw.matrix < 0 || size_t(draw.matrix) >= shape.matrices.size()) continue;
    const std::string& node = shape.matrices[size_t(draw.matrix)].name;
    if (!every && !name_in_list(node, filter)) continue;
    // The limits start inverted so that the first vertex replaces both. A draw without a usable
    // vertex keeps them and prints a low bound above the high one, with alpha 255..0.
    float lo[5] = {1e9f, 1e9f, 1e9f, 1e9f, 1e9f}, hi[5] = {-1e9f, -1e9f, -1e9f, -1e9f, -1e9f};
    uint32_t alpha_lo = 255, alpha_hi = 0;
    for (uint64_t k = 0; k < draw.index_count; ++k) {
      const uint64_t at = uint64_t{draw.first_index} + k;
      if (at >= shape.indices.size()) break;
      const uint32_t index = shape.indices[at];
      if (index >= shape.vertices.size()) continue;
      const formats::ShapeVertex& v = shape.vertices[index];
      const Point p = carried(shape, {v.position.x, v.position.y, v.position.z}, draw.matrix);
      const float values[5] = {p.x, p.y, p.z, v.uv.u, v.uv.v};
      for (int i = 0; i < 5; ++i) {
        lo[i] = std::min(lo[i], values[i]);
        hi[i] = std::max(hi[i], values[i]);
      }
      // Alpha is the top byte of the colour word: 0x80FFFFFF gives 128.
      const uint32_t alpha = v.colour1 >> 24;
      alpha_lo = std::min(alpha_lo, alpha);
      alpha_hi = std::max(alpha_hi, alpha);
    }
    // A prim state out of range shows as one without texture, shader or material.
    const bool has_state = draw.prim_state < shape.prim_states.size();
    formats::ShapePrimState none{};
    none.z_buffer_mode = 0;
    const formats::ShapePrimState& state = has_state ? shape.prim_states[draw.prim_state] : none;
    // Stays -1 when the state has no texture or its index is out of range. Only the first texture
    // of a state is looked at.
    int image = -1;
    if (state.texture_count > 0 && state.first_texture < shape.textures.size())
      image = int(shape.textures[state.first_texture].image);
    const bool named = has_state && state.shader < shape.shader_names.size();
    const std::string shader = named ? shape.shader_names[state.shader] : "?";
    int material = 0;
    if (state.vtx_state >= 0 && size_t(state.vtx_state) < shape.vtx_states.size())
      material = shape.vtx_states[size_t(state.vtx_state)].light_material;
    out << printf_text(
        "draw %zu %s image %d shader %u (%s) material %d z_bias %.3f zbuf %u alpha_test %u: x %.3f..%.3f y "
        "%.3f..%.3f z %.4f..%.4f uv %.3f..%.3f / %.3f..%.3f vertex alpha %u..%u\n",
        d, printable_text(node).c_str(), image, has_state ? state.shader : 0u, printable_text(shader).c_str(),
        material, state.z_bias, state.z_buffer_mode, state.alpha_test_mode, lo[0], hi[0], lo[1], hi[1], lo[2],
        hi[2], lo[3], hi[3], lo[4], hi[4], alpha_lo, alpha_hi);
  }
}

void image_nodes(const Shape& shape, std::ostream& out) {
  // Ordered by image number. The set drops repeats, so two draws with the same image, node and
  // shader give one entry.
  std::map<uint32_t, std::set<std::string>> images;
  for (const formats::ShapeDraw& draw : shape.draws) {
    if (draw.distance_level != 0 || draw.prim_state >= shape.prim_states.size()) continue;
    const formats::ShapePrimState& state = shape.prim_states[draw.prim_state];
    if (state.texture_count == 0 || state.first_texture >= shape.textures.size()) continue;
    const uint32_t image = shape.textures[state.first_texture].image;
    // A draw without a valid matrix is still listed, under "?", so that the use of its image is
    // not lost.
    const std::string node = draw.matrix >= 0 && size_t(draw.matrix) < shape.matrices.size()
                                 ? shape.matrices[size_t(draw.matrix)].name
                                 : "?";
    // A shader index out of range is written as "0:?", which the question mark tells apart from
    // the real shader 0.
    const bool known = state.shader < shape.shader_names.size();
    images[image].insert(node + " (" + std::to_string(known ? state.shader : 0) + ":" +
                         (known ? shape.shader_names[state.shader] : "?") + ")");
  }
  for (const auto& [image, texts] : images) {
    out << printf_text("image %u nodes:", image);
    for (const std::string& text : texts) out << " " << printable_text(text);
    out << "\n";
  }
}

}  // namespace

bool name_in_list(std::string_view name, std::string_view list) {
  // Commas around both strings make the search match whole names: ",wheel11,door," does not
  // contain ",wheel1,". Spaces are not trimmed, so "a, b" does not match the name "b".
  const std::string wrapped_list = "," + core::to_lower_ascii(std::string(list)) + ",";
  const std::string wrapped_name = "," + core::to_lower_ascii(std::string(name)) + ",";
  return wrapped_list.find(wrapped_name) != std::string::npos;
}

// Makes text from a file fit for one line of output: control characters become escapes, so a line
// feed prints as \x0A, and valid UTF-8 passes unchanged.
std::string printable_text(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += printf_text("\\x%02X", c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // A well-formed sequence is kept; a broken one (an unpaired surrogate among them) becomes one
    // replacement character, its continuation bytes with it.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // The length test comes first, so a sequence cut off by the end of the text counts as broken.
    // A stray continuation byte has length 1 and also goes to the replacement.
    if (length > 1 && i + length <= text.size() && core::is_valid_utf8(text.substr(i, length))) {
      out += text.substr(i, length);
      i += length;
      continue;
    }
    // These three bytes are U+FFFD in UTF-8. For E2 82 41 the loop below also skips 82 and stops
    // at 41, so the result is one replacement character followed by "A".
    out += "\xEF\xBF\xBD";
    ++i;
    for (size_t k = 1; k < length && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
         ++k)
      ++i;
  }
  return out;
}

void shape_details(const Shape& shape, const std::vector<std::string>& args, std::ostream& out) {
  // Options are found anywhere in the arguments, but the reports appear in this fixed order. The
  // word after an option is its value, whatever it is, and without one this report is left out.
  if (const auto at = option(args, "--draw-vertices"); at != args.end() && at + 1 != args.end())
    draw_vertices(shape, *(at + 1), out);
  if (const auto at = option(args, "--anim-nodes"); at != args.end() && at + 1 != args.end())
    anim_nodes(shape, *(at + 1), out);
  // Unlike the two above, this report also runs without a value, with an empty filter.
  if (const auto at = option(args, "--node-bounds"); at != args.end())
    node_bounds(shape, at + 1 != args.end() ? core::to_lower_ascii(*(at + 1)) : std::string(), out);
  if (option(args, "--image-nodes") != args.end()) image_nodes(shape, out);
}

// The first argument must be the path; the whole list then goes to shape_details. A bad path or a
// shape that does not load returns 2, anything else 0.
int shape_summary(const core::Vfs& vfs, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
  const std::optional<core::VirtualPath> path =
      args.empty() ? std::nullopt : core::VirtualPath::parse(args.front());
  if (!path) {
    err << "--shape <virtual path of a .s>\n";
    return 2;
  }
  const formats::ShapeBytes bytes = formats::load_shape_file(vfs, *path);
  if (!bytes.ok) {
    err << "shape: " << bytes.error << "\n";
    return 2;
  }
  const Shape shape = formats::parse_binary_shape(bytes.body);
  for (size_t i = 0; i < shape.images.size(); ++i)
    out << printf_text("image %zu: %s\n", i, printable_text(shape.images[i]).c_str());
  shape_details(shape, args, out);
  out << printf_text("shape: %zu nodes, %zu draws\n", shape.matrices.size(), shape.draws.size());
  return 0;
}

}  // namespace tarvelo::tools
