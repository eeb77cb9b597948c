// The cab shape's triangles in its own frame and the walkable heights under a point.
#include "tarvelo/core/ascii.h"
#include "tarvelo/tools/cab_check.h"
#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tarvelo::tools {

// Names are keyed in lower case, so lookups must use lower case too. Where two matrices share a
// name, the later one's index replaces the earlier.
NodeIndex build_node_index(const formats::ShapeModel& shape) {
  NodeIndex index;
  for (size_t i = 0; i < shape.matrices.size(); ++i) index[core::to_lower_ascii(shape.matrices[i].name)] = i;
  return index;
}

namespace {

// Through the node and its parents; a chain that loops stops after one matrix per node and one more.
void carry(const formats::ShapeModel& shape, float* p, std::int32_t node) {
  size_t applied = 0;
  while (node >= 0 && size_t(node) < shape.matrices.size() && applied <= shape.matrices.size() + 1) {
    const float* m = shape.matrices[size_t(node)].transform;
    // Copied first, because p is overwritten in place and each new component needs all three old
    // ones.
    const float x = p[0], y = p[1], z = p[2];
    // The point is a row vector: elements 0 to 8 are the 3x3 part, row by row, and 9 to 11 the
    // translation.
    p[0] = x * m[0] + y * m[3] + z * m[6] + m[9];
    p[1] = x * m[1] + y * m[4] + z * m[7] + m[10];
    p[2] = x * m[2] + y * m[5] + z * m[8] + m[11];
    ++applied;
    // A hierarchy shorter than the matrix list means no parent for the nodes beyond it, which ends
    // the chain.
    node = size_t(node) < shape.hierarchy.size() ? shape.hierarchy[size_t(node)] : -1;
  }
}

}  // namespace

std::vector<ShapeTriangle> shape_triangles(const formats::ShapeModel& shape) {
  std::vector<ShapeTriangle> triangles;
  for (const formats::ShapeDraw& draw : shape.draws) {
    // Only the draws of distance level 0 are taken.
    if (draw.distance_level != 0) continue;
    for (std::uint64_t k = 0; k + 3 <= draw.index_count; k += 3) {
      ShapeTriangle t;
      bool inside = true;
      for (int c = 0; c < 3 && inside; ++c) {
        const std::uint64_t at = std::uint64_t{draw.first_index} + k + std::uint64_t(c);
        // The reader keeps indices in range; a model it rejected half-way need not.
        if (at >= shape.indices.size() || shape.indices[at] >= shape.vertices.size()) {
          inside = false;
          break;
        }
        const auto& v = shape.vertices[shape.indices[at]].position;
        float* p = t.points.data() + 3 * c;
        p[0] = v.x, p[1] = v.y, p[2] = v.z;
        carry(shape, p, draw.matrix);
      }
      // A triangle with one bad index is dropped whole, since its points are only partly filled;
      // the draw's other triangles are still kept.
      if (inside) triangles.push_back(t);
    }
  }
  return triangles;
}

// Heights are along y: a vertical line through the point is cut with each triangle.
void report_surfaces(const std::vector<ShapeTriangle>& triangles, const std::string& label,
                     const std::array<float, 3>& point, std::ostream& out) {
  const double px = point[0], py = point[1], pz = point[2];
  std::vector<double> heights;
  for (const ShapeTriangle& t : triangles) {
    const float* q = t.points.data();
    // A point that is not finite gives heights that break the sort below.
    if (!std::all_of(q, q + 9, [](float v) { return std::isfinite(v); })) continue;
    const double x0 = q[0], y0 = q[1], z0 = q[2], x1 = q[3], y1 = q[4], z1 = q[5], x2 = q[6], y2 = q[7],
                 z2 = q[8];
    // Twice the triangle's area seen from above. Upright walls have almost none, so they are
    // skipped here and can't cause a division by zero.
    const double d = (z1 - z2) * (x0 - x2) + (z0 - z2) * (x2 - x1);
    if (std::fabs(d) < 1e-9) continue;
    // Weights in the x/z plane. For corners (0,0), (2,0), (0,2) and the point (0.5,0.5), d is 4, a
    // 0.5 and b 0.25; corner heights 1, 1.4 and 1.8 then give h = 1.3.
    const double a = ((z1 - z2) * (px - x2) + (pz - z2) * (x2 - x1)) / d;
    const double b = ((x0 - x2) * (pz - z2) + (px - x2) * (z2 - z0)) / d;
    if (a < 0 || b < 0 || 1 - a - b < 0) continue;
    const double h = a * y0 + b * y1 + (1 - a - b) * y2;
    if (std::isfinite(h)) heights.push_back(h);
  }
  std::sort(heights.begin(), heights.end());
  std::string below = "none", above = "none";
  // Relies on the ascending sort: the last height not above the point stays in below, and the
  // first one above it ends the search. Heights 0, 1.2 and 2.5 with the point at 1.5 give 1.2 and
  // 2.5; a surface exactly at the point counts as below.
  for (const double h : heights) {
    if (h <= py && h > -1e8) below = printf_text("%f", h);
    if (h > py) {
      if (h < 1e8) above = printf_text("%f", h);
      break;
    }
  }
  out << printf_text("%s (%.2f %.2f %.2f): surface below %s, above %s; all surfaces here:", label.c_str(), px,
                     py, pz, below.c_str(), above.c_str());
  // Only the 16 lowest are listed, though below and above were chosen from all of them.
  for (size_t i = 0; i < heights.size() && i < 16; ++i) out << printf_text(" %.2f", heights[i]);
  out << "\n";
}

}  // namespace tarvelo::tools
