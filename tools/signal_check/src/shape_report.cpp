// The inner structure of one shape: matrices, a height profile, prim and vertex states, draws,
// normals, coplanar draws, the extent above 2 m and the distance levels.
#include "shape_loading.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/signal_shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <tuple>

namespace tarvelo::tools {

namespace {

// Larger than the coordinates expected; it is also what a range that received no value prints.
constexpr double kFar = 1e9;

// Starts inverted, so the first value sets both ends and low < high is false while it is empty. A
// NaN changes neither end, because std::min and std::max keep their first argument when the
// comparison fails.
struct Range {
  double low = kFar, high = -kFar;
  void add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

void print_matrices(const formats::ShapeModel& shape, std::ostream& out) {
  for (size_t k = 0; k < shape.matrices.size(); ++k) {
    const formats::ShapeMatrix& m = shape.matrices[k];
    // A matrix past the end of the hierarchy list is shown with parent -9.
    const int parent = k < shape.hierarchy.size() ? shape.hierarchy[k] : -9;
    const float* t = m.transform;
    // Prints the translation, elements 9 to 11, and the first two rows of the rotation part; the
    // third row is left out.
    out << printf_text(
        "%2zu %-20s parent %2d  t %7.3f %7.3f %7.3f  x(%5.2f %5.2f %5.2f) y(%5.2f %5.2f %5.2f)\n", k,
        m.name.c_str(), parent, t[9], t[10], t[11], t[0], t[1], t[2], t[3], t[4], t[5]);
  }
}

// Cuts the height from 0 to about 9 m into slices of 0.3 m. Each slice begins at the very value
// the last one ended with, so rounding opens no gap between them.
void print_height_profile(const std::vector<formats::ShapeVec3>& points, std::ostream& out) {
  for (float low = 0.0f; low < 9.0f;) {
    const float high = low + 0.3f;
    Range x, z;
    for (const formats::ShapeVec3& p : points) {
      // The upper end is excluded, so a vertex on a border belongs to one slice; y 0.35 falls in
      // 0.3..0.6. A NaN height falls in none.
      if (!(p.y >= low && p.y < high)) continue;
      x.add(p.x);
      // Depth is taken only from vertices within 0.1 m of the middle, so this range can stay empty
      // while x has values.
      if (std::abs(p.x) <= 0.1f) z.add(p.z);
    }
    // Slices that are empty, or whose vertices share a single x, print nothing.
    if (x.low < x.high)
      out << printf_text("  y %.1f..%.1f: x %.2f..%.2f, z near x=0 %.2f..%.2f\n", low, high, x.low, x.high,
                         z.low, z.high);
    low = high;
  }
}

const char* shader_name(const formats::ShapeModel& shape, uint32_t shader) {
  return shader < shape.shader_names.size() ? shape.shader_names[shader].c_str() : "?";
}

void print_states_and_draws(const formats::ShapeModel& shape, std::ostream& out) {
  for (size_t i = 0; i < shape.prim_states.size(); ++i) {
    const formats::ShapePrimState& ps = shape.prim_states[i];
    out << printf_text("prim state %zu: shader %s, alpha test %u, z mode %u, texture slot %u, flags %08x\n",
                       i, shader_name(shape, ps.shader), ps.alpha_test_mode, ps.z_buffer_mode,
                       ps.first_texture, ps.flags);
  }
  for (size_t i = 0; i < shape.prim_states.size(); ++i) {
    const int32_t vs = shape.prim_states[i].vtx_state;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (vs < 0 || static_cast<size_t>(vs) >= shape.vtx_states.size()) continue;
    const formats::ShapeVtxState& v = shape.vtx_states[static_cast<size_t>(vs)];
    out << printf_text("prim state %zu: vertex state %d flags %08x matrix %d light material %d\n", i, vs,
                       v.flags, v.matrix, v.light_material);
  }
  for (size_t i = 0; i < shape.draws.size(); ++i) {
    const formats::ShapeDraw& d = shape.draws[i];
    out << printf_text("draw %zu: prim state %u, matrix %d, %u triangles\n", i, d.prim_state, d.matrix,
                       d.index_count / 3);
  }
}

// Twice a normal component to the nearest whole number; what is no number counts as 0.
int coarse(float component) {
  const double v = 2.0 * component;
  // The clamp keeps the result within int. A component of 0.707 doubles to 1.414 and gives 1,
  // while 0.2 doubles to 0.4 and gives 0.
  return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6))) : 0;
}

void print_normals(const formats::ShapeModel& shape, std::ostream& out) {
  double shortest = kFar, longest = 0;
  std::map<std::tuple<int, int, int>, size_t> directions;
  for (const formats::ShapeVertex& v : shape.vertices) {
    // Widened to double before multiplying, so the squares of large float components do not
    // overflow.
    const double n = std::sqrt(double{v.normal.x} * v.normal.x + double{v.normal.y} * v.normal.y +
                               double{v.normal.z} * v.normal.z);
    shortest = std::min(shortest, n);
    longest = std::max(longest, n);
    // Normals that round alike share an entry; (0, 1, 0) is counted under (0 2 0), hence the "/2"
    // in the printed line.
    ++directions[{coarse(v.normal.x), coarse(v.normal.y), coarse(v.normal.z)}];
  }
  out << printf_text("normals: %zu vertices, length %.3f..%.3f, %zu coarse directions\n",
                     shape.vertices.size(), shortest, longest, directions.size());
  for (const auto& [d, count] : directions)
    out << printf_text("  (%d %d %d)/2: %zu\n", std::get<0>(d), std::get<1>(d), std::get<2>(d), count);
}

void print_coplanar(const formats::ShapeModel& shape, std::ostream& out) {
  // Unchecked, because the draw numbers come from triangles of this same shape; the prim state
  // index is checked below.
  const auto prim_of = [&](size_t draw) { return shape.draws[draw].prim_state; };
  const auto bias_of = [&](size_t draw) {
    const uint32_t ps = prim_of(draw);
    return ps < shape.prim_states.size() ? shape.prim_states[ps].z_bias : 0.0f;
  };
  // The z biases are printed beside each pair since they can decide which of two surfaces in one
  // plane shows; a missing prim state counts as bias 0.
  for (const CoplanarDraws& pair : find_coplanar_draws(level0_triangles(shape))) {
    out << printf_text(
        "coplanar: draw %zu (prim state %u, matrix %d) x draw %zu (prim state %u, matrix %d): %zu "
        "triangles\n",
        pair.first, prim_of(pair.first), shape.draws[pair.first].matrix, pair.second, prim_of(pair.second),
        shape.draws[pair.second].matrix, pair.triangles);
    out << printf_text("  largest plane gap %.5f m; z bias %.3f / %.3f\n", pair.largest_gap,
                       bias_of(pair.first), bias_of(pair.second));
  }
}

void print_extent_above(const std::vector<formats::ShapeVec3>& points, std::ostream& out) {
  Range x, y, z;
  for (const formats::ShapeVec3& p : points) {
    // Leaves out NaN heights as well as vertices below 2 m. If none remain, the inverted start
    // values are printed.
    if (!(p.y >= 2.0f)) continue;
    x.add(p.x);
    y.add(p.y);
    z.add(p.z);
  }
  out << printf_text("geometry above 2 m: x %.2f..%.2f  y %.2f..%.2f  z %.2f..%.2f\n", x.low, x.high, y.low,
                     y.high, z.low, z.high);
}

void print_levels(const formats::ShapeModel& shape, std::ostream& out) {
  // At least one level is reported, so a shape without distances still shows the draws of level 0,
  // with distance 0.
  const size_t levels = std::max<size_t>(1, shape.lod_distances.size());
  for (size_t l = 0; l < levels; ++l) {
    size_t draws = 0, triangles = 0;
    for (const formats::ShapeDraw& d : shape.draws) {
      if (d.distance_level != l) continue;
      ++draws;
      triangles += d.index_count / 3;
    }
    const double distance = l < shape.lod_distances.size() ? shape.lod_distances[l] : 0.0;
    out << printf_text("level %zu: up to %.0f m, %zu draws, %zu triangles\n", l, distance, draws, triangles);
  }
}

}  // namespace

void shape_report(const formats::ShapeModel& shape, std::ostream& out) {
  // Gathered once for both the height profile and the extent, which therefore cover level 0 only;
  // the states, normals and level counts look at the whole shape.
  const std::vector<formats::ShapeVec3> points = level0_points(shape);
  print_matrices(shape, out);
  print_height_profile(points, out);
  print_states_and_draws(shape, out);
  print_normals(shape, out);
  print_coplanar(shape, out);
  print_extent_above(points, out);
  print_levels(shape, out);
}

int shape_file_report(const core::Vfs& vfs, const std::string& path, std::ostream& out) {
  const auto shape = load_shape_model(vfs, path);
  // A shape that cannot be loaded gives exit code 1 and prints nothing here.
  if (!shape) return 1;
  shape_report(*shape, out);
  return 0;
}

}  // namespace tarvelo::tools
