#pragma once
// Looks into the geometry of (signal) shapes: lights behind their glass, rays along z through a
// shape, and a shape's inner structure. Only level-0 draws count as geometry.

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/formats/textures/ace_reader.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
}

namespace tarvelo::tools {

// A point of a matrix's frame carried up the hierarchy into the shape's root frame. The chain
// ends at a negative or unknown matrix, after a matrix without a hierarchy entry, or after 64.
formats::ShapeVec3 to_shape_space(const formats::ShapeModel& shape, int32_t matrix, formats::ShapeVec3 point);

struct ShapeTriangle {
  formats::ShapeVec3 p[3];
  formats::ShapeUv uv[3];
  size_t draw = 0;
};

// The triangles of the level-0 draws in shape space, draw by draw; a draw's triangles end at its
// first index that leads past the vertices (or past the index list).
std::vector<ShapeTriangle> level0_triangles(const formats::ShapeModel& shape);
// The vertices of the level-0 draws in shape space, by draw and index; a draw's list ends like
// its triangles at the first index that leads nowhere.
std::vector<formats::ShapeVec3> level0_points(const formats::ShapeModel& shape);

// Barycentric weights (a, b) of (x, y) in the triangle's x-y projection; nothing when the
// projection is degenerate or the point lies outside.
std::optional<std::pair<double, double>> xy_weights(const ShapeTriangle& t, double x, double y);

struct CoplanarDraws {
  size_t first = 0;  // draw indices, first < second
  size_t second = 0;
  size_t triangles = 0;    // pairs of triangles that lie in one plane
  double largest_gap = 0;  // metres between the second's vertices and the first's plane
};

// Pairs of triangles of different draws that lie in one plane and overlap, by draw pair in
// ascending order. Compares every pair: meant for single shapes.
std::vector<CoplanarDraws> find_coplanar_draws(const std::vector<ShapeTriangle>& triangles);

struct TextureAlphaEntry {
  std::optional<formats::AceImage> image;
  std::string message;
};

struct TextureAlphaCache {
  const formats::ShapeModel* shape = nullptr;
  std::map<uint64_t, TextureAlphaEntry> cache;  // by image index; tried images stay
  core::VirtualPath texture_folder;
  const core::Vfs* vfs = nullptr;
};

// Alpha 0..255 of the prim state's first texture at (u, v), wrapping; -1 without a texture,
// -2 when its image cannot be found or decoded.
int32_t texture_alpha_at(TextureAlphaCache& cache, uint32_t prim_state, float u, float v);

struct RayHit {
  float v = 0;
  float u = 0;
  uint32_t prim_state = 0;
  uint64_t draw = 0;
  float z = 0;
};

// By z, draw, prim state, u, v; a NaN key sorts after every number, so this stays a strict weak
// order.
bool ray_hit_less(const RayHit& a, const RayHit& b);

// "x:y,x:y,..." to rays; entries without a colon or with a coordinate that is no number are skipped.
std::vector<std::pair<double, double>> parse_rays(std::string_view text);

// The diagnostics; each prints its report and returns the program's exit code.
int lens_report(const core::Vfs& vfs, const std::string& route, std::ostream& out);
int ray_report(const core::Vfs& vfs, const std::string& shape, const std::string& texture_folder,
               const std::string& rays, std::ostream& out);
int shape_file_report(const core::Vfs& vfs, const std::string& shape, std::ostream& out);
void shape_report(const formats::ShapeModel& shape, std::ostream& out);

}  // namespace tarvelo::tools
