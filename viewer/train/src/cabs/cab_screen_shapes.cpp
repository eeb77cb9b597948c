// The triangles of the screen element types. Every rectangle is in screen fractions; the plane
// carries them into the cab's frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cab_screen_emit.h"

namespace tarvelo::viewer::cab_screens {

namespace {

constexpr float kPi = 3.14159265f;
// Codes of a label's characters beside their places in the alphabet.
constexpr std::int32_t kNoGlyph = -1, kLineFeed = -2, kReturn = -3;

// Per character of a label's text its place in the alphabet or a code above, read in one pass:
// at most `limit` units, up to a NUL; a pair of surrogates is one character, a lone one has no
// glyph. `ascii` is the alphabet's table of ascii_glyphs.
void glyph_codes(const char16_t* text, std::size_t length, std::size_t limit, const std::u32string& alphabet,
                 std::span<const std::int32_t> ascii, std::vector<std::int32_t>& out) {
  out.clear();
  // The limit counts UTF-16 units, not characters, so a pair cut in two by it loses its second
  // half and becomes one kNoGlyph.
  const std::size_t end = std::min(length, limit);
  for (std::size_t i = 0; i < end; ++i) {
    char32_t c = text[i];
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xE000) {
      if (c >= 0xDC00 || i + 1 >= end || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) {
        out.push_back(kNoGlyph);
        continue;
      }
      // The second half is consumed here by ++i. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
    }
    // Tested before the alphabet, so a line feed or a return breaks the line even if the alphabet
    // lists it.
    if (c == 10) {
      out.push_back(kLineFeed);
    } else if (c == 13) {
      out.push_back(kReturn);
    } else if (c < ascii.size()) {
      out.push_back(ascii[c]);
    } else {
      // Beyond the table the alphabet is searched from its start, so the first of repeated
      // characters wins, as in ascii_glyphs.
      const std::size_t g = alphabet.find(c);
      out.push_back(g == std::u32string::npos ? kNoGlyph : std::int32_t(std::min<std::size_t>(g, INT32_MAX)));
    }
  }
}

}  // namespace

void emit_arrow(const ScreenPlane& plane, const formats::InteriorDetails::Control& e, float value,
                const Rect& a, const Rect& t, ScreenVertices& out) {
  const auto& r = e.value_range;
  // The range may run downwards, and std::clamp needs its lower bound first.
  value = std::clamp(value, std::min(r[0], r[1]), std::max(r[0], r[1]));
  // The arrow stands unturned at r[2] and is turned by r[3] degrees at r[0]. With r = {0, 10, 10,
  // 270} a value of 4 gives (10 - 4) * 270 / 10 = 162 degrees. Equal ends would divide by zero, so
  // they give no turn.
  const float degrees = r[2] == r[0] ? 0.0f : (r[2] - value) * r[3] / (r[2] - r[0]);
  const float c = std::cos(-degrees * kPi / 180.0f), s = std::sin(-degrees * kPi / 180.0f);
  const float l1 = plane.across_length, l2 = plane.down_length;
  const float cx = e.center[0], cy = e.center[1];
  const auto turned = [&](float x, float y, float u, float v) {
    // Fractions across and down stand for different lengths on a screen that is not square. The
    // offset is scaled to lengths before the turn and back after it, or the arrow would shear as
    // it turns. Both plane lengths must therefore be non-zero, which compose sees to.
    const float dx = (x - cx) * l1, dy = (y - cy) * l2;
    plane.vertex(out, cx + (c * dx - s * dy) / l1, cy + (s * dx + c * dy) / l2, u, v);
  };
  const float corners[4][4] = {
      {a[0], a[1], t[0], t[1]}, {a[0], a[3], t[0], t[3]}, {a[2], a[3], t[2], t[3]}, {a[2], a[1], t[2], t[1]}};
  // Two triangles share the diagonal from the top left to the bottom right corner.
  for (int i : {0, 1, 2, 0, 2, 3}) turned(corners[i][0], corners[i][1], corners[i][2], corners[i][3]);
}

void emit_bar(const ScreenPlane& plane, const formats::InteriorDetails::Control& e, float value,
              const Rect& area, const Rect& uv, ScreenVertices& out) {
  const auto& r = e.value_range;
  // The filled share of the bar, which works for a falling range too: from 100 to 0 a value of 25
  // gives -75 / -100 = 0.75. A range of no width counts as an empty bar.
  const float p = r[1] == r[0] ? 0.0f : std::clamp((value - r[0]) / (r[1] - r[0]), 0.0f, 1.0f);
  Rect a = area, t = uv;
  switch (e.bar_style) {
    // The right edge stays and the bar grows leftwards: from 0.2 to 0.8 with a share of 0.25 the
    // left edge comes to 0.65. The other styles hold the bottom, the top and the left edge in
    // turn.
    case 1:
      a[0] = a[2] - (a[2] - a[0]) * p;
      t[0] = t[2] - (t[2] - t[0]) * p;
      break;
    case 2:
      a[1] = a[3] - (a[3] - a[1]) * p;
      t[1] = t[3] - (t[3] - t[1]) * p;
      break;
    case 3:
      a[3] = a[1] + (a[3] - a[1]) * p;
      t[3] = t[1] + (t[3] - t[1]) * p;
      break;
    case 4:
      a[2] = a[0] + (a[2] - a[0]) * p;
      t[2] = t[0] + (t[2] - t[0]) * p;
      break;
    // Another style draws the whole rectangle whatever the value.
    default:
      break;
  }
  // With this flag the whole texture is squeezed into the shortened rectangle; without it the
  // texture is cut by the same share, so its picture keeps its scale.
  plane.quad(out, a, (e.flags & 0x80000u) ? uv : t);
}

void emit_grid(const ScreenPlane& plane, const formats::InteriorDetails::Control& e, std::int32_t bits,
               const Rect& a, const Rect& t, ScreenVertices& out) {
  const std::int32_t r1 = e.grid_rows[0], r2 = e.grid_rows[1], c1 = e.grid_columns[0], c2 = e.grid_columns[1];
  // The counts are divisors below, so a zero must not get past here.
  if (r1 < 1 || r2 < 1 || c1 < 1 || c2 < 1) return;
  const float w = (a[2] - a[0]) / float(c2), h = (a[3] - a[1]) / float(r2);
  const float tw = (t[2] - t[0]) / float(c1), th = (t[3] - t[1]) / float(r1);
  for (std::int64_t k = 0; k < r1; ++k)
    for (std::int64_t l = 0; l < c1; ++l) {
      // The cell's bit, counted row by row from the lowest: with four columns, row 1 and column 2
      // give bit 6.
      const std::int64_t j = k * c1 + l;
      // The state has 32 bits and a longer shift is undefined. As j only grows, no later cell has
      // a bit either.
      if (j >= 32) return;
      if (!((std::uint32_t(bits) >> j) & 1u)) continue;
      const float x = a[0] + float(l) * w, y = a[1] + float(k) * h;
      const float u = t[0] + float(j % c2) * tw, v = t[1] + float(j / c2) * th;
      plane.quad(out, {x, y, x + w, y + h}, {u, v, u + tw, v + th});
    }
}

void emit_sector(const ScreenPlane& plane, const formats::InteriorDetails::Control& e, float w, const Rect& a,
                 const Rect& t, ScreenVertices& out) {
  const auto& r = e.value_range;
  if (!(r[0] < w || e.sector_fill != 1) || r[1] == r[0]) return;
  // The degrees covered by the value: with r = {0, 100, 0, 270} a value of 50 gives 135.
  float q = (w - r[0]) * (r[3] - r[2]) / (r[1] - r[0]);
  const float s = e.sector_granularity;
  float start = 0, end = 0;
  if (e.sector_fill == 1) {
    // This fill grows from the first angle and rounds up to whole steps: 135 with steps of 10
    // becomes 140, so the sector runs from 0 to 140.
    if (s > 0) q = std::ceil(q / s) * s;
    end = std::min(r[3], r[2] + q);
    start = r[2];
  } else if (e.sector_fill == 2) {
    // This fill grows back from the last angle and rounds down: 135 becomes 130, so the sector
    // runs from 140 to 270.
    if (s > 0) q = std::floor(q / s) * s;
    start = std::max(r[2], r[3] - q);
    end = r[3];
  } else {
    return;
  }
  // Written as a negation so that an angle that is not a number ends here too, before the loop.
  if (!(end >= start)) return;
  const float step = s > 0 ? s : 5.0f;
  // Turns an angle into a place in the unit square, with 0 degrees at the top middle and 90 at the
  // right middle. The rectangular form goes round the square's edges, the other round the circle
  // inside it.
  const auto point = [&](float angle) -> std::array<float, 2> {
    if (e.sector_rect) {
      // Brought into -180 to 180, so that one of the four sides below takes it: 270 becomes -90,
      // the middle of the left side.
      float d = std::fmod(angle, 360.0f);
      if (d > 180.0f) d -= 360.0f;
      if (d <= -180.0f) d += 360.0f;
      if (d >= -135.0f && d <= -45.0f) return {0.0f, (-d - 45.0f) / 90.0f};
      if (d >= -45.0f && d <= 45.0f) return {(d + 45.0f) / 90.0f, 0.0f};
      if (d >= 45.0f && d <= 135.0f) return {1.0f, (d - 45.0f) / 90.0f};
      return {d >= 135.0f ? (225.0f - d) / 90.0f : (-d - 135.0f) / 90.0f, 1.0f};
    }
    return {0.5f + 0.5f * std::sin(angle * kPi / 180.0f), 0.5f - 0.5f * std::cos(angle * kPi / 180.0f)};
  };
  const auto place = [&](const std::array<float, 2>& p) {
    // The same shares place the point in the area and in the texture, so the sector uncovers the
    // picture without stretching it.
    plane.vertex(out, a[0] + (a[2] - a[0]) * p[0], a[1] + (a[3] - a[1]) * p[1], t[0] + (t[2] - t[0]) * p[0],
                 t[1] + (t[3] - t[1]) * p[1]);
  };
  std::array<float, 2> previous{};
  int points = 0;
  // Walks from the end back to the start, and the last point is held at the start: from 12 to 0 in
  // steps of 5 the angles are 12, 7, 2 and 0.
  for (float current = end;; current -= step) {
    const float angle = std::max(start, current);
    const std::array<float, 2> p = point(angle);
    if (points > 0) {
      plane.vertex(out, (a[0] + a[2]) / 2, (a[1] + a[3]) / 2, (t[0] + t[2]) / 2, (t[1] + t[3]) / 2);
      place(previous);
      place(p);
    }
    previous = p;
    // The cap on points ends the walk when the step is tiny, even one too small to change the
    // angle in float.
    if (++points > 4096 || angle <= start) break;
  }
}

std::vector<std::int32_t> ascii_glyphs(const std::u32string& alphabet) {
  std::vector<std::int32_t> table(128, -1);
  // Filled from the back, so the first place of a repeated character is written last and stays: in
  // "ABA" the letter A gets 0.
  for (std::size_t i = alphabet.size(); i-- > 0;)
    if (alphabet[i] < table.size()) table[alphabet[i]] = std::int32_t(std::min<std::size_t>(i, INT32_MAX));
  return table;
}

LabelCount emit_label(const ScreenPlane& plane, const formats::InteriorDetails::Control& e,
                      std::span<const std::int32_t> ascii, const char16_t* text, std::size_t length,
                      const Rect& a, const Rect& t, const Rect* parent, ScreenVertices& out) {
  // Kept between calls for its buffer; glyph_codes clears it first.
  thread_local std::vector<std::int32_t> codes;
  glyph_codes(text, length, std::size_t(std::max<std::int16_t>(e.max_string_length, 0)), e.alphabet, ascii,
              codes);
  LabelCount count{codes.size(), 0};
  std::int64_t lines = 1;
  for (const std::int32_t code : codes) {
    count.glyphs += code >= 0;
    // Only line feeds are counted, so a return with its line feed makes one new line, as in the
    // drawing loop.
    lines += code == kLineFeed;
  }
  const float glyph_width = e.character_width[1];
  const std::uint16_t columns = std::uint16_t(e.glyphs_per_row);
  if (glyph_width == 0 || columns == 0) return count;
  // Character sizes are fractions of the parent's rectangle; n and o carry them into fractions of
  // the screen.
  const float n = parent ? (*parent)[2] - (*parent)[0] : 1.0f,
              o = parent ? (*parent)[3] - (*parent)[1] : 1.0f;
  const float q = e.line_spacing[0] + e.character_height[0];
  const float h = o * e.character_height[0];
  const float w = e.character_width[0] + e.character_spacing[0];
  float top = a[1];
  if (e.alignment[1] == 4) {
    // The last line's pitch ends at the bottom edge: three lines of 0.1 above an edge at 0.9 start
    // at 0.6.
    top = a[3] - q * o - float(lines - 1) * q * o;
  } else if (e.alignment[1] == 1) {
    const float middle = (a[1] + a[3]) / 2;
    // An odd count centres its middle line's glyphs on the middle; an even count puts half of its
    // lines above it.
    top = lines % 2 ? middle - (float((lines - 1) / 2) * q * o + h / 2) : middle - float(lines / 2) * q * o;
  }
  const auto line_start = [&](std::size_t from) {
    // Each line's characters are counted only where the alignment needs them.
    if (e.alignment[0] != 1 && e.alignment[0] != 2) return a[0];
    // Characters without a glyph count too, since they take up an advance below.
    std::int64_t k = 0;
    for (std::size_t i = from; i < codes.size() && codes[i] != kLineFeed && codes[i] != kReturn; ++i) ++k;
    if (e.alignment[0] == 1) {
      const float middle = (a[0] + a[2]) / 2;
      return k % 2 ? middle - (float((k - 1) / 2) * w * n + n * e.character_width[0] / 2)
                   : middle - float(k / 2) * w * n;
    }
    // An empty line starts at the right edge itself, and three characters start three advances
    // before it.
    if (e.alignment[0] == 2) return a[2] - w * n - float(k - 1) * w * n;
    return a[0];
  };
  const float tw = e.character_width[1], th = e.character_height[1];
  float x = line_start(0);
  // The list grows without writing its new vertices, and each glyph's are written once in place.
  // What the glyphs read is copied first: their colour bytes' stores may alias the element.
  const std::size_t first = out.size();
  // This count and the loop's test for a glyph must agree, or the writes would run past the list
  // or leave blank vertices.
  out.resize(first + 6 * count.glyphs);
  renderer::ScreenVertex* vertex = out.data() + first;
  const cab_screens::ScreenPlane at = plane;
  const float glyph_across = n * e.character_width[0], advance = w * n, line = q * o;
  const float column_step = tw + e.character_spacing[1], row_step = th + e.line_spacing[1];
  const float u0 = t[0], v0 = t[1];
  const std::size_t end = codes.size();
  for (std::size_t i = 0; i < end; ++i) {
    const std::int32_t g = codes[i];
    if (g == kLineFeed || g == kReturn) {
      // The character after a return is skipped unread, as the line feed of the pair.
      if (g == kReturn) ++i;
      top += line;
      x = line_start(i + 1);
      continue;
    }
    if (g >= 0) {
      // Most alphabets fit one row; a division a glyph was a good part of a label's time.
      const auto row = std::uint32_t(g) < columns ? 0u : std::uint32_t(g) / columns,
                 column = std::uint32_t(g) - row * columns;
      // With 16 glyphs to a row, glyph 19 is in row 1, column 3.
      const float u = u0 + float(column) * column_step;
      const float v = v0 + float(row) * row_step;
      at.quad_at(vertex, {x, top, x + glyph_across, top + h}, {u, v, u + tw, v + th});
      vertex += 6;
    }
    // A character without a glyph leaves a gap one advance wide.
    x += advance;
  }
  return count;
}

}  // namespace tarvelo::viewer::cab_screens
