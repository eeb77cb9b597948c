// The cab's triangle grid: building it and its three queries.
#include "tarvelo/viewer/train/cabs/cab_triangle_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <glm/geometric.hpp>

namespace tarvelo::viewer {
namespace {

// Cells are 0.25 m wide: a point 1.3 m from the origin is at 5.2, in cell 5.
constexpr float kCellsPerMetre = 4.0f;

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Corners that are not finite would spoil the bounds, and a triangle of almost no area has no
// usable normal, so both are dropped. The stored normal's y may have either sign, depending on the
// order of the corners. Queries find a triangle only after the next build.
void CabTriangleGrid::add(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, std::int32_t part) {
  if (!finite(a) || !finite(b) || !finite(c)) return;
  const glm::vec3 n = glm::cross(b - a, c - a);
  const float length = glm::length(n);
  if (!(length >= 1e-8f)) return;
  triangles.push_back({a, b, c, n.y / length, part});
  for (const glm::vec3& p : {a, b, c}) {
    bounds_min = glm::min(bounds_min, p);
    bounds_max = glm::max(bounds_max, p);
  }
}

// Lays the cells' lists end to end in one array: a first pass counts the triangles of each cell, a
// running sum turns the counts into starts, and a second pass fills them in. With too many cells
// the triangles are dropped and the queries find nothing.
bool CabTriangleGrid::build() {
  cells_x = cells_z = 0;
  cell_start.clear();
  cell_triangles.clear();
  stamps.clear();
  stamp = 0;
  if (triangles.empty()) return true;
  // The grid lies flat, so the y of this vector holds a z.
  grid_origin = glm::vec2(bounds_min.x, bounds_min.z);
  // Counted in double: bounds kilometres apart must not overflow before the limit is seen.
  const double x = std::max(1.0, std::ceil((double(bounds_max.x) - bounds_min.x) * kCellsPerMetre) + 1.0);
  // The extra cell takes a point exactly on the far edge: 2 m make 8 cells, and the point at 2 m
  // falls into index 8.
  const double z = std::max(1.0, std::ceil((double(bounds_max.z) - bounds_min.z) * kCellsPerMetre) + 1.0);
  if (!(x * z <= kCabGridMaxCells)) {
    triangles.clear();
    // Turned inside out, so that the first triangle added afterwards sets both bounds.
    bounds_min = glm::vec3(1e9f);
    bounds_max = glm::vec3(-1e9f);
    return false;
  }
  cells_x = static_cast<std::int32_t>(x);
  cells_z = static_cast<std::int32_t>(z);
  const auto cell_of = [&](float v, float origin, std::int32_t cells) {
    return std::clamp(static_cast<std::int32_t>(std::floor((v - origin) * kCellsPerMetre)), 0, cells - 1);
  };
  struct Range {
    std::int32_t x0, x1, z0, z1;
  };
  std::vector<Range> ranges;
  ranges.reserve(triangles.size());
  // One entry more than there are cells, so that the end of the last list can be read like any
  // other.
  cell_start.assign(std::size_t(cells_x) * std::size_t(cells_z) + 1, 0);
  for (const CabTriangle& t : triangles) {
    const float lx = std::min({t.a.x, t.b.x, t.c.x}), hx = std::max({t.a.x, t.b.x, t.c.x});
    const float lz = std::min({t.a.z, t.b.z, t.c.z}), hz = std::max({t.a.z, t.b.z, t.c.z});
    const Range r{cell_of(lx, grid_origin.x, cells_x), cell_of(hx, grid_origin.x, cells_x),
                  cell_of(lz, grid_origin.y, cells_z), cell_of(hz, grid_origin.y, cells_z)};
    ranges.push_back(r);
    for (std::int32_t cz = r.z0; cz <= r.z1; ++cz)
      for (std::int32_t cx = r.x0; cx <= r.x1; ++cx)
        ++cell_start[std::size_t(cz) * std::size_t(cells_x) + cx + 1];
  }
  // Counts were stored one place up, so the sum leaves starts: counts of 2, 0 and 3 stand as 0, 2,
  // 0, 3 and become 0, 2, 2, 5.
  for (std::size_t i = 1; i < cell_start.size(); ++i) cell_start[i] += cell_start[i - 1];
  cell_triangles.resize(cell_start.back());
  // The next free place of each cell, advanced as the lists fill while the starts stay as they
  // are.
  std::vector<std::uint32_t> fill(cell_start.begin(), cell_start.end() - 1);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const Range& r = ranges[i];
    for (std::int32_t cz = r.z0; cz <= r.z1; ++cz)
      for (std::int32_t cx = r.x0; cx <= r.x1; ++cx)
        cell_triangles[fill[std::size_t(cz) * std::size_t(cells_x) + cx]++] = static_cast<std::uint32_t>(i);
  }
  // A triangle is listed in each cell its bounds touch; its stamp lets a query test it once.
  stamps.assign(triangles.size(), 0);
  return true;
}

// Each query takes a new number, and a triangle carrying it has been seen. The marks change even
// in a const query, so one grid must not be queried from two threads at once.
std::uint32_t CabTriangleGrid::next_stamp() const {
  if (stamp == 0xFFFFFFFFu) {
    // When the numbers run out the marks are wiped, or an old one could match and hide a triangle.
    std::fill(stamps.begin(), stamps.end(), 0u);
    stamp = 1;
  } else {
    ++stamp;
  }
  return stamp;
}

// Visits the triangles in the cells under the line from start to end, and returns true as soon as
// a visit does. The caller must take a new stamp first, or triangles seen by the last query are
// skipped.
template <typename Visit>
bool CabTriangleGrid::walk(const glm::vec3& from, const glm::vec3& to, Visit&& visit) const {
  float ox = (from.x - grid_origin.x) * kCellsPerMetre, oz = (from.z - grid_origin.y) * kCellsPerMetre;
  float ex = (to.x - grid_origin.x) * kCellsPerMetre, ez = (to.z - grid_origin.y) * kCellsPerMetre;
  // Ends that are not finite could not be turned into cell numbers below.
  if (!std::isfinite(ox) || !std::isfinite(oz) || !std::isfinite(ex) || !std::isfinite(ez)) return false;
  // Ends far outside are brought to the grid's edge first, so that the walk counts no empty cells.
  float t0 = 0.0f, t1 = 1.0f;
  // Narrows the kept share t0 to t1 of the line to one axis's span, with a margin of one cell. A
  // line along the other axis is either inside for its whole length or not at all.
  const auto clip = [&](float o, float e, float high) {
    const float d = e - o;
    if (std::abs(d) < 1e-12f) return o >= -1.0f && o <= high;
    float a = (-1.0f - o) / d, b = (high - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(ox, ex, float(cells_x) + 1.0f) || !clip(oz, ez, float(cells_z) + 1.0f)) return false;
  if (t0 > 0.0f || t1 < 1.0f) {
    const float dx = ex - ox, dz = ez - oz;
    // The end moves before the start, as both are measured from the old start.
    ex = ox + dx * t1;
    ez = oz + dz * t1;
    ox += dx * t0;
    oz += dz * t0;
  }
  std::int32_t x = static_cast<std::int32_t>(std::floor(ox)), z = static_cast<std::int32_t>(std::floor(oz));
  const std::int32_t end_x = static_cast<std::int32_t>(std::floor(ex)),
                     end_z = static_cast<std::int32_t>(std::floor(ez));
  const std::int32_t sx = ex > ox ? 1 : ex < ox ? -1 : 0, sz = ez > oz ? 1 : ez < oz ? -1 : 0;
  // The share of the line that crosses one cell on this axis. An axis without movement gets a huge
  // number, so its border is never the next one.
  const float dtx = sx != 0 ? 1.0f / std::abs(ex - ox) : 1e30f,
              dtz = sz != 0 ? 1.0f / std::abs(ez - oz) : 1e30f;
  // The share at which the first border is met: from 2.25, moving 4 cells up, it is 0.75 * 0.25 =
  // 0.1875.
  float tx = sx > 0 ? (float(x) + 1.0f - ox) * dtx : sx < 0 ? (ox - float(x)) * dtx : 1e30f;
  float tz = sz > 0 ? (float(z) + 1.0f - oz) * dtz : sz < 0 ? (oz - float(z)) * dtz : 1e30f;
  const auto cell = [&](std::int32_t cx, std::int32_t cz) {
    // The clipped line may still run through the margin, where there are no lists to read.
    if (cx < 0 || cz < 0 || cx >= cells_x || cz >= cells_z) return false;
    const std::size_t i = std::size_t(cz) * std::size_t(cells_x) + std::size_t(cx);
    for (std::uint32_t k = cell_start[i]; k < cell_start[i + 1]; ++k) {
      const std::uint32_t t = cell_triangles[k];
      if (stamps[t] == stamp) continue;
      stamps[t] = stamp;
      if (visit(triangles[t])) return true;
    }
    return false;
  };
  if (cell(x, z)) return true;
  // Rounding may carry the walk past the end cell, so the number of steps is bounded as well.
  const std::int64_t steps = std::int64_t(std::abs(end_x - x)) + std::abs(end_z - z) + 2;
  for (std::int64_t i = 0; i < steps && (x != end_x || z != end_z); ++i) {
    if (std::abs(tx - tz) < 1e-6f) {
      // Through a corner the line touches both neighbours, so these are searched before the
      // diagonal step.
      if (cell(x + sx, z) || cell(x, z + sz)) return true;
      x += sx;
      z += sz;
      tx += dtx;
      tz += dtz;
    } else if (tx < tz) {
      x += sx;
      tx += dtx;
    } else {
      z += sz;
      tz += dtz;
    }
    if (cell(x, z)) return true;
  }
  return false;
}

namespace {

// Where the line origin + at x way crosses the triangle, as at (in lengths of way), by the
// Moeller-Trumbore test; none when it passes beside it or runs along its plane.
std::optional<float> ray_meets(const CabTriangle& t, const glm::vec3& origin, const glm::vec3& way) {
  const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
  const glm::vec3 p = glm::cross(way, e2);
  const float det = glm::dot(e1, p);
  // Only the size counts, so a triangle is met from either side.
  if (std::abs(det) < 1e-12f) return std::nullopt;
  const glm::vec3 s = origin - t.a;
  const float u = glm::dot(s, p) / det;
  if (u < 0.0f || u > 1.0f) return std::nullopt;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(way, q) / det;
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  return glm::dot(e2, q) / det;
}

}  // namespace

// The line from origin to end chooses the cells, while the distance is measured along the query's
// own origin and direction. The two should describe the same ray.
CabRayHit CabTriangleGrid::ray_hit(const glm::vec3& origin, const glm::vec3& end,
                                   const CabRayQuery& query) const {
  CabRayHit best;
  if (triangles.empty()) return best;
  next_stamp();
  const glm::vec3& d = query.direction;
  const glm::vec3& o = query.origin;
  walk(origin, end, [&](const CabTriangle& t) {
    if (skipped(query.skip, t.part)) return false;
    const std::optional<float> meets = ray_meets(t, o, d);
    if (!meets) return false;
    const float distance = *meets;
    // Distance and reach are both in lengths of the direction, which are metres only if it has
    // length one.
    if (distance < 0.0f || distance > query.reach) return false;
    if (!best.found || distance < best.distance) best = {distance, t.part, true};
    // Never stops the walk: a cell's triangles are in no order of distance, and a large one may be
    // met far beyond the cell that lists it.
    return false;
  });
  return best;
}

bool CabTriangleGrid::segment_blocked(const glm::vec3& from, const glm::vec3& to,
                                      std::span<const std::uint8_t> skip) const {
  if (triangles.empty()) return false;
  next_stamp();
  // Not normalised, so a meeting from 0 to 1 lies on the segment, both ends included.
  const glm::vec3 d = to - from;
  return walk(from, to, [&](const CabTriangle& t) {
    if (skipped(skip, t.part)) return false;
    const std::optional<float> at = ray_meets(t, from, d);
    return at && *at >= 0.0f && *at <= 1.0f;
  });
}

// The rectangle only chooses the cells to search; the floor is looked for under the point x, z.
// The highest one between the two heights wins.
CabFloor CabTriangleGrid::floor_search(float x0, float z0, float x1, float z1, float x, float z, float lowest,
                                       float highest, std::span<const std::uint8_t> skip) const {
  CabFloor floor;
  if (triangles.empty()) return floor;
  next_stamp();
  // Left as a float until the range test below, since a far-off value would not fit an integer.
  const auto cell = [&](float v, float origin) { return std::floor((v - origin) * kCellsPerMetre); };
  const float cx0 = cell(std::min(x0, x1), grid_origin.x), cx1 = cell(std::max(x0, x1), grid_origin.x);
  const float cz0 = cell(std::min(z0, z1), grid_origin.y), cz1 = cell(std::max(z0, z1), grid_origin.y);
  // The negation also turns away coordinates that are not numbers.
  if (!(cx1 >= 0 && cz1 >= 0 && cx0 < float(cells_x) && cz0 < float(cells_z))) return floor;
  const std::int32_t ax = static_cast<std::int32_t>(std::max(cx0, 0.0f));
  const std::int32_t bx = static_cast<std::int32_t>(std::min(cx1, float(cells_x - 1)));
  const std::int32_t az = static_cast<std::int32_t>(std::max(cz0, 0.0f));
  const std::int32_t bz = static_cast<std::int32_t>(std::min(cz1, float(cells_z - 1)));
  for (std::int32_t gz = az; gz <= bz; ++gz)
    for (std::int32_t gx = ax; gx <= bx; ++gx) {
      const std::size_t i = std::size_t(gz) * std::size_t(cells_x) + std::size_t(gx);
      for (std::uint32_t k = cell_start[i]; k < cell_start[i + 1]; ++k) {
        const std::uint32_t n = cell_triangles[k];
        if (stamps[n] == stamp) continue;
        stamps[n] = stamp;
        const CabTriangle& t = triangles[n];
        // Faces steeper than about 53 degrees are no floor. The sign is ignored, so the order of
        // the corners does not matter.
        if (std::abs(t.up) < 0.6f || skipped(skip, t.part)) continue;
        const glm::vec3 &a = t.a, &b = t.b, &c = t.c;
        const float d = (a.z - c.z) * (c.x - b.x) + (a.x - c.x) * (b.z - c.z);
        // Seen from above the triangle is almost a line, and the weights below would be divided by
        // nearly zero.
        if (std::abs(d) < 1e-9f) continue;
        // The weights of the three corners at the point seen from above; they sum to one, and a
        // negative one means the point lies outside.
        const float wa = ((z - c.z) * (c.x - b.x) + (x - c.x) * (b.z - c.z)) / d;
        const float wb = ((c.z - a.z) * (x - c.x) + (z - c.z) * (a.x - c.x)) / d;
        const float wc = 1.0f - wa - wb;
        if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
        // Heights of 1, 1 and 2 with weights 0.25, 0.25 and 0.5 give 1.5.
        const float height = wa * a.y + wb * b.y + wc * c.y;
        if (height < lowest || height > highest) continue;
        if (!floor.found || height > floor.height) floor = {height, true};
      }
    }
  return floor;
}

}  // namespace tarvelo::viewer
