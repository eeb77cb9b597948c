// The controls drawn on a cab screen.
#include "tarvelo/formats/cabs/cab_controls.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::formats {
namespace {

using Control = InteriorDetails::Control;

// Returns the one-based position of the word, or 0 if it is not listed. Only the value is lowered,
// so the list itself must be in lower case.
template <std::size_t N>
std::uint32_t word_index(std::string_view value, const std::string_view (&words)[N]) {
  const std::string lower = lower_copy(value);
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == lower) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

std::string lower_value(const TextBlock& block, std::string_view name) {
  return lower_copy(esd_text(block.find_child(name), 0));
}

std::array<float, 2> pair_of(const TextBlock* block) {
  return {esd_number(block, 0, 0), esd_number(block, 1, 0)};
}

void read_value_range(const TextBlock& block, Control& c) {
  if (const TextBlock* range = block.find_child("valuesrange"))
    c.value_range = esd_vec4(range);
  else
    c.value_range = {0, 0, 0, 0};
  // Keeps the upper bound above the lower: 5 to 5 becomes 5 to 6, and a missing range becomes 0 to
  // 1. The negated test also catches NaN.
  if (!(c.value_range[0] < c.value_range[1])) c.value_range[1] = c.value_range[0] + 1;
}

// Needs c.uv to be filled already, since the glyph count and the sign of the glyph size come from
// it. Element 1 of each size pair is the one used in the sums here.
void read_label(const TextBlock& block, Control& c) {
  c.character_width = pair_of(block.find_child("characterwidth"));
  c.character_height = pair_of(block.find_child("characterheight"));
  c.character_spacing = pair_of(block.find_child("characterspacing"));
  c.line_spacing = pair_of(block.find_child("linespacing"));
  // Without a positive height the width becomes 0, and the check below then returns before the
  // glyph count, alphabet and maximum length are read.
  if (!(c.character_height[1] > 0)) c.character_width[1] = 0;
  if (const TextBlock* alignment = block.find_child("alignment"))
    c.alignment = {parse_esd_alignment(esd_text(alignment, 0)), parse_esd_alignment(esd_text(alignment, 1))};
  float w = c.character_width[1];
  if (!(w > 0)) return;
  // The glyphs lie in a strip of the texture; a strip written right to left or bottom to top
  // flips the sign of the glyph size.
  if (c.uv[0] > c.uv[2]) w = -w;
  if (c.uv[1] > c.uv[3]) c.character_height[1] = -c.character_height[1];
  // One step along the strip, glyph plus spacing. It can be 0 when the spacing cancels the width,
  // so it is tested before the division.
  const float m = w + c.character_spacing[1];
  if (m == 0) {
    c.glyphs_per_row = 0;
    w = 0;
  } else {
    // Whole glyphs across the strip: u from 0 to 1 with a step of 0.0625 gives 16. For a reversed
    // strip both the span and w are negative, so without spacing the result is the same.
    const double g = std::floor((static_cast<double>(c.uv[2]) - c.uv[0]) / m);
    // The range test must come before the casts, as converting a double that does not fit is
    // undefined. Counts above 32767 show as negative in the signed field: 40000 is stored as
    // -25536.
    if (g > 0 && g < 65536) {
      c.glyphs_per_row = static_cast<std::int16_t>(static_cast<std::uint16_t>(g));
    } else {
      c.glyphs_per_row = 0;
      w = 0;
    }
  }
  c.alphabet = utf8_to_code_points(esd_text(block.find_child("alphabet"), 0));
  if (const TextBlock* max_length = block.find_child("maxstringlength")) {
    const std::int32_t n = esd_int(max_length, 0, 0);
    // A length outside 1 to 8191 is ignored and the field keeps its default.
    if (n >= 1 && n <= 8191) c.max_string_length = static_cast<std::int16_t>(n);
  }
  // Stored last, once w has its final value: negative for a reversed strip, 0 when no usable glyph
  // count was found.
  c.character_width[1] = w;
}

// Each frame's flag bits record which parts were given, so a part written as zeros can be told
// from an absent one.
void read_frames(const TextBlock& block, Control& c) {
  const TextBlock* frames = block.find_child("animationframes");
  if (!frames) return;
  for (const TextBlock& child : frames->children) {
    if (child.name != "frame") continue;
    InteriorDetails::AnimationFrame f;
    if (const TextBlock* area = child.find_child("area")) {
      f.flags |= 1;
      f.area = esd_vec4(area);
    }
    if (const TextBlock* activation = child.find_child("activation")) {
      f.flags |= 2;
      f.activation = esd_vec4(activation);
    }
    if (const TextBlock* uv = child.find_child("uv")) {
      f.flags |= 4;
      f.uv = esd_vec4(uv);
    }
    if (const TextBlock* tex = child.find_child("texid")) {
      f.flags |= 8;
      f.tex_id = esd_int(tex, 0, 0);
    }
    c.frames.push_back(f);
  }
  const TextBlock* scale = block.find_child("animtimescale");
  // Scales belong to the gaps between frames, so all frames must be read first: four frames give
  // three scales. With two frames or fewer none are stored.
  if (c.frames.size() <= 2 || !scale) return;
  for (std::size_t i = 0; i + 1 < c.frames.size(); ++i) {
    const float v = esd_number(scale, i, 0);
    c.time_scales.push_back(v < 0 ? 0.0f : v);
  }
}

}  // namespace

// Reads the fields common to all controls, then those of its type, then the frames. An unknown
// type gives 0 and still keeps the common fields and frames.
Control parse_interior_control(const TextBlock& block) {
  static constexpr std::string_view types[] = {"arrow", "link", "label", "bar", "grid", "sector"};
  static constexpr std::string_view shaders[] = {"tex",   "texdiff", "blendatex",  "blendatexdiff",
                                                 "gloss", "addatex", "addatexdiff"};
  static constexpr std::string_view bar_styles[] = {"h_left", "v_up", "v_down", "h_right"};
  static constexpr std::string_view fills[] = {"startpos", "endpos"};

  Control c;
  c.type = static_cast<std::uint8_t>(word_index(esd_text(block.find_child("type"), 0), types));
  if (const TextBlock* parent = block.find_child("parentsub")) c.parent_sub = esd_int(parent, 0, 0);
  c.hint = esd_text(block.find_child("hint"), 0);
  // In a control these three bits say which rectangles were given.
  if (const TextBlock* area = block.find_child("area")) {
    c.area = esd_vec4(area);
    c.flags |= 0x20;
  }
  if (const TextBlock* uv = block.find_child("uv")) {
    c.uv = esd_vec4(uv);
    c.flags |= 0x80;
  }
  if (const TextBlock* activation = block.find_child("activation")) {
    c.activation = esd_vec4(activation);
    c.flags |= 0x40;
  }
  if (const TextBlock* textures = block.find_child("textures"); textures && !textures->values.empty()) {
    const std::int32_t n = esd_int(textures, 0, 0);
    for (std::size_t i = 1; i < textures->values.size(); ++i) {
      // Value 0 is the declared count and the names follow it. A count of 2 with three names keeps
      // two, 0 keeps none, and a negative count takes them all.
      if (n >= 0 && i > static_cast<std::size_t>(n)) break;
      c.textures.push_back(textures->values[i]);
    }
  }
  c.shader = word_index(esd_text(block.find_child("namedshader"), 0), shaders);
  c.initial_state = esd_int(block.find_child("initialstate"), 0, 0);
  if (const TextBlock* flags = block.find_child("flags")) {
    const std::string text = lower_copy(esd_joined_text(flags));
    // The rectangle bits are masked out of the flag words, so here they depend only on the blocks
    // read above.
    c.flags |= parse_esd_flag_words(text) & ~std::uint32_t{0x20 | 0x40 | 0x80};
    // These two are substring searches over the joined text, so the word also matches inside a
    // longer one.
    if (text.find("controllery") != std::string::npos) c.flags |= 0x2;
    if (text.find("precise") != std::string::npos) c.flags |= 0x200;
  }
  c.anim_flags = esd_int(block.find_child("animflags"), 0, 0);
  c.anim_time = esd_number(block.find_child("animtime"), 0, 0);
  if (const TextBlock* fade = block.find_child("subfade"))
    c.subfade = {std::max(0.0f, esd_number(fade, 0, 0)), std::max(0.0f, esd_number(fade, 1, 0))};
  if (const TextBlock* colour = block.find_child("subcolour")) {
    c.subcolour = esd_hex(colour, 0);
    // Marks the colour as given, whatever its value.
    c.flags |= 0x100;
  }
  // The case numbers are one-based positions in the types list, so reordering that list changes
  // which branch runs.
  switch (c.type) {
    case 1:
      c.center = pair_of(block.find_child("center"));
      read_value_range(block, c);
      break;
    case 2:
      if (const TextBlock* link = block.find_child("linkto")) c.link_to = esd_int(link, 0, 0);
      break;
    case 3:
      read_label(block, c);
      break;
    case 4:
      c.bar_style = word_index(lower_value(block, "barstyle"), bar_styles);
      read_value_range(block, c);
      break;
    case 5: {
      const TextBlock* rows = block.find_child("gridnumrows");
      const TextBlock* cols = block.find_child("gridnumcols");
      c.grid_rows = {esd_int(rows, 0, 0), esd_int(rows, 1, 0)};
      c.grid_columns = {esd_int(cols, 0, 0), esd_int(cols, 1, 0)};
      break;
    }
    case 6:
      c.sector_rect = lower_value(block, "sectorshape") == "rect" ? 1 : 0;
      c.sector_fill = word_index(lower_value(block, "sectorfilltype"), fills);
      c.sector_granularity = esd_number(block.find_child("sectorgranularity"), 0, 0);
      read_value_range(block, c);
      break;
    default:
      break;
  }
  read_frames(block, c);
  return c;
}

// Gives 1 for "center" up to 5 for "top", and 0 for any other word, including an empty one.
std::int16_t parse_esd_alignment(std::string_view word) {
  static constexpr std::string_view words[] = {"center", "right", "justified", "bottom", "top"};
  return static_cast<std::int16_t>(word_index(word, words));
}

// Decodes leniently and never fails: continuation bytes are masked but not checked, and a byte
// that starts no complete sequence becomes a code point of its own. The bytes C3 A9 give 0xE9, and
// so does a lone E9 at the end.
std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  auto byte = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at]));
  };
  while (i < text.size()) {
    const std::uint32_t b = byte(i);
    // Bytes after the lead byte; each branch tests it so that no read passes the end of the text.
    const std::size_t left = text.size() - i - 1;
    if (b >= 0xF0 && left >= 3) {
      out.push_back(((b & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                    (byte(i + 3) & 0x3F));
      i += 4;
    } else if (b >= 0xE0 && left >= 2) {
      out.push_back(((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
      i += 3;
    } else if (b >= 0xC0 && left >= 1) {
      out.push_back(((b & 0x1F) << 6) | (byte(i + 1) & 0x3F));
      i += 2;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

}  // namespace tarvelo::formats
