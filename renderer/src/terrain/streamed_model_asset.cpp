/*
 * Loads one model with its textures for the streamer, choosing the way by the file's extension.
 * Forests and transfers are built as shapes and finished with a single texture, while shapes and
 * repaints are read from files, given their overrides and resolved image by image. Failures are
 * reported in the asset's error text, and standard exceptions as well as others are turned into
 * such an asset at the entry point. The asset also keeps the texture candidates, from which
 * watched_files later lists the files it depends on.
 */
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <tarvelo/core/utf8.h>
#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_descriptor.h>
#include <tarvelo/formats/shapes/shape_file.h>
#include <tarvelo/formats/shapes/shape_override.h>
#include <tarvelo/formats/stock/repaint.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <unordered_set>

namespace tarvelo::renderer {

namespace {

enum class ModelKind { shape, repaint, forest, transfer };

// The extension keeps its dot. Transfer and forest must match exactly, repaint matches in any
// letter case, and whatever remains, including a name without a dot, is a shape.
ModelKind model_kind(const core::VirtualPath& path) {
  const std::string_view name = path.file_name();
  const size_t dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  if (extension == ".transfer") return ModelKind::transfer;
  if (extension == ".forest") return ModelKind::forest;
  if (core::to_lower_utf8(extension) == ".repaint") return ModelKind::repaint;
  return ModelKind::shape;
}

// Per image: 0 unused, 1 used only by full-bright primitives, 2 used by others.
std::vector<uint8_t> classify_images(const formats::ShapeModel& shape) {
  std::vector<uint8_t> classes(shape.images.size(), 0);
  for (const formats::ShapeDraw& draw : shape.draws) {
    // Indices come from the file, so each is checked before use and a draw with a bad one is
    // skipped. Only the first texture of a state is looked at.
    if (draw.prim_state >= shape.prim_states.size()) continue;
    const formats::ShapePrimState& state = shape.prim_states[draw.prim_state];
    if (state.texture_count == 0 || state.first_texture >= shape.textures.size()) continue;
    const uint32_t image = shape.textures[state.first_texture].image;
    if (image >= classes.size()) continue;
    const bool full_bright = state.vtx_state >= 0 && size_t(state.vtx_state) < shape.vtx_states.size() &&
                             shape.vtx_states[size_t(state.vtx_state)].light_material == -8;
    // Class 2 is final: an image drawn by one full-bright and one ordinary primitive ends as 2 in
    // whichever order they come. A vertex state out of range counts as ordinary.
    if (!full_bright)
      classes[image] = 2;
    else if (classes[image] != 2)
      classes[image] = 1;
  }
  return classes;
}

std::string slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Appends the paths of `more` whose keys `into` does not hold yet.
void append_new(std::vector<core::VirtualPath>& into, std::vector<core::VirtualPath> more) {
  std::unordered_set<std::string> keys;
  for (const core::VirtualPath& path : into) keys.insert(path.key);
  for (core::VirtualPath& path : more)
    if (keys.insert(path.key).second) into.push_back(std::move(path));
}

void load_shape_or_repaint(StreamedModelAsset& asset, const core::Vfs& vfs, ModelKind kind,
                           const std::vector<core::VirtualPath>& search_folders, TextureDecodeCache* cache,
                           const TextureVariant& variant) {
  // For a repaint these two are redirected to the shape it names, while asset.path remains the
  // repaint itself.
  core::VirtualPath shape_path = asset.path;
  core::VirtualPath descriptor_path = asset.path.replace_extension(".sd");
  std::vector<TextureReplacement> replacements;
  if (kind == ModelKind::repaint) {
    const std::optional<std::string> bytes = vfs.read(asset.path);
    if (!bytes) {
      asset.error = "cannot read the repaint";
      return;
    }
    formats::Repaint repaint = formats::parse_repaint(*bytes);
    const core::VirtualPath folder = asset.path.parent();
    std::optional<core::VirtualPath> joined;
    // The name is taken relative to the repaint's folder. An empty name and one that cannot be
    // joined end in the same error below.
    if (!repaint.shape.empty()) joined = folder.join(repaint.shape);
    if (!joined) {
      asset.error = "a repaint without a Shape";
      return;
    }
    shape_path = *joined;
    descriptor_path = shape_path.replace_extension(".sd");
    // A description named by the repaint replaces the .sd beside the shape only if its path can be
    // joined.
    if (!repaint.shape_description.empty())
      if (std::optional<core::VirtualPath> named = folder.join(repaint.shape_description))
        descriptor_path = *named;
    // Recorded before anything is read from them, so watched_files lists them even when the shape
    // then fails to load.
    asset.extra_files = {shape_path, descriptor_path};
    replacements = std::move(repaint.texture_replacements);
  }

  // A missing descriptor is no error: the shape then has alternative texture 0 and no lights.
  if (vfs.exists(descriptor_path)) {
    formats::ShapeDescriptor descriptor = formats::load_sd_file(vfs, descriptor_path);
    if (descriptor.shape) {
      // Clamped because the target is signed: 4294967295 becomes 2147483647 here, where a plain
      // cast would give -1.
      asset.alternative_texture =
          int32_t(std::min<uint32_t>(descriptor.shape->alternative_texture, INT32_MAX));
      asset.light_sources = std::move(descriptor.shape->light_sources);
    }
  }
  // Has to follow the descriptor, which may have changed alternative_texture.
  asset.variant_folders = variant_folders(asset.alternative_texture, variant);

  const formats::ShapeBytes body = formats::load_shape_file(vfs, shape_path);
  if (!body.ok) {
    asset.error = body.error.empty() ? "cannot read the shape" : body.error;
    return;
  }
  asset.shape = formats::parse_binary_shape(body.body);
  if (!asset.shape.error.empty() || asset.shape.vertices.empty() || asset.shape.indices.empty() ||
      asset.shape.draws.empty()) {
    // This text is empty when the shape parsed but has no vertices, indices or draws, so a caller
    // has to check the geometry as well as the error.
    asset.error = asset.shape.error;
    return;
  }

  formats::ShapeOverride overrides;
  // Looked up by asset.path, so a repaint is asked for under its own path and not under that of
  // its shape.
  overrides.entries = material_overrides_for(vfs, asset.path);
  asset.previous_light_materials = formats::apply_shape_override(asset.shape, overrides);

  // Runs after the overrides, because the classes depend on the light materials they may change.
  const std::vector<uint8_t> classes = classify_images(asset.shape);
  asset.has_fullbright = std::find(classes.begin(), classes.end(), uint8_t{1}) != classes.end();
  asset.night_folders = night_variant_folders(asset.alternative_texture, asset.has_fullbright, variant);

  // One texture is added per image in the same order, so textures, images and classes share their
  // index.
  asset.textures.reserve(asset.shape.images.size());
  for (size_t i = 0; i < asset.shape.images.size(); ++i) {
    const std::string name = slashed(asset.shape.images[i]);
    // A copy for each image, so that taking NIGHT out for one used only by full-bright primitives
    // leaves the others their full list.
    std::vector<std::string> folders = asset.variant_folders;
    if (variant.fullbright_day && classes[i] == 1) std::erase(folders, std::string("NIGHT"));

    std::string lookup = name;
    std::vector<core::VirtualPath> candidates;
    const TextureReplacement* replacement =
        kind == ModelKind::repaint ? find_repaint_replacement(replacements, name) : nullptr;
    if (replacement) {
      lookup = replacement->replacement;
      // Candidates found from the repaint's path are listed ahead of those found from the shape's;
      // where both give the same file, append_new keeps the first.
      candidates = texture_candidates(asset.path, lookup, search_folders);
      append_new(candidates, texture_candidates(shape_path, lookup, search_folders));
    } else {
      candidates = texture_candidates(shape_path, lookup, search_folders);
    }
    ResolvedTexture texture = resolve_texture(vfs, lookup, std::move(candidates), folders, cache);
    texture.name = name;  // a replaced texture stays filed under the shape's own name
    asset.textures.push_back(std::move(texture));
  }
}

}  // namespace

StreamedModelAsset finish_built_model_asset(const core::Vfs& vfs, const core::VirtualPath& path,
                                            BuiltShape built, BuiltShapeKind kind, TextureDecodeCache* cache,
                                            const TextureVariant& variant) {
  StreamedModelAsset asset;
  asset.path = path;
  if (!built.error.empty()) {
    asset.error = std::move(built.error);
    return asset;
  }
  asset.alternative_texture = kind == BuiltShapeKind::forest ? 252 : 1;
  asset.variant_folders = variant_folders(asset.alternative_texture, variant);
  // Built shapes are not classified, so they are passed as having no full-bright images.
  asset.night_folders = night_variant_folders(asset.alternative_texture, false, variant);

  std::vector<core::VirtualPath> candidates;
  if (built.texture_folder)
    if (std::optional<core::VirtualPath> in_folder = built.texture_folder->join(built.texture_name))
      candidates.push_back(std::move(*in_folder));
  // A forest also gets GLOBAL/TEXTURES as a candidate, after its own texture folder. A transfer
  // has just its own folder, and without one the list stays empty; the texture entry is added all
  // the same.
  if (kind == BuiltShapeKind::forest)
    if (std::optional<core::VirtualPath> global = core::VirtualPath::parse("GLOBAL/TEXTURES"))
      if (std::optional<core::VirtualPath> in_global = global->join(built.texture_name))
        append_new(candidates, {std::move(*in_global)});
  asset.textures.push_back(
      resolve_texture(vfs, built.texture_name, std::move(candidates), asset.variant_folders, cache));
  // Moved last, once the texture has been resolved; after an error above, the asset has no shape
  // and no textures.
  asset.shape = std::move(built.shape);
  return asset;
}

StreamedModelAsset load_streamed_model_asset(const core::Vfs& vfs, const core::VirtualPath& path,
                                             const std::vector<core::VirtualPath>& search_folders,
                                             TextureDecodeCache* cache, const TextureVariant& variant) {
  StreamedModelAsset asset;
  asset.path = path;
  // Content may still exhaust memory or trip a reader; that ends this load, not the worker.
  try {
    switch (model_kind(path)) {
      case ModelKind::forest:
        asset = finish_built_model_asset(vfs, path, build_forest(vfs, path), BuiltShapeKind::forest, cache,
                                         variant);
        break;
      case ModelKind::transfer:
        asset = finish_built_model_asset(vfs, path, build_transfer(vfs, path), BuiltShapeKind::transfer,
                                         cache, variant);
        break;
      case ModelKind::repaint:
        load_shape_or_repaint(asset, vfs, ModelKind::repaint, search_folders, cache, variant);
        break;
      case ModelKind::shape:
        load_shape_or_repaint(asset, vfs, ModelKind::shape, search_folders, cache, variant);
        break;
    }
  } catch (const std::exception& e) {
    // A fresh asset is returned instead of the partly filled one, so the caller sees the path and
    // the error but no half-loaded shape or textures.
    StreamedModelAsset failed;
    failed.path = path;
    failed.error = std::string("loading failed: ") + e.what();
    return failed;
  } catch (...) {
    StreamedModelAsset failed;
    failed.path = path;
    failed.error = "loading failed";
    return failed;
  }
  return asset;
}

// Lists keys whether or not the files exist, and every texture candidate rather than only the one
// in use, so a file that appears later can be matched too. A key may occur more than once.
std::vector<std::string> StreamedModelAsset::watched_files() const {
  std::vector<std::string> keys{path.key, path.replace_extension(".sd").key, override_file_path(path).key};
  for (const core::VirtualPath& file : extra_files) keys.push_back(file.key);
  for (const ResolvedTexture& texture : textures)
    for (const core::VirtualPath& candidate : texture.candidates) keys.push_back(candidate.key);
  return keys;
}

}  // namespace tarvelo::renderer
