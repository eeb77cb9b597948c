// The cab screens' rasteriser: the train view's screen batches projected onto each screen's
// rectangle and filled with nearest texels, then written as PPM.
#include "tarvelo/tools/cab_screens_ppm.h"

#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/shape_inspection.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr float kBackground = 0.08f;
// Largest distance of a vertex from the screen's plane, 2 mm either way. One vertex beyond it
// drops the whole triangle in draw_screen_triangles.
constexpr double kPlaneTolerance = 0.002;  // m

struct Vec {
  double x, y, z;
};
Vec vec(const std::array<float, 3>& p) { return {p[0], p[1], p[2]}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

bool finite(const std::array<float, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Pixels for a length at 1024 per metre, never under 64: 0.25 m gives 256, while 0.05 m would give
// 51 and is raised to 64. The cast is only defined for values that fit, so the caller must bound
// the length first.
std::uint32_t side(double metres) { return std::max<std::uint32_t>(64, std::uint32_t(metres * 1024.0)); }

}  // namespace

// An empty result has two meanings, told apart by too_large. It is true for corners that are not
// finite or a side over the limit, and false for a rectangle with a side of no length, which
// simply has nothing to draw.
std::optional<CabScreenImage> blank_screen_image(const ScreenRectangle& screen, bool& too_large) {
  too_large = false;
  if (!finite(screen.p0) || !finite(screen.p1) || !finite(screen.p2)) {
    too_large = true;
    return std::nullopt;
  }
  const double w = length(sub(vec(screen.p1), vec(screen.p0)));
  // The height runs from p1 to p2, not from p0: the three corners go round the rectangle and the
  // fourth is implied.
  const double h = length(sub(vec(screen.p2), vec(screen.p1)));
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  // Tested on the doubles, before side() casts them and before the pixel buffer is sized from
  // them.
  if (w * 1024.0 > kLargestScreenSide || h * 1024.0 > kLargestScreenSide) {
    too_large = true;
    return std::nullopt;
  }
  CabScreenImage image;
  image.width = side(w);
  image.height = side(h);
  // Three floats per pixel, row after row. The first factor is widened so that the product is not
  // formed in 32 bits.
  image.values.assign(size_t(image.width) * image.height * 3, kBackground);
  return image;
}

// Paints over what is already in the image, with no depth test, so batches drawn later cover
// earlier ones and the caller's order decides the picture. Each triangle is projected onto the
// rectangle's two edges, then filled by testing the pixel centres in its bounding box.
void draw_screen_triangles(CabScreenImage& image, const ScreenRectangle& screen,
                           std::span<const renderer::ScreenVertex> vertices, const ScreenTexel& texture,
                           bool blended) {
  if (!texture.rgba || texture.width == 0 || texture.height == 0) return;
  const Vec p0 = vec(screen.p0);
  // The second edge starts at p1 while vertices are measured from p0. With perpendicular sides the
  // offset p1 - p0 adds nothing to a dot product with e2, so rows still count from the p0 edge.
  const Vec e1 = sub(vec(screen.p1), p0), e2 = sub(vec(screen.p2), vec(screen.p1));
  const double w2 = dot(e1, e1), h2 = dot(e2, e2);
  if (!(w2 > 0) || !(h2 > 0)) return;
  Vec n = cross(e2, e1);
  const double nl = length(n);
  if (!(nl > 0)) return;
  // Made unit length so that the dot product with it is a distance in metres, comparable with
  // kPlaneTolerance.
  n = {n.x / nl, n.y / nl, n.z / nl};
  // Dividing by the squared edge length turns a dot product into a fraction of the edge, and the
  // image size turns that into pixels. For a side of 0.25 m and 256 pixels sx is 4096; a point
  // 0.125 m along has a dot product of 0.03125 and lands at 128.
  const double sx = double(image.width) / w2, sy = double(image.height) / h2;
  const int max_col = int(image.width) - 1, max_row = int(image.height) - 1;
  const float tw = float(texture.width), th = float(texture.height);
  const int tx_max = int(texture.width) - 1, ty_max = int(texture.height) - 1;

  for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
    double X[3], Y[3];
    float U[3], V[3];
    bool usable = true;
    for (int k = 0; k < 3 && usable; ++k) {
      const renderer::ScreenVertex& v = vertices[t + size_t(k)];
      const Vec d = {v.position.x - p0.x, v.position.y - p0.y, v.position.z - p0.z};
      // A point that is not finite would make every comparison below false.
      if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || !std::isfinite(v.uv.x) ||
          !std::isfinite(v.uv.y) || !(std::fabs(dot(d, n)) <= kPlaneTolerance)) {
        usable = false;
        break;
      }
      X[k] = dot(d, e1) * sx;
      Y[k] = dot(d, e2) * sy;
      U[k] = v.uv.x;
      V[k] = v.uv.y;
    }
    if (!usable) continue;
    // Twice the signed area in pixels. The sign is kept in inv, so the weights below come out
    // positive inside the triangle for either winding; only slivers of almost no area are skipped.
    const double area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (std::fabs(area) < 1e-6) continue;
    const double inv = 1.0 / area;
    // Clamped before the cast: a point far off the picture must not overflow the box.
    const auto low = [](double v, int top) { return int(std::clamp(std::floor(v), 0.0, double(top) + 1)); };
    // The two clamps reach one step past opposite ends, so a triangle wholly outside gives an
    // empty loop. In a picture 64 wide, columns 100 to 120 become 64 to 63, and columns -20 to -5
    // become 0 to -1.
    const auto high = [](double v, int top) { return int(std::clamp(std::ceil(v), -1.0, double(top))); };
    const int c0 = low(std::min({X[0], X[1], X[2]}), max_col),
              c1 = high(std::max({X[0], X[1], X[2]}), max_col);
    const int r0 = low(std::min({Y[0], Y[1], Y[2]}), max_row),
              r1 = high(std::max({Y[0], Y[1], Y[2]}), max_row);
    for (int j = r0; j <= r1; ++j) {
      const double cy = j + 0.5;
      float* row = image.values.data() + size_t(j) * image.width * 3;
      for (int i = c0; i <= c1; ++i) {
        const double cx = i + 0.5;
        // The weights of the three vertices at the pixel's centre, which sum to 1. The centre is
        // inside when none is negative; a weight of zero, on an edge, still counts as inside.
        const double b0 = ((X[1] - cx) * (Y[2] - cy) - (X[2] - cx) * (Y[1] - cy)) * inv;
        const double b1 = ((Y[0] - cy) * (X[2] - cx) - (X[0] - cx) * (Y[2] - cy)) * inv;
        const double b2 = 1.0 - b0 - b1;
        if (b0 < 0 || b1 < 0 || b2 < 0) continue;
        const float u = float(b0 * U[0] + b1 * U[1] + b2 * U[2]);
        const float v = float(b0 * V[0] + b1 * V[1] + b2 * V[2]);
        // Limited as a float before the cast, which is undefined for values an int can't hold,
        // then to the last texel. Coordinates outside 0 to 1 therefore repeat the border texel
        // instead of wrapping: with a width of 256, u = 1.0 gives 256 and then 255.
        const int tx = std::clamp(int(std::clamp(u * tw, -1.0f, tw)), 0, tx_max);
        const int ty = std::clamp(int(std::clamp(v * th, -1.0f, th)), 0, ty_max);
        const std::uint8_t* texel = texture.rgba + (size_t(ty) * texture.width + size_t(tx)) * 4;
        // An unblended batch ignores the texture's alpha and replaces the pixel. With alpha 51 the
        // share is 0.2, so a full channel over the 0.08 background becomes 0.8 * 0.08 + 0.2 =
        // 0.264.
        const float a = blended ? texel[3] / 255.0f : 1.0f;
        float* px = row + size_t(i) * 3;
        for (int c = 0; c < 3; ++c) px[c] = (1 - a) * px[c] + a * (texel[c] / 255.0f);
      }
    }
  }
}

bool write_ppm(const CabScreenImage& image, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%u %u\n255\n", image.width, image.height);
  std::vector<std::uint8_t> bytes(image.values.size());
  // Limited to 0 to 1 and then cut, not rounded: the background's 0.08 * 255 = 20.4 is written as
  // 20.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = std::uint8_t(std::min(1.0f, std::max(0.0f, image.values[i])) * 255.0f);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, since buffered bytes may only fail to reach the disk at that point.
  return std::fclose(f) == 0 && ok;
}

void write_cab_screens(const core::Vfs& vfs, const trainplugin::LegacyConsist::UnitInfo& unit,
                       const formats::InteriorDetails* interior, const dllhost::UnitOutput& output,
                       const std::string& folder, std::ostream& out) {
  if (!interior || !unit.wagon || !unit.wagon->engine) return;
  const std::optional<core::VirtualPath> shape = unit.file.parent().join(unit.wagon->engine->cabin);
  if (!shape || unit.wagon->engine->cabin.empty()) return;
  viewer::CabView::Screens screens(*interior, *shape);
  std::vector<viewer::CabScreen> items;
  viewer::CabReadings readings;
  viewer::read_dll_cab(output, readings);
  // The readings must be filled before this call. The batches are composed once for the whole cab
  // and reused for every screen below.
  screens.compose(&readings, 0.0f, items, nullptr, nullptr);

  // Keyed by path, and failed loads are kept as well, so a missing texture is tried once. The
  // pixel pointers handed out stay valid because map entries don't move when others are added.
  std::map<std::string, formats::AceDecodeResult> cache;
  const auto texture_of = [&](const core::VirtualPath& path) -> ScreenTexel {
    auto it = cache.find(path.key);
    if (it == cache.end()) it = cache.emplace(path.key, formats::load_ace(vfs, path)).first;
    const auto& image = it->second.image;
    // A pixel buffer shorter than its stated size would be read past its end; the empty texel
    // returned instead makes draw_screen_triangles leave at once.
    if (!image || image->pixels.size() < size_t(image->width) * image->height * 4) return {};
    return {image->width, image->height, image->pixels.data()};
  };

  for (const auto& display : interior->displays) {
    if (display.kind != 3 || !display.screen.has_screen) continue;
    const ScreenRectangle rect{display.screen.top_left, display.screen.top_right,
                               display.screen.bottom_right};
    const std::string name = printable_text(display.name);
    const auto number = std::uint32_t(display.id);
    bool too_large = false;
    std::optional<CabScreenImage> image = blank_screen_image(rect, too_large);
    if (too_large) out << printf_text("screen %u (%s): too large\n", number, name.c_str());
    if (!image) continue;
    // Every batch is offered to every screen. The plane test and the clamped box in
    // draw_screen_triangles discard what belongs elsewhere.
    for (const viewer::CabScreen& item : items)
      draw_screen_triangles(*image, rect, {item.vertices.data(), item.vertices.size()},
                            texture_of(item.texture), item.blended);
    const std::string path = folder + "/screen_" + std::to_string(number) + ".ppm";
    write_ppm(*image, path);
    out << printf_text("screen %u (%s): %s\n", number, name.c_str(), printable_text(path).c_str());
  }
}

}  // namespace tarvelo::tools
