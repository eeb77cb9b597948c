// Signal lights that sit behind a surface of their own shape: the lamp is drawn, but the glass
// (or the hood) in front of it hides it.
#include "route_config.h"
#include "shape_loading.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/signal_shapes.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>

namespace tarvelo::tools {

namespace {

constexpr double kLightRadius = 0.02;  // smaller lights are never examined
constexpr double kGlassReach = 0.15;   // how far in front of a light a surface still counts

// Changes A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The route's own SHAPES folder is tried before the global one, so a route's file wins over a
// global file of the same name. Nothing is returned when neither folder has it.
std::optional<core::VirtualPath> find_signal_shape(const core::Vfs& vfs, const core::VirtualPath& route,
                                                   const std::string& file) {
  for (const char* folder : {"SHAPES", "../../GLOBAL/SHAPES"}) {
    const auto dir = route.join(folder);
    if (!dir) continue;
    const auto path = dir->join(file);
    if (path && vfs.exists(*path)) return path;
  }
  return std::nullopt;
}

// Finds the first matrix whose name equals the sub-object's, ignoring ASCII case, and takes its
// translation from elements 9 to 11. Without a match a default point is returned.
formats::ShapeVec3 head_offset(const formats::ShapeModel& shape, const std::string& sub_object) {
  const std::string name = lower_ascii(sub_object);
  for (const formats::ShapeMatrix& m : shape.matrices)
    if (lower_ascii(m.name) == name) return {m.transform[9], m.transform[10], m.transform[11]};
  return {};
}

// Six decimals make a stable text key: positions that print alike count as the same place.
std::string fixed(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

// The farthest surface within reach in front of the light at (x, y, z); z itself when none.
double glass_in_front(const std::vector<ShapeTriangle>& glass, double x, double y, double z) {
  // In front means further from zero on the light's own side. For a light at z -0.10 and a surface
  // at -0.15, s is -1 and the distance (-0.15 + 0.10) * -1 = 0.05 counts as in front and within
  // reach.
  const double s = z < 0 ? -1.0 : 1.0;
  double best = z;
  for (const ShapeTriangle& t : glass) {
    const auto w = xy_weights(t, x, y);
    if (!w) continue;
    const auto [a, b] = *w;
    // The weights a and b belong to corners 1 and 2; corner 0 takes the rest, so the three add up
    // to 1.
    const double depth = (1 - a - b) * t.p[0].z + a * t.p[1].z + b * t.p[2].z;
    if ((depth - z) * s > 0 && (depth - z) * s <= kGlassReach && (depth - best) * s > 0) best = depth;
  }
  return best;
}

}  // namespace

int lens_report(const core::Vfs& vfs, const std::string& route, std::ostream& out) {
  const RouteConfig loaded = load_route_config(vfs, route);
  const auto& folder = loaded.folder;
  const formats::SignalConfig& config = loaded.config;
  if (!config.error.empty()) {
    out << printf_text("sigcfg: %s\n", config.error.c_str());
    return 1;
  }
  size_t shapes = 0, lights = 0, behind = 0;
  std::set<std::string> seen;
  for (const formats::SignalShape& signal_shape : config.signal_shapes) {
    // The folder can be dereferenced here because a route path that does not parse sets
    // config.error, which has already returned.
    const auto path = find_signal_shape(vfs, *folder, signal_shape.shape_file);
    if (!path) continue;
    const auto shape = load_shape_model(vfs, *path);
    if (!shape) continue;
    ++shapes;
    const std::vector<ShapeTriangle> glass = level0_triangles(*shape);
    for (const formats::SignalSubObject& sub : signal_shape.sub_objects) {
      if (sub.kind != formats::SignalSubObjectKind::SIGNAL_HEAD) continue;
      const formats::SignalType* type = config.find_signal_type(sub.signal_type);
      if (!type) continue;
      const formats::ShapeVec3 head = head_offset(*shape, sub.name);
      for (const formats::SignalLight& light : type->lights) {
        // Written as a negation so that a NaN radius is skipped too.
        if (!(light.radius > kLightRadius)) continue;
        // A light's x and z are subtracted from the head's position while its y is added.
        const double x = double{head.x} - light.x;
        const double y = double{head.y} + light.y;
        const double z = double{head.z} - light.z;
        // The key holds type, light index, x and y, so a light that several shapes place at the
        // same spot is counted and reported once.
        if (!seen.insert(type->name + "/" + std::to_string(light.index) + "/" + fixed(x) + "/" + fixed(y))
                 .second)
          continue;
        ++lights;
        const double best = glass_in_front(glass, x, y, z);
        // An exact comparison works because the search starts from z and hands back that same
        // value when no surface qualifies.
        if (best == z) continue;
        ++behind;
        out << printf_text("  %-40s %-28s light %u (%s): %3ld mm behind the glass\n",
                           signal_shape.shape_file.c_str(), type->display_name.c_str(),
                           static_cast<unsigned>(light.index), light.name.c_str(),
                           std::lround(std::abs(best - z) * 1000.0));
      }
    }
  }
  out << printf_text("%zu shapes, %zu lights, %zu behind a surface\n", shapes, lights, behind);
  return 0;
}

}  // namespace tarvelo::tools
