// The clouds' noise textures against an independent double-precision script, and the properties
// that make them tile.

#include "tarvelo/renderer/sky/cloud_noise.h"

#include <tarvelo/test_support/shell.h>
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tarvelo::renderer {
namespace {

// Holds the noise functions and the volumes built from them to outside values and to rules of
// their own. The first test runs a Python model and compares its text output with the bytes made
// here, allowing a difference of one but wanting nearly all equal. The others need no script: they
// check that the noises repeat with their period, how a value becomes a byte, and where volume
// takes its samples and what it does when the noise function throws.
TEST(CloudNoise, AgreesWithTheScript) {
  const auto model = test_support::output("python3 '" + test_support::source_dir() +
                                          "/renderer/tests/tools/cloud_noise_model.py'");
  ASSERT_EQ(model.code, 0);
  const std::vector<uint8_t> shape = volume(cloud_shape_size, cloud_shape_noise);
  const std::vector<uint8_t> detail = volume(cloud_detail_size, cloud_detail_noise);
  const std::vector<uint8_t> cover = cloud_cover_map();
  ASSERT_EQ(shape.size(), 64u * 64 * 64);
  ASSERT_EQ(detail.size(), 32u * 32 * 32);
  ASSERT_EQ(cover.size(), 128u * 128);

  size_t compared = 0, exact = 0;
  const auto compare = [&](int expected, int got, const std::string& where) {
    ++compared;
    exact += expected == got;
    EXPECT_LE(std::abs(expected - got), 1) << where;
  };
  std::istringstream lines(model.out);
  std::string word;
  size_t voxels = 0;
  // Each record starts with a word. After "cover" comes the whole map as one hex string, two
  // digits a byte; after other words come x, y, z and the expected byte.
  while (lines >> word) {
    if (word == "cover") {
      std::string hex;
      lines >> hex;
      ASSERT_EQ(hex.size(), cover.size() * 2);
      for (size_t i = 0; i < cover.size(); ++i)
        compare(std::stoi(hex.substr(2 * i, 2), nullptr, 16), cover[i], "cover " + std::to_string(i));
      continue;
    }
    uint32_t x, y, z;
    int expected;
    lines >> x >> y >> z >> expected;
    const bool is_shape = word == "shape";
    const uint32_t n = is_shape ? cloud_shape_size : cloud_detail_size;
    const auto& bytes = is_shape ? shape : detail;
    // x runs fastest, then y, then z: in the shape volume (1, 2, 3) is byte (3 × 64 + 2) × 64 + 1
    // = 12417.
    compare(expected, bytes[(size_t(z) * n + y) * n + x],
            word + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    ++voxels;
  }
  // Guards against empty or shortened output, since with nothing compared the share of exact
  // matches below would pass as 0 of 0.
  EXPECT_EQ(voxels, 600u);
  // With one cover map of 16384 bytes and 600 voxels, at most 16 values may be off by one.
  EXPECT_GE(double(exact), 0.999 * double(compared)) << exact << " of " << compared;

  EXPECT_EQ(volume(cloud_shape_size, cloud_shape_noise), shape);  // the same bytes every run
  // The sky's volumes, which keep each lattice cell's values while the voxels stay in it, are the
  // same bytes as the noises taken voxel by voxel.
  EXPECT_EQ(cloud_shape_volume(), shape);
  EXPECT_EQ(cloud_detail_volume(), detail);
}

// Each point is moved by a whole period along one axis at a time, and down along y so that more
// cells are negative. The results are compared with a tolerance because adding the period rounds
// the float coordinates.
TEST(CloudNoise, RepeatsWithItsPeriodIncludingNegativeCells) {
  struct Point {
    float x, y, z;
  };
  const Point points[] = {{0.3f, 0.7f, 0.1f}, {-2.6f, 1.25f, -0.5f}, {3.9f, -3.1f, 2.2f}};
  for (uint32_t p : {4u, 8u}) {
    for (const Point& q : points) {
      const float fp = float(p);
      const float g = gradient_noise(q.x, q.y, q.z, p, 77);
      const float c = cellular_noise(q.x, q.y, q.z, p, 77);
      EXPECT_GE(c, 0.0f);
      EXPECT_LE(c, 1.0f);
      for (const Point& shifted :
           {Point{q.x + fp, q.y, q.z}, Point{q.x, q.y - fp, q.z}, Point{q.x, q.y, q.z + fp}}) {
        EXPECT_NEAR(gradient_noise(shifted.x, shifted.y, shifted.z, p, 77), g, 1e-5f) << p;
        EXPECT_NEAR(cellular_noise(shifted.x, shifted.y, shifted.z, p, 77), c, 1e-5f) << p;
      }
    }
  }
  // On a lattice point the gradient noise is zero.
  EXPECT_EQ(gradient_noise(-3.0f, 2.0f, 5.0f, 4, 1), 0.0f);
}

TEST(CloudNoise, BytesClampAndRoundHalvesUp) {
  EXPECT_EQ(unit_byte(-0.5f), 0);
  EXPECT_EQ(unit_byte(1.7f), 255);
  // A half tells the rounding rules apart: 0.5 must give 1, where rounding to even would give 0.
  EXPECT_EQ(unit_byte(0.5f / 255.0f), 1);
  EXPECT_EQ(unit_byte(1.5f / 255.0f), 2);
  EXPECT_EQ(unit_byte(0.4f / 255.0f), 0);
}

TEST(CloudNoise, VolumeSamplesCentresAndRethrowsATaskError) {
  // Two voxels have their centres at 0.25 and 0.75, which are 63.75 and 191.25 of 255. The bytes
  // alternate because x runs fastest.
  const std::vector<uint8_t> v = volume(2, [](float x, float y, float z) { return x + y * 0 + z * 0; });
  EXPECT_EQ(v, (std::vector<uint8_t>{64, 191, 64, 191, 64, 191, 64, 191}));  // 0.25 and 0.75
  EXPECT_THROW(volume(16,
                      [](float, float, float z) -> float {
                        // Of the 16 slices only the last two, at z = 0.90625 and 0.96875, throw,
                        // so the error comes from part of the work and must still reach the
                        // caller.
                        if (z > 0.9f) throw std::runtime_error("noise failed");
                        return 0.0f;
                      }),
               std::runtime_error);
}

}  // namespace
}  // namespace tarvelo::renderer
