/*
 * Gives models built from world objects a path of their own and finds the object again from that
 * path. The path functions put the UiD between the world file's stem and a new ending;
 * read_built_source takes such a name apart, loads the world tile and looks the object up. The
 * remaining helpers rotate points and make vertices, and finish_built_shape wraps finished
 * geometry in the tables a shape needs.
 */
#include "built_shape_source.h"

#include <algorithm>
#include <limits>

namespace tarvelo::renderer {

namespace {

// The world file a.w with UiD 12 and the ending .forest gives a.12.forest in the same folder.
std::optional<core::VirtualPath> built_model_path(const core::VirtualPath& world_file, unsigned uid,
                                                  const char* ending) {
  const std::string_view name = world_file.file_name();
  const size_t dot = name.rfind('.');
  const std::string stem(dot == std::string_view::npos ? name : name.substr(0, dot));
  return world_file.parent().join(stem + "." + std::to_string(uid) + ending);
}

// Digits from the start of the text, saturating at the largest UiD; 0 without digits.
uint32_t leading_uid(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at each step keeps the next value * 10 far inside 64 bits, however many digits
    // follow.
    value = std::min<uint64_t>(value * 10 + uint64_t(c - '0'), std::numeric_limits<uint32_t>::max());
  }
  return uint32_t(value);
}

}  // namespace

std::optional<core::VirtualPath> forest_model_path(const core::VirtualPath& world_file, unsigned uid) {
  return built_model_path(world_file, uid, ".forest");
}

std::optional<core::VirtualPath> transfer_model_path(const core::VirtualPath& world_file, unsigned uid) {
  return built_model_path(world_file, uid, ".transfer");
}

namespace detail {

// Undoes built_model_path: a.12.forest loses its ending, then splits at the first dot into a.w and
// UiD 12. On failure, error is set and object does not hold a found index, so callers check error
// first.
BuiltSource read_built_source(const core::Vfs& vfs, const core::VirtualPath& model_path,
                              formats::WorldObjectKind kind, const char* noun) {
  BuiltSource source;
  std::string_view name = model_path.file_name();
  const size_t last_dot = name.rfind('.');
  if (last_dot != std::string_view::npos) name = name.substr(0, last_dot);
  const size_t first_dot = name.find('.');
  if (first_dot == std::string_view::npos) {
    source.error = std::string("not a ") + noun + " path";
    return source;
  }
  const uint32_t uid = leading_uid(name.substr(first_dot + 1));
  const std::optional<core::VirtualPath> world_file =
      model_path.parent().join(std::string(name.substr(0, first_dot)) + ".w");
  if (!world_file) {
    source.error = "bad world file";
    return source;
  }
  source.world_file = *world_file;
  source.tile = formats::load_world_tile(vfs, *world_file);
  if (!source.tile.error.empty()) {
    source.error = source.tile.error;
    return source;
  }
  // Both kind and UiD must match, and the first such object wins.
  const auto found =
      std::find_if(source.tile.objects.begin(), source.tile.objects.end(),
                   [&](const formats::WorldObjectPlacement& o) { return o.kind == kind && o.uid == uid; });
  if (found == source.tile.objects.end()) {
    source.error = std::string(noun) + " " + std::to_string(uid) + " not in " + world_file->text;
    return source;
  }
  // Kept as an index, which stays valid when source and its tile are moved or copied.
  source.object = size_t(found - source.tile.objects.begin());

  // The world file lies in <route>/WORLD.
  const core::VirtualPath route = world_file->parent().parent();
  source.texture_folder = route.join("TEXTURES");
  source.terrain_folder = route.join("TILES").value_or(route);
  return source;
}

// Rotates v by a quaternion stored x, y, z, w, as v + 2 * (w * (a x v) + a x (a x v)), which needs
// unit length. A quarter turn about y takes (1, 0, 0) to (0, 0, -1).
Vec3d rotate(const std::array<double, 4>& q, const Vec3d& v) {
  const Vec3d a{q[0], q[1], q[2]};
  auto cross = [](const Vec3d& l, const Vec3d& r) {
    return Vec3d{l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x};
  };
  const Vec3d av = cross(a, v);
  const Vec3d aav = cross(a, av);
  const double w = q[3];
  return {v.x + 2 * (w * av.x + aav.x), v.y + 2 * (w * av.y + aav.y), v.z + 2 * (w * av.z + aav.z)};
}

// Negating the vector part of a unit quaternion gives the opposite turn, so rotate with this
// result undoes the stored rotation.
std::array<double, 4> placement_rotation(const formats::WorldObjectPlacement& object) {
  return {-double(object.rotation[0]), -double(object.rotation[1]), -double(object.rotation[2]),
          double(object.rotation[3])};
}

formats::ShapeVertex built_vertex(float x, float y, float z, float u, float v) {
  formats::ShapeVertex vertex;
  vertex.position = {x, y, z};
  vertex.uv = {u, v};
  vertex.normal = {0, 1, 0};
  vertex.colour1 = 0xFFFFFFFFu;
  vertex.colour2 = 0xFF000000u;
  return vertex;
}

// Call this after the indices are complete, because the single draw takes their count here. Each
// table filled here gets one entry, which is why the references between them are 0.
void finish_built_shape(formats::ShapeModel& shape, const std::string& image, const BuiltMaterial& material) {
  formats::ShapeMatrix identity;
  // Three rows of an identity rotation, then a zero offset.
  const float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::copy(std::begin(rows), std::end(rows), identity.transform);
  identity.name = material.matrix_name;
  shape.matrices = {identity};
  // -1 marks the one matrix as having no parent.
  shape.hierarchy = {-1};
  shape.images = {image};
  shape.texture_filter_names = {"MipLinear"};
  shape.textures = {formats::ShapeTexture{0, 0, -3.0f}};
  shape.shader_names = {"BlendATexDiff"};
  shape.vtx_states = {formats::ShapeVtxState{0, 0, material.light_material, 0}};
  formats::ShapePrimState state;
  state.flags = 0;
  state.first_texture = 0;
  state.texture_count = 1;
  state.shader = 0;
  state.vtx_state = 0;
  state.alpha_test_mode = material.alpha_test_mode;
  state.z_buffer_mode = 1;
  shape.prim_states = {state};
  shape.draws = {formats::ShapeDraw{0, uint32_t(shape.indices.size()), 0, 0, 0}};
  shape.lod_distances = {material.distance_level};
}

}  // namespace detail
}  // namespace tarvelo::renderer
