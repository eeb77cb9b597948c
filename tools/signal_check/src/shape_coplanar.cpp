// Draws that lie in one plane fight over the depth buffer unless their prim states bias one.
#include "tarvelo/tools/signal_shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tarvelo::tools {

namespace {

// Compared with the length of the edges' cross product, which is twice the triangle's area;
// smaller ones give no dependable normal.
constexpr double kShortNormal = 1e-6;
// Cosine of the angle between two normals; 0.999 allows about 2.6 degrees.
constexpr double kParallel = 0.999;
constexpr double kPlaneGap = 0.002;
// Widens the boxes on each side, since a triangle lying square to an axis has a box with no depth
// there.
constexpr double kBoxMargin = 0.001;

// A triangle with its plane, dot(n, p) = d for unit normal n, and its widened bounding box.
struct Plane {
  double n[3];
  double d;
  double low[3], high[3];
  double p[3][3];
  double centroid[3];
  size_t draw;
};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Skipped triangles leave no gap, so positions here need not match the input's; each plane carries
// its draw index instead.
std::vector<Plane> planes_of(const std::vector<ShapeTriangle>& triangles) {
  std::vector<Plane> planes;
  planes.reserve(triangles.size());
  for (const ShapeTriangle& t : triangles) {
    Plane pl{};
    pl.draw = t.draw;
    for (int j = 0; j < 3; ++j) {
      pl.p[j][0] = t.p[j].x;
      pl.p[j][1] = t.p[j].y;
      pl.p[j][2] = t.p[j].z;
    }
    double e1[3], e2[3];
    for (int a = 0; a < 3; ++a) {
      e1[a] = pl.p[1][a] - pl.p[0][a];
      e2[a] = pl.p[2][a] - pl.p[0][a];
    }
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(dot(n, n));
    // The negated test also drops a NaN length.
    if (!(length >= kShortNormal)) continue;
    for (int a = 0; a < 3; ++a) {
      pl.n[a] = n[a] / length;
      pl.low[a] = std::min({pl.p[0][a], pl.p[1][a], pl.p[2][a]}) - kBoxMargin;
      pl.high[a] = std::max({pl.p[0][a], pl.p[1][a], pl.p[2][a]}) + kBoxMargin;
      pl.centroid[a] = (pl.p[0][a] + pl.p[1][a] + pl.p[2][a]) / 3;
    }
    pl.d = dot(pl.n, pl.p[0]);
    planes.push_back(pl);
  }
  return planes;
}

}  // namespace

std::vector<CoplanarDraws> find_coplanar_draws(const std::vector<ShapeTriangle>& triangles) {
  const std::vector<Plane> planes = planes_of(triangles);
  std::map<std::pair<size_t, size_t>, CoplanarDraws> pairs;
  for (size_t i = 0; i < planes.size(); ++i) {
    const Plane& a = planes[i];
    for (size_t j = i + 1; j < planes.size(); ++j) {
      const Plane& b = planes[j];
      // The absolute value lets triangles that face opposite ways count as parallel.
      if (a.draw == b.draw || std::abs(dot(a.n, b.n)) < kParallel) continue;
      bool inside = true;
      // Overlap is judged by whether the second triangle's centroid lies in the first one's box.
      for (int k = 0; k < 3 && inside; ++k) inside = b.centroid[k] >= a.low[k] && b.centroid[k] <= a.high[k];
      if (!inside) continue;
      double gap = 0;
      // The largest distance of the second triangle's corners from the first plane; the loop stops
      // once it is too large.
      for (int v = 0; v < 3 && gap <= kPlaneGap; ++v) gap = std::max(gap, std::abs(dot(a.n, b.p[v]) - a.d));
      if (!(gap <= kPlaneGap)) continue;
      // Triangles have to arrive in ascending draw order: that puts the smaller index first and
      // keeps a draw pair under one key.
      CoplanarDraws& entry = pairs[{a.draw, b.draw}];
      entry.first = a.draw;
      entry.second = b.draw;
      ++entry.triangles;
      entry.largest_gap = std::max(entry.largest_gap, gap);
    }
  }
  std::vector<CoplanarDraws> out;
  for (const auto& [key, entry] : pairs) out.push_back(entry);
  return out;
}

}  // namespace tarvelo::tools
