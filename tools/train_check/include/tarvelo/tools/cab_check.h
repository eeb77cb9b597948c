#pragma once
// The cab check: where an engine's 3D cab lies, which interior items have no node in its shape,
// the shape's extent, the surfaces under the chairs, the doors, windows and rooms.

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_model.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace tarvelo::tools {

// Lower-cased (ASCII) node name -> node index; a later node of the same name wins.
using NodeIndex = std::map<std::string, size_t>;
NodeIndex build_node_index(const formats::ShapeModel& shape);

struct ShapeTriangle {
  std::array<float, 9> points{};  // x, y, z of each corner in the shape's frame
};

// The triangles of the first distance level, carried through their nodes to the root.
std::vector<ShapeTriangle> shape_triangles(const formats::ShapeModel& shape);

// The surfaces above and below the point in the x-z plane, and the first 16 heights there.
void report_surfaces(const std::vector<ShapeTriangle>& triangles, const std::string& label,
                     const std::array<float, 3>& point, std::ostream& out);

// --cab: `args` are the TRAINSET folder, the engine and the shape-detail options.
int cab_check(const core::Vfs& vfs, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err);

}  // namespace tarvelo::tools
