// The frame's instance list: begin_frame, the submit family and the setters of the last instance.

#include "model_renderer_impl.h"

#include "tarvelo/renderer/models/instance_pose.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace tarvelo::renderer {

namespace {

// Keeps the shape's node order, so a part number can index the result directly.
std::vector<glm::mat4> rest_matrices(const formats::ShapeModel& shape) {
  std::vector<glm::mat4> matrices;
  matrices.reserve(shape.matrices.size());
  for (const formats::ShapeMatrix& m : shape.matrices) matrices.push_back(shape_matrix(m));
  return matrices;
}

bool has_nodes(const RenderModel& model) {
  const std::shared_ptr<const formats::ShapeModel> shape = model.shape();
  return shape && !shape->matrices.empty();
}

}  // namespace

// Must run before the frame's submissions, because append_instance measures level distances from
// the eye stored here. Lighting is copied, or reset to defaults when absent. The side lists are
// cleared together with the instances, since instances refer to them by offset, and clearing
// prepared makes the next draw prepare again.
void ModelRenderer::begin_frame(const FrameView& view) {
  if (!impl_) return;
  Impl& r = *impl_;
  r.view_projection = view.view_projection;
  r.eye = view.eye;
  r.lighting = view.lighting ? *view.lighting : FrameLighting{};
  r.prepared = false;
  r.drawn = false;
  r.instances.clear();
  r.texture_overrides.clear();
  r.self_lit_parts.clear();
  r.hidden_parts.clear();
  r.kept_models.clear();
  r.locals.clear();
}

// Instances hold raw model pointers, and this list shares ownership so that those pointers stay
// valid until the next begin_frame. Only the previous entry is compared: submitting A, A, B, A
// stores A, B, A, which is harmless repetition.
void ModelRenderer::Impl::keep(const std::shared_ptr<RenderModel::Impl>& model) {
  if (kept_models.empty() || kept_models.back() != model) kept_models.push_back(model);
}

void ModelRenderer::Impl::append_instance(const RenderModel& model, const glm::mat4& placement) {
  const std::shared_ptr<RenderModel::Impl>& data = model.impl();
  keep(data);
  uint32_t level = 0;
  if (data->distance_levels.size() >= 2) {
    // The level is chosen from the centre of the model's bounds after placement, not from the
    // placement's origin, which may lie far from the geometry.
    const glm::vec3 centre(placement * glm::vec4(data->bounds[0], data->bounds[1], data->bounds[2], 1.0f));
    level = distance_level(data->distance_levels, glm::distance(eye, centre));
  }
  ModelInstance& instance = instances.emplace_back();
  instance.model = data.get();
  instance.transform = placement;
  // The level is stored in one byte, so it is clamped to 255 first; a plain cast would wrap 256
  // round to level 0.
  instance.level = uint8_t(std::min<uint32_t>(level, 255));
}

void ModelRenderer::Impl::append_pose(const RenderModel::Impl& model,
                                      const std::vector<glm::mat4>& node_matrices) {
  append_pose_locals(node_matrices, model.animation->hierarchy, locals);
}

void ModelRenderer::submit(const RenderModel& model, const glm::mat4& placement) {
  if (impl_ && !model.empty()) impl_->append_instance(model, placement);
}

// Poses the nodes from animation 0 at the given frame. A model without nodes has nothing to pose
// and is submitted as it stands.
void ModelRenderer::submit_animated(const RenderModel& model, const glm::mat4& placement, float frame) {
  if (!impl_ || model.empty()) return;
  if (!has_nodes(model)) {
    impl_->append_instance(model, placement);
    return;
  }
  std::vector<glm::mat4> matrices;
  for (const formats::ShapeMatrix& m : model.shape()->pose_at(0, frame)) matrices.push_back(shape_matrix(m));
  // The offset is taken before append_pose grows the list. If 40 locals are already stored, this
  // instance's node n is found at 40 + n.
  const int64_t first = int64_t(impl_->locals.size());
  impl_->append_pose(*model.impl(), matrices);
  impl_->append_instance(model, placement);
  impl_->instances.back().locals_first = first;
}

// Starts from the rest pose and changes only the parts named in the overrides, still relative to
// their parents, so that append_pose carries a changed part's movement on to its children. With no
// overrides or no nodes, no locals are appended and the instance keeps its default locals_first.
void ModelRenderer::Impl::submit_parts(const RenderModel& model, const glm::mat4& placement,
                                       std::span<const PartOverride> overrides) {
  if (overrides.empty() || !has_nodes(model)) {
    append_instance(model, placement);
    return;
  }
  const formats::ShapeModel& shape = *model.shape();
  std::vector<glm::mat4> matrices = rest_matrices(shape);
  for (const PartOverride& o : overrides) {
    if (o.part < 0 || size_t(o.part) >= matrices.size()) continue;
    glm::mat4& m = matrices[size_t(o.part)];
    if (o.frame >= 0.0f && !shape.animations.empty())
      m = shape_matrix(shape.node_matrix_at(0, size_t(o.part), o.frame));
    // The override matrix is applied in the part's own space, on top of the rest or animated
    // matrix. Repeated entries for one part accumulate, except that an entry with a usable frame
    // discards what earlier entries did.
    m = m * o.matrix;
  }
  const int64_t first = int64_t(locals.size());
  append_pose(*model.impl(), matrices);
  append_instance(model, placement);
  instances.back().locals_first = first;
}

void ModelRenderer::submit_parts(const RenderModel& model, const glm::mat4& placement,
                                 std::span<const PartOverride> overrides) {
  if (impl_ && !model.empty()) impl_->submit_parts(model, placement, overrides);
}

// Records the self-lit and hidden parts as ranges in the shared lists, then submits the instance
// that refers to them. The list sizes are read first because the ranges start there: with 5 hidden
// parts stored and 2 added, the instance gets first 5 and count 2. Returns false if no instance
// was appended.
bool ModelRenderer::Impl::submit_posed(const RenderModel& model, const glm::mat4& placement,
                                       std::span<const PartOverride> overrides) {
  const uint32_t self_lit_before = uint32_t(self_lit_parts.size());
  const uint32_t hidden_before = uint32_t(hidden_parts.size());
  const size_t instances_before = instances.size();
  const auto shown = [&](int32_t part) {
    return std::any_of(overrides.begin(), overrides.end(),
                       [&](const PartOverride& o) { return o.shown && o.part == part; });
  };
  for (const PartOverride& o : overrides) {
    if (o.part < 0) continue;
    if (o.self_lit) self_lit_parts.push_back(uint32_t(o.part));
    // A shown entry for the same part wins over a hidden one, wherever the two stand in the list.
    if (o.hidden && !shown(o.part)) hidden_parts.push_back(uint32_t(o.part));
  }
  submit_parts(model, placement, overrides);
  if (instances.size() == instances_before) return false;
  ModelInstance& instance = instances.back();
  instance.self_lit_first = self_lit_before;
  instance.self_lit_count = uint32_t(self_lit_parts.size()) - self_lit_before;
  instance.hidden_first = hidden_before;
  instance.hidden_count = uint32_t(hidden_parts.size()) - hidden_before;
  return true;
}

void ModelRenderer::submit_posed(const RenderModel& model, const glm::mat4& placement,
                                 std::span<const PartOverride> overrides) {
  if (impl_ && !model.empty()) impl_->submit_posed(model, placement, overrides);
}

void ModelRenderer::submit_with_parts(const RenderModel& model, const glm::mat4& placement,
                                      std::span<const PartOverride> overrides,
                                      std::span<const TextureOverride> textures, int32_t late) {
  if (!impl_ || model.empty() || !impl_->submit_posed(model, placement, overrides)) return;
  ModelInstance& instance = impl_->instances.back();
  instance.late = late == 1;
  if (textures.empty()) return;
  // The start must be read before the insert below, which moves the end of the shared list.
  instance.texture_overrides_first = uint32_t(impl_->texture_overrides.size());
  instance.texture_overrides_count = uint32_t(textures.size());
  impl_->texture_overrides.insert(impl_->texture_overrides.end(), textures.begin(), textures.end());
}

void ModelRenderer::submit_marked(const RenderModel& model, const glm::mat4& placement) {
  if (!impl_ || model.empty()) return;
  impl_->append_instance(model, placement);
  impl_->instances.back().shadow_only = true;
}

// This setter and the two below change whichever instance was appended last, so they belong
// directly after its submission. A submission of an empty model appends nothing, and the last
// instance is then still the earlier one.
void ModelRenderer::set_last_instance_object(int32_t owner) {
  if (impl_ && !impl_->instances.empty()) impl_->instances.back().owner = owner;
}

void ModelRenderer::set_portal(int32_t portal) {
  if (impl_ && !impl_->instances.empty()) impl_->instances.back().portal = portal;
}

void ModelRenderer::set_object_flags(uint32_t flags, bool decal) {
  if (!impl_ || impl_->instances.empty()) return;
  impl_->instances.back().object_flags = flags;
  impl_->instances.back().decal = decal;
}

}  // namespace tarvelo::renderer
