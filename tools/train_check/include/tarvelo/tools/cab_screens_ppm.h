#pragma once
// The player's cab screens as the DLL left them, drawn by a small software rasteriser and
// written as binary PPM pictures, one per screen.

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/trainplugin/legacy_consist.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelo::renderer {
struct ScreenVertex;
}  // namespace tarvelo::renderer

namespace tarvelo::tools {

struct CabScreenImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> values;  // red, green, blue per pixel, row by row
};

// A screen's rectangle in the cab shape's frame: p0 to p1 across the top, p1 to p2 down.
struct ScreenRectangle {
  std::array<float, 3> p0{}, p1{}, p2{};
};

struct ScreenTexel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* rgba = nullptr;  // width x height x 4
};

inline constexpr std::uint32_t kLargestScreenSide = 8192;

// The empty picture of a rectangle (1024 pixels a metre, at least 64 a side, every value 0.08);
// none when a side is not above 0; `too_large` when a corner is not finite or a side would
// exceed kLargestScreenSide pixels.
std::optional<CabScreenImage> blank_screen_image(const ScreenRectangle& screen, bool& too_large);

// Draws the triangles (every three vertices) that lie within 2 mm of the screen's plane with
// the texture's nearest texels, blended by its alpha when `blended`.
void draw_screen_triangles(CabScreenImage& image, const ScreenRectangle& screen,
                           std::span<const renderer::ScreenVertex> vertices, const ScreenTexel& texture,
                           bool blended);

// "P6", the size, 255 and the bytes; false when the file cannot be written.
bool write_ppm(const CabScreenImage& image, const std::string& path);

// Every screen of the cab, for the unit's output, into FOLDER/screen_N.ppm.
void write_cab_screens(const core::Vfs& vfs, const trainplugin::LegacyConsist::UnitInfo& unit,
                       const formats::InteriorDetails* interior, const dllhost::UnitOutput& output,
                       const std::string& folder, std::ostream& out);

}  // namespace tarvelo::tools
