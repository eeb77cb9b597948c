#pragma once
// The first, GPU-free stage of loading a model on a worker task: the shape (or a repaint's shape,
// or a built forest or transfer), its descriptor, material overrides, and every texture decoded.

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/shapes/shape_descriptor.h>
#include <tarvelo/formats/shapes/shape_model.h>
#include <tarvelo/renderer/models/built_shape.h>
#include <tarvelo/renderer/models/texture_resolution.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::renderer {

struct StreamedModelAsset {
  core::VirtualPath path;                 // as asked for: shape, repaint, or forest/transfer pseudo path
  formats::ShapeModel shape;              // empty when loading failed
  std::vector<ResolvedTexture> textures;  // one per image of the shape, in image order
  int32_t alternative_texture = 0;
  std::vector<std::string> variant_folders;
  bool has_fullbright = false;  // some image is used only by full-bright primitives
  std::vector<std::string> night_folders;
  std::vector<formats::ShapeDescriptor::LightSource> light_sources;  // the descriptor's, as they are
  std::vector<int32_t> previous_light_materials;                     // per prim state, before the overrides
  std::vector<core::VirtualPath> extra_files;                        // a repaint's shape and descriptor
  std::string error;

  // Path keys the asset depends on: itself, its .sd, its override file, the extra files, and
  // every texture candidate tried.
  std::vector<std::string> watched_files() const;
};

enum class BuiltShapeKind { forest, transfer };

// Loads on the calling thread; bad content ends in the asset's error, never in an exception.
StreamedModelAsset load_streamed_model_asset(const core::Vfs& vfs, const core::VirtualPath& path,
                                             const std::vector<core::VirtualPath>& search_folders,
                                             TextureDecodeCache* cache, const TextureVariant& variant);

// The asset of a built forest or transfer: its one texture from the built folder, and for a
// forest then GLOBAL/TEXTURES, with the seasonal (forest) or snow (transfer) variants.
StreamedModelAsset finish_built_model_asset(const core::Vfs& vfs, const core::VirtualPath& path,
                                            BuiltShape built, BuiltShapeKind kind, TextureDecodeCache* cache,
                                            const TextureVariant& variant);

}  // namespace tarvelo::renderer
