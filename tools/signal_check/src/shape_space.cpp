/*
 * Turns the vertices of a shape's draws at distance level 0 into positions in the shape's own
 * space, either as triangles or as loose points. Both collectors check each index and then carry
 * the vertex through its draw's matrix chain. A separate test gives the weights of an x/y position
 * inside one such triangle.
 */
#include "tarvelo/tools/signal_shapes.h"

#include <cmath>

namespace tarvelo::tools {

namespace {
// Bounds the climb through the parents, so a hierarchy that loops back on itself still ends.
constexpr int kMaxChain = 64;
}

formats::ShapeVec3 to_shape_space(const formats::ShapeModel& shape, int32_t matrix,
                                  formats::ShapeVec3 point) {
  for (int applied = 0; applied < kMaxChain; ++applied) {
    if (matrix < 0 || static_cast<size_t>(matrix) >= shape.matrices.size()) break;
    const float* m = shape.matrices[static_cast<size_t>(matrix)].transform;
    // Row vector times matrix: m[0..8] hold three rows of three and m[9..11] the translation. The
    // child's matrix must come before its parent's, since the product depends on the order.
    point = {point.x * m[0] + point.y * m[3] + point.z * m[6] + m[9],
             point.x * m[1] + point.y * m[4] + point.z * m[7] + m[10],
             point.x * m[2] + point.y * m[5] + point.z * m[8] + m[11]};
    if (static_cast<size_t>(matrix) >= shape.hierarchy.size()) break;
    matrix = shape.hierarchy[static_cast<size_t>(matrix)];
  }
  return point;
}

std::vector<ShapeTriangle> level0_triangles(const formats::ShapeModel& shape) {
  std::vector<ShapeTriangle> out;
  for (size_t d = 0; d < shape.draws.size(); ++d) {
    const formats::ShapeDraw& draw = shape.draws[d];
    if (draw.distance_level != 0) continue;
    // Leftover indices are dropped: a count of 7 gives k = 0 and 3.
    for (uint64_t k = 0; k + 2 < draw.index_count; k += 3) {
      ShapeTriangle t;
      t.draw = d;
      bool whole = true;
      for (int j = 0; j < 3 && whole; ++j) {
        const uint64_t at = uint64_t{draw.first_index} + k + static_cast<uint64_t>(j);
        if (at >= shape.indices.size() || shape.indices[at] >= shape.vertices.size()) {
          whole = false;
          break;
        }
        const formats::ShapeVertex& v = shape.vertices[shape.indices[at]];
        t.p[j] = to_shape_space(shape, draw.matrix, v.position);
        t.uv[j] = v.uv;
      }
      // A bad index ends this draw, while triangles already collected and later draws are kept.
      if (!whole) break;
      out.push_back(t);
    }
  }
  return out;
}

std::vector<formats::ShapeVec3> level0_points(const formats::ShapeModel& shape) {
  std::vector<formats::ShapeVec3> out;
  for (const formats::ShapeDraw& draw : shape.draws) {
    if (draw.distance_level != 0) continue;
    for (uint64_t k = 0; k < draw.index_count; ++k) {
      const uint64_t at = uint64_t{draw.first_index} + k;
      if (at >= shape.indices.size() || shape.indices[at] >= shape.vertices.size()) break;
      out.push_back(to_shape_space(shape, draw.matrix, shape.vertices[shape.indices[at]].position));
    }
  }
  return out;
}

// Solves for the weights a of p[1] and b of p[2]; p[0] has the remaining 1 - a - b. For (0,0),
// (4,0), (0,4) and the point (1,2), det is 16, a is 0.25 and b is 0.5. Points on an edge count as
// inside.
std::optional<std::pair<double, double>> xy_weights(const ShapeTriangle& t, double x, double y) {
  const double x1 = t.p[0].x, y1 = t.p[0].y, x2 = t.p[1].x, y2 = t.p[1].y, x3 = t.p[2].x, y3 = t.p[2].y;
  const double det = (y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1);
  // Written as a negated test so that a NaN also gives no result, as does a triangle seen edge-on
  // in x/y.
  if (!(std::abs(det) >= 1e-9)) return std::nullopt;
  const double a = ((y3 - y1) * (x - x1) - (y - y1) * (x3 - x1)) / det;
  const double b = ((y - y1) * (x2 - x1) - (y2 - y1) * (x - x1)) / det;
  if (!(a >= 0 && b >= 0 && 1 - a - b >= 0)) return std::nullopt;
  return std::pair{a, b};
}

}  // namespace tarvelo::tools
