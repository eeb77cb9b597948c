// Shape override files and their application to a model.
#include <tarvelo/formats/shapes/shape_override.h>
#include <tarvelo/formats/text/text_blocks.h>
#include <tarvelo/formats/text/text_numbers.h>

#include <algorithm>
#include <cstdio>

namespace tarvelo::formats {

namespace {

// Quoted text has no escapes in this syntax, so a double quote in a name is written as %22 (and a
// percent sign as %25 to keep the encoding reversible).
std::string escape_name(std::string_view name) {
  // For example, a"b% is written as a%22b%25.
  std::string out;
  for (char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '%')
      out += "%25";
    else
      out.push_back(c);
  }
  return out;
}

// Undoes escape_name in one pass from left to right, so decoded text is not decoded again: %2522
// gives %22 and not a quote.
std::string unescape_name(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Near the end substr returns fewer than three characters, which match neither code and are
    // copied as they are. Other sequences such as %41 also stay unchanged.
    const std::string_view rest = name.substr(i, 3);
    if (rest == "%22" || rest == "%25") {
      out.push_back(rest == "%22" ? '"' : '%');
      i += 2;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

}  // namespace

// Accepts both kinds of slash. A path that ends in a slash gives an empty name.
std::string lower_file_name(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return lower_copy(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Returns the first match, or null if there is none. The pointer refers into entries, so a later
// set_entry can invalidate it.
const ShapeOverride::Entry* ShapeOverride::find_entry(uint32_t prim_state) const {
  for (const Entry& e : entries)
    if (e.prim_state == prim_state) return &e;
  return nullptr;
}

// Adds or updates the entry of a primitive state, or removes it when enabled is false; removing
// one that does not exist changes nothing.
void ShapeOverride::set_entry(uint32_t prim_state, std::string_view image, int32_t light_material,
                              bool enabled) {
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& e) { return e.prim_state == prim_state; });
  if (!enabled) {
    if (it != entries.end()) entries.erase(it);
    return;
  }
  if (it == entries.end()) {
    entries.push_back({prim_state, {}, 0, false});
    // push_back may move the elements, so the iterator has to be taken again.
    it = entries.end() - 1;
  }
  it->image = lower_file_name(image);
  it->light_material = light_material;
  it->enabled = true;
  // Sorting comes last because it moves entries about, after which the iterator may refer to
  // another one.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.prim_state < b.prim_state; });
}

// State 3 with image a.ace and material -5 becomes PrimState ( 3 Image ( "a.ace" ) LightMaterial (
// -5 ) ). An entry that is not enabled is written without LightMaterial, and the parser drops such
// entries.
std::string write_shape_override(const ShapeOverride& override_list) {
  std::string out = "TarveloShapeOverride ( 1\n";
  char number[32];
  for (const ShapeOverride::Entry& e : override_list.entries) {
    std::snprintf(number, sizeof number, "%u", e.prim_state);
    out += "\tPrimState ( ";
    out += number;
    if (!e.image.empty()) out += " Image ( \"" + escape_name(e.image) + "\" )";
    if (e.enabled) {
      std::snprintf(number, sizeof number, "%d", e.light_material);
      out += " LightMaterial ( ";
      out += number;
      out += " )";
    }
    out += " )\n";
  }
  out += ")\n";
  return out;
}

// Returns an empty list when the text cannot be parsed or lacks the outer block. Entries keep the
// order of the file, duplicates included.
ShapeOverride parse_prim_state_override(std::string_view text) {
  ShapeOverride result;
  // A UTF-8 byte order mark is removed so that it does not become part of the first name.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  TextBlock root;
  if (!parse_text_blocks(text, root)) return result;
  const TextBlock* list = root.find_child("tarveloshapeoverride");
  if (!list) return result;
  for (const TextBlock& child : list->children) {
    if (child.name != "primstate" || child.values.empty()) continue;
    const double index = child.number(0, -1.0);
    // Written as a negation so that NaN is rejected too; text that is not a number falls back to
    // -1 and is skipped.
    if (!(index >= 0.0)) continue;
    ShapeOverride::Entry entry;
    entry.prim_state = saturate_to_u32(index);
    if (const TextBlock* image = child.find_child("image"); image && !image->values.empty())
      entry.image = lower_file_name(unescape_name(image->values.front()));
    const TextBlock* light = child.find_child("lightmaterial");
    // An entry needs a light material to count, so one with only an image is dropped.
    if (!light || light->values.empty()) continue;
    entry.light_material = saturate_to_i32(light->number(0, -5.0));
    entry.enabled = true;
    result.entries.push_back(std::move(entry));
  }
  return result;
}

// Follows the primitive state to its first texture, then to the image and its file name. A broken
// link at any step gives an empty string.
std::string ShapeModel::prim_state_texture_name(size_t prim_state) const {
  if (prim_state >= prim_states.size()) return {};
  const ShapePrimState& ps = prim_states[prim_state];
  if (ps.texture_count == 0 || ps.first_texture >= textures.size()) return {};
  const uint32_t image = textures[ps.first_texture].image;
  if (image >= images.size()) return {};
  std::string path = images[image];
  std::replace(path.begin(), path.end(), '\\', '/');
  return lower_file_name(path);
}

// Returns the light material that each primitive state had before the change, with -5 where its
// vertex state index is invalid. The values are collected first because the loop below changes the
// indices.
std::vector<int32_t> apply_shape_override(ShapeModel& model, const ShapeOverride& override_list) {
  std::vector<int32_t> before(model.prim_states.size(), -5);
  for (size_t i = 0; i < model.prim_states.size(); ++i) {
    const int32_t vs = model.prim_states[i].vtx_state;
    if (vs >= 0 && static_cast<size_t>(vs) < model.vtx_states.size())
      before[i] = model.vtx_states[static_cast<size_t>(vs)].light_material;
  }
  for (const ShapeOverride::Entry& e : override_list.entries) {
    if (!e.enabled || e.prim_state >= model.prim_states.size()) continue;
    // An entry that names an image applies only while the state still shows that texture; both
    // names are lower-case file names. An entry without an image applies to its state whatever the
    // texture.
    if (!e.image.empty() && model.prim_state_texture_name(e.prim_state) != e.image) continue;
    ShapePrimState& ps = model.prim_states[e.prim_state];
    if (ps.vtx_state < 0 || static_cast<size_t>(ps.vtx_state) >= model.vtx_states.size()) continue;
    // A copy, so that other states sharing the vertex state keep their light material.
    ShapeVtxState copy = model.vtx_states[static_cast<size_t>(ps.vtx_state)];
    copy.light_material = e.light_material;
    // Appending leaves existing indices valid: with 4 vertex states the copy gets index 4. The
    // reference ps stays valid too, as it points into prim_states, which does not grow.
    model.vtx_states.push_back(copy);
    ps.vtx_state = static_cast<int32_t>(model.vtx_states.size() - 1);
  }
  return before;
}

}  // namespace tarvelo::formats
