#include "models/built_shape_source.h"

#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/renderer/terrain/terrain_sampler.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer {

namespace {

// Past this many wrap steps for one tree the wrap is taken in one go, in double precision:
// content with a sliver of an area would otherwise keep a worker busy for good, and a float
// walk far out no longer changes when the width is taken off.
constexpr double max_wrap_steps = 1.0e5;

// Brings the walk back into the area: L wraps across the width, moving M on by the rows it
// passed, and M wraps across the depth.
void wrap_walk(float& L, float& M, float W, float D, float tw, float edge) {
  if (L > W - edge && (double(L) - (double(W) - edge)) / W > max_wrap_steps) {
    const double steps = std::ceil((double(L) - (double(W) - edge)) / W);
    const double m = double(M) + (double(L) / W - (steps - 1) / 2) * steps * tw;
    const double l = std::clamp(double(L) - steps * W, double(W) - edge - W, double(W) - edge);
    L = float(l);
    M = float(m);
  }
  while (L > W - edge) {
    M = M + (L / W) * tw;
    L = L - W;
  }
  if (L < edge) L = edge;
  if (M > D - edge && (double(M) - (double(D) - edge)) / D > max_wrap_steps) {
    const double m = double(M) - std::ceil((double(M) - (double(D) - edge)) / D) * D;
    M = float(std::clamp(m, double(D) - edge - D, double(D) - edge));
  }
  while (M > D - edge) M = M - D;
  if (M < edge) M = M + tw;
}

void append_tree(formats::ShapeModel& shape, float x, float y, float z, float hw, float th) {
  static const float uv[4][2] = {{0, 0.99f}, {1, 0.99f}, {1, 0}, {0, 0}};
  const float corners[8][3] = {{x, y, z + hw}, {x, y, z - hw}, {x, y + th, z - hw}, {x, y + th, z + hw},
                               {x - hw, y, z}, {x + hw, y, z}, {x + hw, y + th, z}, {x - hw, y + th, z}};
  const uint32_t base = uint32_t(shape.vertices.size());
  for (int k = 0; k < 8; ++k)
    shape.vertices.push_back(
        detail::built_vertex(corners[k][0], corners[k][1], corners[k][2], uv[k % 4][0], uv[k % 4][1]));
  // Both quads, each from both sides.
  static const uint32_t quads[24] = {0, 1, 3, 1, 2, 3, 3, 1, 0, 3, 2, 1, 4, 5, 7, 5, 6, 7, 7, 5, 4, 7, 6, 5};
  for (uint32_t index : quads) shape.indices.push_back(base + index);
}

}  // namespace

BuiltShape build_forest(const core::Vfs& vfs, const core::VirtualPath& model_path) {
  BuiltShape built;
  const detail::BuiltSource source =
      detail::read_built_source(vfs, model_path, formats::kWorldForest, "forest");
  if (!source.error.empty()) {
    built.error = source.error;
    return built;
  }
  const formats::WorldObjectPlacement& forest = source.placement();
  if (!forest.forest_valid) {
    built.error = "forest without TreeTexture, ScaleRange, Population or TreeSize";
    return built;
  }
  built.texture_name = forest.tree_texture;
  built.texture_folder = source.texture_folder;

  const float W = std::fabs(forest.area_width), D = std::fabs(forest.area_height);
  const float tw = std::fabs(forest.tree_width), th = std::fabs(forest.tree_height);
  const uint32_t p = forest.population;
  // An area without width or depth has nowhere to put a tree (and would never end the walk).
  if (!(tw > 0) || p == 0 || !(W > 0) || !(D > 0) || !std::isfinite(W) || !std::isfinite(D) ||
      !std::isfinite(tw)) {
    built.error = "forest of nothing";
    return built;
  }

  const float hw = tw / 2;
  const float cells = (D / tw + 1) * (W / tw + 1);
  const float step = cells / float(p) * tw;
  const float edge = tw / 4;
  float L = W / 4, M = W / 4;

  const ForestClearanceView clearance = forest_clearance();
  const double keep_off = double(clearance.distance) + double(hw);
  const double search_radius = keep_off + 1;

  TerrainSampler terrain(std::shared_ptr<const core::Vfs>(std::shared_ptr<const core::Vfs>{}, &vfs),
                         source.terrain_folder);
  const std::array<double, 4> rotation = detail::placement_rotation(forest);
  const int tile_x = source.tile.tile_x, tile_z = source.tile.tile_z;

  formats::ShapeModel& shape = built.shape;
  shape.vertices.reserve(size_t(p) * 8);
  shape.indices.reserve(size_t(p) * 24);
  uint64_t removed = 0;
  for (uint32_t i = 0; i < p; ++i) {
    wrap_walk(L, M, W, D, tw, edge);
    const float x = L - W / 2, z = M - D / 2;
    const detail::Vec3d offset = detail::rotate(rotation, {x, 0, z});
    bool keep = true;
    if (clearance.clearance) {
      const double ax = double(tile_x) * 2048 + forest.x + offset.x;
      const double az = double(tile_z) * 2048 + forest.z + offset.z;
      keep = !(clearance.clearance->distance_to(ax, az, search_radius) < keep_off);
    }
    if (keep) {
      const std::optional<float> ground =
          terrain.height_at(tile_x, tile_z, forest.x + offset.x, forest.z + offset.z);
      const float y = ground ? float(double(*ground) - forest.y) : 0.0f;
      append_tree(shape, x, y, z, hw, th);
    } else {
      ++removed;
    }
    // Removed trees advance the walk too, so removing some never moves the others.
    const float sgn = (i + 1) % 2 == 1 ? -1.0f : 1.0f;
    L = L + float(i + 1) * step + sgn * hw;
    M = M + step + sgn * hw;
  }
  count_forest_trees(uint64_t(p) - removed, removed);

  if (shape.indices.empty()) {
    for (int k = 0; k < 3; ++k) shape.vertices.push_back(detail::built_vertex(0, 0, 0, 0, 0));
    shape.indices = {0, 1, 2};
  }
  detail::finish_built_shape(shape, built.texture_name, {"FOREST", -9, 1, 1500.0f});
  return built;
}

}  // namespace tarvelo::renderer
