// The demo cab's speedometer can be read: its face, the cab image's fourth quadrant, carries a
// tick and a figure at every fifth of the range that the cab's needle display gives, where the
// needle stands for that value, and is dark between them.

#include "demo_root.h"

#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/formats/sound/esd_values.h"
#include "tarvelo/formats/textures/ace_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tarvelo::demo {
namespace {

using testing::vpath;

// The needle turns 135 degrees either side of straight up, clockwise as the value grows.
constexpr double kSweep = 135.0;

struct Face {
  const formats::AceImage& image;
  std::uint32_t size = image.width / 2;  // the face's quadrant

  bool light(double x, double y) const {
    const auto px = static_cast<std::uint32_t>(std::lround(x)) + size;
    const auto py = static_cast<std::uint32_t>(std::lround(y)) + size;
    if (px >= image.width || py >= image.height) return false;
    const std::uint8_t* c = &image.pixels[(std::size_t(py) * image.width + px) * 4];
    return c[0] > 160 && c[1] > 160 && c[2] > 160;
  }
  // Lit texels within `half` texels of (x, y), and the width of the lit span across them.
  std::pair<int, int> lit_around(double x, double y, int half_x, int half_y) const {
    int lit = 0, left = 1 << 20, right = -1;
    for (int dy = -half_y; dy <= half_y; ++dy)
      for (int dx = -half_x; dx <= half_x; ++dx)
        if (light(x + dx, y + dy)) {
          ++lit;
          left = std::min(left, dx);
          right = std::max(right, dx);
        }
    return {lit, right >= left ? right - left + 1 : 0};
  }
  // The place at `radius` (a share of the face's size) for a share of the range.
  std::pair<double, double> at(double fraction, double radius) const {
    const double a = (-kSweep + 2 * kSweep * fraction) * M_PI / 180.0;
    const double middle = (size - 1) / 2.0;
    return {middle + std::sin(a) * radius * size, middle - std::cos(a) * radius * size};
  }
};

TEST(DemoCab, TheSpeedometerFaceCarriesTheNeedlesScaleWithItsFigures) {
  const auto vfs = testing::mount_demo_root();
  const std::string folder = "TRAINS/TRAINSET/DemoLoco/CABVIEW3D/";
  const auto sd = vfs->read(vpath(folder + "DemoLocoCab.sd"));
  ASSERT_TRUE(sd);
  const formats::InteriorDetails interior = formats::parse_esd_interior(*sd);
  const formats::InteriorDetails::Display* needle = nullptr;
  for (const auto& d : interior.displays)
    if ((d.flags & formats::esd_flag_speedometer) != 0 && d.kind == 1) needle = &d;
  ASSERT_NE(needle, nullptr);
  const double low = needle->value_range[0], high = needle->value_range[1];
  ASSERT_LT(low, high);

  const formats::AceDecodeResult ace = formats::load_ace(*vfs, vpath(folder + "DemoLocoCab.ace"));
  ASSERT_TRUE(ace.image) << ace.error;
  const Face face{*ace.image};
  ASSERT_GE(face.size, 64u);
  const int dot = int(face.size / 64);  // texels of a figure's dot
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    // Ticks at the rim: every tenth of the range, none halfway between.
    const auto [tx, ty] = face.at(k / 10.0, 0.46);
    EXPECT_TRUE(face.light(tx, ty));
    const auto [gx, gy] = face.at((k + 0.5) / 10.0, 0.46);
    if (k < 10) {
      EXPECT_FALSE(face.lit_around(gx, gy, 1, 1).first);
    }
    if (k % 2) continue;
    // The figure of the value: as many digits wide as it has, 5 dots and a gap each.
    const double value = low + (high - low) * k / 10.0;
    const int digits = int(std::to_string(std::lround(value)).size());
    const auto [fx, fy] = face.at(k / 10.0, 0.27);
    const auto [lit, width] = face.lit_around(fx, fy, (digits * 6 * dot - dot) / 2 + dot + 1, 7 * dot / 2);
    EXPECT_GT(lit, 6 * dot * dot) << value;
    EXPECT_NEAR(width, digits * 6 * dot - dot, 2 * dot) << value;
  }
  // The middle, where the needle turns, is bare.
  const auto [mx, my] = face.at(0.0, 0.0);
  EXPECT_FALSE(face.lit_around(mx, my, 6, 6).first);
}

}  // namespace
}  // namespace tarvelo::demo
