/*
 * Builds the mesh of a textured rectangle that lies on the terrain. The placed rectangle is turned
 * into an outline in the tile's frame, cut against each terrain triangle under its bounding box,
 * and the pieces are lifted to that triangle's plane. The points then go back into the object's
 * own frame, where their texture coordinates are worked out. Failures come back as an error text
 * in the result, without a mesh.
 */
#include "models/built_shape_source.h"

#include "tarvelo/renderer/terrain/terrain_sampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvelo::renderer {

namespace {

struct Point {
  double x = 0, z = 0;
};

// A terrain sample in the tile's frame. Clipping uses only x and z; the height matters once the
// cut is done.
struct Corner {
  double x = 0, z = 0;
  float height = 0;
};

// Twice the signed area of the triangle. The points (0,0), (1,0), (0,1) give 1, and swapping the
// last two gives -1.
double cross2(const Point& o, const Point& a, const Point& b) {
  return (b.z - o.z) * (a.x - o.x) - (a.z - o.z) * (b.x - o.x);
}

// The part of the polygon inside the triangle, edge by edge.
std::vector<Point> clip_to_triangle(std::vector<Point> polygon, const Corner (&t)[3]) {
  const Point t0{t[0].x, t[0].z}, t1{t[1].x, t[1].z}, t2{t[2].x, t[2].z};
  // Makes the inner side of each edge non-negative whichever way the triangle winds.
  const double c = cross2(t0, t1, t2) > 0 ? 1.0 : -1.0;
  const Point edges[3][2] = {{t0, t1}, {t1, t2}, {t2, t0}};
  for (const auto& edge : edges) {
    if (polygon.empty()) break;
    // Named references, not a structured binding: clang 14 cannot capture bindings in a lambda.
    const Point& ta = edge[0];
    const Point& tb = edge[1];
    auto side = [&](const Point& q) {
      return ((q.z - ta.z) * (tb.x - ta.x) - (tb.z - ta.z) * (q.x - ta.x)) * c;
    };
    std::vector<Point> out;
    for (size_t k = 0; k < polygon.size(); ++k) {
      const Point& q = polygon[k];
      const Point& next = polygon[(k + 1) % polygon.size()];
      const double sq = side(q), sn = side(next);
      // A point exactly on the edge counts as inside.
      if (sq >= 0) out.push_back(q);
      if ((sq >= 0) != (sn >= 0)) {
        // Where the side crosses the edge: distances of 3 and -1 give 0.75 of the way. The signs
        // differ here, so the divisor cannot be zero. A point on the edge may come out twice,
        // which the area test in build_transfer drops later.
        const double f = sq / (sq - sn);
        out.push_back({q.x + (next.x - q.x) * f, q.z + (next.z - q.z) * f});
      }
    }
    polygon = std::move(out);
  }
  return polygon;
}

// The height of the triangle's plane at a point.
float plane_height(const Corner (&t)[3], const Point& p) {
  // Zero for a triangle without area, which the caller must rule out first. The weights a, b and 1
  // - a - b are 1 at their own corner and 0 at the other two.
  const double det = (t[1].z - t[2].z) * (t[0].x - t[2].x) + (t[2].x - t[1].x) * (t[0].z - t[2].z);
  const double a = ((t[1].z - t[2].z) * (p.x - t[2].x) + (t[2].x - t[1].x) * (p.z - t[2].z)) / det;
  const double b = ((t[2].z - t[0].z) * (p.x - t[2].x) + (t[0].x - t[2].x) * (p.z - t[2].z)) / det;
  return float(a * t[0].height + b * t[1].height + (1 - a - b) * t[2].height);
}

// Refuses NaN, infinities and huge values, for which the conversion to an integer would be
// undefined or the result useless as a cell number.
std::optional<int64_t> floor_index(double v) {
  const double f = std::floor(v);
  if (!std::isfinite(f) || std::fabs(f) > 1.0e9) return std::nullopt;
  return int64_t(f);
}

}  // namespace

BuiltShape build_transfer(const core::Vfs& vfs, const core::VirtualPath& model_path) {
  BuiltShape built;
  const detail::BuiltSource source =
      detail::read_built_source(vfs, model_path, formats::kWorldTransfer, "transfer");
  if (!source.error.empty()) {
    built.error = source.error;
    return built;
  }
  const formats::WorldObjectPlacement& transfer = source.placement();
  const double width = transfer.transfer_width, depth = transfer.transfer_height;
  // Both sizes are divisors of the texture coordinates in emit.
  if (width == 0 || depth == 0) {
    built.error = "transfer without size";
    return built;
  }
  std::string texture = transfer.file_name.string();
  // Content paths may use backslashes; the name is kept with forward slashes.
  std::replace(texture.begin(), texture.end(), '\\', '/');
  built.texture_name = texture;
  built.texture_folder = source.texture_folder;

  // This shared pointer has no owner and frees nothing. The sampler lives only inside this call,
  // while the caller's reference is valid.
  TerrainSampler terrain(std::shared_ptr<const core::Vfs>(std::shared_ptr<const core::Vfs>{}, &vfs),
                         source.terrain_folder);
  const int tile_x = source.tile.tile_x, tile_z = source.tile.tile_z;
  const std::optional<TerrainGrid> grid = terrain.grid(tile_x, tile_z);
  // Written as a negation so that a NaN spacing is refused as well as zero or a negative one.
  if (!grid || !(grid->spacing > 0)) {
    built.error = "no terrain under the transfer";
    return built;
  }
  const double s = grid->spacing;
  const int64_t n = grid->samples;
  // Half the tile's side, as positions are measured from the tile's centre. 256 samples spaced 8
  // apart give 1024.
  const double h = double(n) * s / 2;

  const std::array<double, 4> rotation = detail::placement_rotation(transfer);
  const double px = transfer.x, py = transfer.y, pz = transfer.z;
  std::vector<Point> outline;
  double min_x = 1e300, max_x = -1e300, min_z = 1e300, max_z = -1e300;
  // The corners go round the rectangle in order, as the clipping needs. Their turned height is
  // dropped, so a tilted rectangle is projected straight down onto the ground.
  for (const auto& [cx, cz] : {std::pair{-width / 2, -depth / 2}, std::pair{width / 2, -depth / 2},
                               std::pair{width / 2, depth / 2}, std::pair{-width / 2, depth / 2}}) {
    const detail::Vec3d turned = detail::rotate(rotation, {cx, 0, cz});
    const Point corner{turned.x + px, turned.z + pz};
    outline.push_back(corner);
    min_x = std::min(min_x, corner.x);
    max_x = std::max(max_x, corner.x);
    min_z = std::min(min_z, corner.z);
    max_z = std::max(max_z, corner.z);
  }

  // Into the object's frame: the inverse rotation (the quaternion over its squared length).
  const double q2 = double(transfer.rotation[0]) * transfer.rotation[0] +
                    double(transfer.rotation[1]) * transfer.rotation[1] +
                    double(transfer.rotation[2]) * transfer.rotation[2] +
                    double(transfer.rotation[3]) * transfer.rotation[3];
  // The identity stays in use when the rotation is all zeros or not finite, which avoids dividing
  // by such a length.
  std::array<double, 4> inverse{0, 0, 0, 1};
  if (q2 > 0 && std::isfinite(q2))
    inverse = {transfer.rotation[0] / q2, transfer.rotation[1] / q2, transfer.rotation[2] / q2,
               transfer.rotation[3] / q2};

  formats::ShapeModel& shape = built.shape;
  auto emit = [&](const Point& p, float height) {
    // The height is left out of the turn and only made relative to the object's own.
    const detail::Vec3d local = detail::rotate(inverse, {p.x - px, 0, p.z - pz});
    const float lx = float(local.x), lz = float(local.z);
    // The left edge gives u = 0 and the right edge 1; v runs against z. With a width of 4, a local
    // x of 1 gives (1 + 2) / 4 = 0.75.
    const float u = float((lx + width / 2) / width), v = float(1 - (lz + depth / 2) / depth);
    // Taken before the vertex is added, so it is that vertex's own number. Vertices are not shared
    // between triangles.
    shape.indices.push_back(uint32_t(shape.vertices.size()));
    shape.vertices.push_back(detail::built_vertex(lx, float(double(height) - py), lz, u, v));
  };

  // Cells under the bounding box, kept within the tile and its neighbours: nothing further out
  // can be reached, and a rectangle of absurd size must not walk millions of cells.
  const std::optional<int64_t> row_first = floor_index((h - max_z) / s),
                               row_last = floor_index((h - min_z) / s);
  const std::optional<int64_t> col_first = floor_index((min_x + h) / s),
                               col_last = floor_index((max_x + h) / s);
  if (row_first && row_last && col_first && col_last) {
    const int64_t i0 = std::max(*row_first, -n), i1 = std::min(*row_last, 2 * n);
    const int64_t j0 = std::max(*col_first, -n), j1 = std::min(*col_last, 2 * n);
    for (int64_t i = i0; i <= i1; ++i)
      for (int64_t j = j0; j <= j1; ++j) {
        const std::optional<float> h00 = terrain.sample(tile_x, tile_z, i, j),
                                   h01 = terrain.sample(tile_x, tile_z, i, j + 1),
                                   h10 = terrain.sample(tile_x, tile_z, i + 1, j),
                                   h11 = terrain.sample(tile_x, tile_z, i + 1, j + 1);
        // A cell with a missing corner leaves a gap instead of a guessed height.
        if (!h00 || !h01 || !h10 || !h11) continue;
        const double x0 = double(j) * s - h, x1 = double(j + 1) * s - h;
        const double z0 = h - double(i) * s, z1 = h - double(i + 1) * s;
        const Corner c00{x0, z0, *h00}, c01{x1, z0, *h01}, c10{x0, z1, *h10}, c11{x1, z1, *h11};
        Corner triangles[2][3];
        // The diagonal alternates like a chessboard: cell (0,0) is split from c00 to c11, cell
        // (0,1) from c01 to c10. The bit test also holds for the negative cells of neighbouring
        // tiles, where a remainder could be -1.
        if ((j & 1) == (i & 1)) {
          triangles[0][0] = c00, triangles[0][1] = c01, triangles[0][2] = c11;
          triangles[1][0] = c00, triangles[1][1] = c11, triangles[1][2] = c10;
        } else {
          triangles[0][0] = c00, triangles[0][1] = c01, triangles[0][2] = c10;
          triangles[1][0] = c01, triangles[1][1] = c11, triangles[1][2] = c10;
        }
        for (const auto& t : triangles) {
          const std::vector<Point> clipped = clip_to_triangle(outline, t);
          if (clipped.size() < 3) continue;
          // Keeps plane_height from dividing by zero.
          if (std::fabs(cross2({t[0].x, t[0].z}, {t[1].x, t[1].z}, {t[2].x, t[2].z})) < 1e-12) continue;
          // The clipped piece is convex, so a fan from its first point covers it: five points give
          // three triangles.
          for (size_t l = 1; l + 1 < clipped.size(); ++l) {
            Point a = clipped[0], b = clipped[l], c = clipped[l + 1];
            const double turn = (c.z - a.z) * (b.x - a.x) - (b.z - a.z) * (c.x - a.x);
            // Drops slivers, including those made by repeated points.
            if (std::fabs(turn) < 1e-8) continue;
            // Gives all triangles the same winding, whichever way the outline ran.
            if (turn > 0) std::swap(b, c);
            for (const Point& point : {a, b, c}) emit(point, plane_height(t, point));
          }
        }
      }
  }
  // Also reached when the bounds were refused by floor_index and no cell was visited.
  if (shape.indices.empty()) {
    built.error = "transfer over no terrain";
    built.shape = {};
    return built;
  }
  detail::finish_built_shape(shape, built.texture_name, {"TRANSFER", -5, 0, 2000.0f});
  return built;
}

}  // namespace tarvelo::renderer
