#pragma once
// Turning one screen element into triangles: the screen's plane, and the shapes of the element
// types (images, arrows, labels, bars, grids and sectors).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/viewer/scenes/scene/cab_screen.h"

namespace tarvelo::viewer::cab_screens {

using Rect = std::array<float, 4>;  // x0, y0, x1, y1 (or ua, va, ub, vb)

// The colour bytes R, G, B, A of an ABGR word: the word as stored little-endian.
constexpr std::array<std::uint8_t, 4> abgr_bytes(std::uint32_t abgr) {
  return {std::uint8_t(abgr), std::uint8_t(abgr >> 8), std::uint8_t(abgr >> 16), std::uint8_t(abgr >> 24)};
}

// A screen point (x, y) lies at origin + x·across + y·down.
struct ScreenPlane {
  glm::vec3 origin{0.0f};
  glm::vec3 across{0.0f};
  glm::vec3 down{0.0f};
  float across_length = 1;  // |across|, 1 when not positive
  float down_length = 1;
  std::array<std::uint8_t, 4> colour{255, 255, 255, 255};

  glm::vec3 at(float x, float y) const { return origin + x * across + y * down; }
  void vertex(ScreenVertices& out, float x, float y, float u, float v) const {
    out.push_back(renderer::ScreenVertex{at(x, y), {u, v}, colour, {x, y}});
  }
  // The six vertices of `quad` written in place over `v`, which the caller has sized. The colour
  // bytes may alias anything, so every input is read into locals before the first store.
  void quad_at(renderer::ScreenVertex* v, const Rect& area, const Rect& uv) const {
    const Rect a = area, t = uv;
    const std::array<std::uint8_t, 4> c = colour;
    const glm::vec3 p00 = at(a[0], a[1]), p01 = at(a[0], a[3]), p11 = at(a[2], a[3]), p10 = at(a[2], a[1]);
    const auto put = [&](renderer::ScreenVertex& d, const glm::vec3& p, float u, float w, float x, float y) {
      d.position = p;
      d.uv = {u, w};
      d.colour = c;
      d.local = {x, y};
    };
    put(v[0], p00, t[0], t[1], a[0], a[1]);
    put(v[1], p01, t[0], t[3], a[0], a[3]);
    put(v[2], p11, t[2], t[3], a[2], a[3]);
    put(v[3], p00, t[0], t[1], a[0], a[1]);
    put(v[4], p11, t[2], t[3], a[2], a[3]);
    put(v[5], p10, t[2], t[1], a[2], a[1]);
  }
  // Two triangles (x0,y0)(x0,y1)(x1,y1) and (x0,y0)(x1,y1)(x1,y0) with the matching uv corners,
  // each corner placed once.
  void quad(ScreenVertices& out, const Rect& a, const Rect& t) const {
    const renderer::ScreenVertex c00{at(a[0], a[1]), {t[0], t[1]}, colour, {a[0], a[1]}};
    const renderer::ScreenVertex c01{at(a[0], a[3]), {t[0], t[3]}, colour, {a[0], a[3]}};
    const renderer::ScreenVertex c11{at(a[2], a[3]), {t[2], t[3]}, colour, {a[2], a[3]}};
    const renderer::ScreenVertex c10{at(a[2], a[1]), {t[2], t[1]}, colour, {a[2], a[1]}};
    out.insert(out.end(), {c00, c01, c11, c00, c11, c10});
  }
};

// What a label's text gave: its characters and those the alphabet holds.
struct LabelCount {
  std::uint64_t characters = 0;
  std::uint64_t glyphs = 0;
};

// `parent` is the parent's rectangle when the element has one.
void emit_arrow(const ScreenPlane& plane, const formats::InteriorDetails::Control& element, float value,
                const Rect& area, const Rect& uv, ScreenVertices& out);
void emit_bar(const ScreenPlane& plane, const formats::InteriorDetails::Control& element, float value,
              const Rect& area, const Rect& uv, ScreenVertices& out);
void emit_grid(const ScreenPlane& plane, const formats::InteriorDetails::Control& element, std::int32_t bits,
               const Rect& area, const Rect& uv, ScreenVertices& out);
void emit_sector(const ScreenPlane& plane, const formats::InteriorDetails::Control& element, float value,
                 const Rect& area, const Rect& uv, ScreenVertices& out);
// Per ASCII code its place in the element's alphabet, -1 for none: the glyphs of most texts found
// without searching the alphabet.
std::vector<std::int32_t> ascii_glyphs(const std::u32string& alphabet);

// Reads at most maxstringlength units of `text` (never past `length`), up to a NUL. `ascii` is
// the element's table of ascii_glyphs, or empty.
LabelCount emit_label(const ScreenPlane& plane, const formats::InteriorDetails::Control& element,
                      std::span<const std::int32_t> ascii, const char16_t* text, std::size_t length,
                      const Rect& area, const Rect& uv, const Rect* parent, ScreenVertices& out);

}  // namespace tarvelo::viewer::cab_screens
