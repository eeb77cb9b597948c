#pragma once
// What the forest and transfer builders share: finding their world-file object from the model
// path, the route's folders, the object's rotation, and the one-texture shape tables.

#include "tarvelo/renderer/models/built_shape.h"

#include <tarvelo/formats/world/world_tile.h>

#include <array>
#include <string>

namespace tarvelo::renderer::detail {

struct BuiltSource {
  core::VirtualPath world_file;
  formats::WorldTile tile;
  size_t object = 0;                                // index into tile.objects
  std::optional<core::VirtualPath> texture_folder;  // <route>/TEXTURES
  core::VirtualPath terrain_folder;                 // <route>/TILES, else the route folder
  std::string error;

  const formats::WorldObjectPlacement& placement() const { return tile.objects[object]; }
};

// The world file and object that a model path names; `noun` is "forest" or "transfer".
BuiltSource read_built_source(const core::Vfs& vfs, const core::VirtualPath& model_path,
                              formats::WorldObjectKind kind, const char* noun);

struct Vec3d {
  double x = 0, y = 0, z = 0;
};

// v + 2 (w (a × v) + a × (a × v)) with a = (q[0], q[1], q[2]) and w = q[3].
Vec3d rotate(const std::array<double, 4>& q, const Vec3d& v);
// The object's rotation into the route's axes: its QDirection with the vector part negated.
std::array<double, 4> placement_rotation(const formats::WorldObjectPlacement& object);

formats::ShapeVertex built_vertex(float x, float y, float z, float u, float v);

struct BuiltMaterial {
  const char* matrix_name;
  int32_t light_material;
  uint32_t alpha_test_mode;
  float distance_level;
};

// The single matrix, texture, state and primitive over all of the shape's indices.
void finish_built_shape(formats::ShapeModel& shape, const std::string& image, const BuiltMaterial& material);

}  // namespace tarvelo::renderer::detail
