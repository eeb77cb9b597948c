#pragma once
// Shapes built from world-file objects that have no shape file: forests (crossed tree quads
// over an area) and transfers (a texture draped over the terrain). Each has a model path of its
// own, the world file's folder joined with <stem>.<UiD>.forest or <stem>.<UiD>.transfer.

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/shapes/shape_model.h>

#include <optional>
#include <string>

namespace tarvelo::renderer {

// What the forest and transfer builders give.
struct BuiltShape {
  formats::ShapeModel shape;
  std::string texture_name;
  std::optional<core::VirtualPath> texture_folder;
  std::string error;  // empty on success; otherwise the shape is not to be used
};

std::optional<core::VirtualPath> forest_model_path(const core::VirtualPath& world_file, unsigned uid);
std::optional<core::VirtualPath> transfer_model_path(const core::VirtualPath& world_file, unsigned uid);

// Both read the world file and the terrain again and keep nothing between calls; safe on many
// threads at once. The forest takes the installed forest clearance and adds to the tree counts.
BuiltShape build_forest(const core::Vfs& vfs, const core::VirtualPath& model_path);
BuiltShape build_transfer(const core::Vfs& vfs, const core::VirtualPath& model_path);

}  // namespace tarvelo::renderer
