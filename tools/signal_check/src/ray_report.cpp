// Rays along z through a shape at given x, y: every level-0 triangle they meet, nearest first,
// with its texture's alpha there.
#include "shape_loading.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/signal_shapes.h"

#include <algorithm>
#include <ostream>

namespace tarvelo::tools {

namespace {

// Both the prim state and its shader index come from shape data, so each is checked before use;
// "?" stands for either one out of range.
const char* shader_of(const formats::ShapeModel& shape, uint32_t prim_state) {
  if (prim_state >= shape.prim_states.size()) return "?";
  const uint32_t shader = shape.prim_states[prim_state].shader;
  return shader < shape.shader_names.size() ? shape.shader_names[shader].c_str() : "?";
}

}  // namespace

int ray_report(const core::Vfs& vfs, const std::string& shape_path, const std::string& texture_folder,
               const std::string& ray_text, std::ostream& out) {
  const auto shape = load_shape_model(vfs, shape_path);
  if (!shape) return 1;
  // One cache serves all rays, so an image tried for one hit is not loaded again for the next. It
  // points at the shape, which has to outlive it.
  TextureAlphaCache textures;
  textures.shape = &*shape;
  // A folder that is no content path finds no image: every textured hit shows -2.
  if (const auto folder = core::VirtualPath::parse(texture_folder)) {
    textures.texture_folder = *folder;
    textures.vfs = &vfs;
  }
  const std::vector<ShapeTriangle> triangles = level0_triangles(*shape);
  for (const auto& [x, y] : parse_rays(ray_text)) {
    out << printf_text("ray x %.3f y %.3f:\n", x, y);
    std::vector<RayHit> hits;
    for (const ShapeTriangle& t : triangles) {
      const auto w = xy_weights(t, x, y);
      // The ray misses this triangle, or the triangle is edge-on to it.
      if (!w) continue;
      const double a = w->first, b = w->second;
      // Blends a corner value with the ray's weights: a = b = 0.25 and corner values 1, 2, 3 give
      // 0.5 + 0.5 + 0.75 = 1.75.
      const auto mix = [&](double p0, double p1, double p2) {
        return static_cast<float>((1 - a - b) * p0 + a * p1 + b * p2);
      };
      // The values follow RayHit's field order, v before u and z last; swapped floats would still
      // compile.
      hits.push_back({mix(t.uv[0].v, t.uv[1].v, t.uv[2].v), mix(t.uv[0].u, t.uv[1].u, t.uv[2].u),
                      shape->draws[t.draw].prim_state, t.draw, mix(t.p[0].z, t.p[1].z, t.p[2].z)});
    }
    // Hits at equal z fall back to draw and prim state, which keeps the printed order repeatable.
    std::sort(hits.begin(), hits.end(), ray_hit_less);
    for (const RayHit& h : hits)
      out << printf_text("  z %7.3f  draw %zu prim %u %-14s uv %.3f %.3f alpha %d\n", h.z,
                         static_cast<size_t>(h.draw), h.prim_state, shader_of(*shape, h.prim_state), h.u, h.v,
                         texture_alpha_at(textures, h.prim_state, h.u, h.v));
  }
  return 0;
}

}  // namespace tarvelo::tools
