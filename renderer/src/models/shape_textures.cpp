// Shape textures on the GPU: uploads (BC1 where the device takes it, else RGBA8 with its mip
// levels) and the cache that lets every model showing a file share one texture.

#include "model_renderer_impl.h"

#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/texture_resolution.h"

#include <tarvelo/formats/textures/ace_reader.h>

#include <cstdio>

namespace tarvelo::renderer {

namespace {

void print_line(const std::string& line) {
  // Text and newline go out in one call, so that lines printed by concurrent tasks do not split
  // each other.
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

// Tries BC1 first and RGBA8 second, and returns null when neither gives a texture. It does not
// touch the cache; the callers store the result.
std::shared_ptr<GpuTexture> upload_shape_texture(const ModelRenderer& renderer, const core::VirtualPath& path,
                                                 const formats::AceImage& image) {
  const std::string_view label = path.file_name();
  auto texture = std::make_shared<GpuTexture>();
  // Takes both compressed levels in the file and a device that accepts BC formats; otherwise RGBA8
  // is used without a message.
  if (!image.dxt1_levels.empty() && renderer.bc_textures()) {
    texture->upload =
        upload_texture_bc1(renderer.device(), image.width, image.height, image.dxt1_levels, label);
    if (texture->upload.texture.texture) {
      for (const formats::AceBytes& level : image.dxt1_levels) texture->bytes += level.size();
    } else {
      print_line("texture '" + path.text + "': as BC1: " + texture->upload.error + "; as RGBA8");
    }
  }
  // Reached when BC1 was not tried and also when it failed; in the second case the new upload
  // replaces the failed one.
  if (!texture->upload.texture.texture) {
    texture->upload =
        upload_texture_rgba8(renderer.device(), {image.width, image.height, &image.pixels, &image.mips},
                             label, texture_format_rgba8);
    // Counts the base image and its mip levels: 4x4 pixels with 2x2 and 1x1 mips make 64 + 16 + 4
    // = 84 bytes. memory_statistics sums this field.
    texture->bytes = image.pixels.size();
    for (const formats::AceBytes& level : image.mips) texture->bytes += level.size();
  }
  if (!texture->upload.texture.texture) {
    print_line("texture '" + path.text + "': upload failed (" + texture->upload.error + ")");
    return nullptr;
  }
  texture->view = wgpuTextureCreateView(texture->upload.texture.texture, nullptr);
  texture->trains = path.key.starts_with("trains/");
  return texture;
}

std::shared_ptr<GpuTexture> ModelRenderer::Impl::cached_texture(const std::string& key) const {
  std::lock_guard lock(mutex);
  auto found = texture_cache.find(key);
  // An unknown key and a texture that has since been freed both give null, so callers treat them
  // alike and upload again.
  return found == texture_cache.end() ? nullptr : found->second.lock();
}

// Callers must go on with the returned texture, which may be another than the one passed in.
std::shared_ptr<GpuTexture> ModelRenderer::Impl::store_texture(const std::string& key,
                                                               std::shared_ptr<GpuTexture> texture,
                                                               bool keep_existing) {
  std::lock_guard lock(mutex);
  // A new key creates an empty weak pointer, whose lock gives null, so the first store needs no
  // separate case.
  std::weak_ptr<GpuTexture>& entry = texture_cache[key];
  // Uploads run outside the lock, so two tasks can both miss and upload the same file. The first
  // to store wins, and the second drops its copy and shares the live one.
  if (keep_existing)
    if (std::shared_ptr<GpuTexture> live = entry.lock()) return live;  // another task was quicker
  // The cache stays weak: a texture lives as long as some model or caller holds it.
  entry = texture;
  return texture;
}

int32_t ModelRenderer::resolve_model_texture(const ResolvedTexture& texture,
                                             std::shared_ptr<GpuTexture>& out) const {
  if (!impl_ || !texture.found) return int32_t(texture_status_fallback);
  const core::VirtualPath& path = *texture.found;
  // The cache is asked before the image is checked, so a live texture serves even an asset that
  // carries no decoded image. A miss sets `out` to null, which the failure returns below rely on.
  if ((out = impl_->cached_texture(path.key))) return int32_t(texture_status_uploaded);
  if (!texture.image) {
    print_line("texture '" + path.text + "': " + texture.error);
    return int32_t(texture_status_failed);
  }
  std::shared_ptr<GpuTexture> uploaded = upload_shape_texture(*this, path, *texture.image);
  if (!uploaded) return int32_t(texture_status_failed);
  out = impl_->store_texture(path.key, std::move(uploaded), true);
  return int32_t(texture_status_uploaded);
}

std::shared_ptr<GpuTexture> ModelRenderer::shared_texture(const core::Vfs& vfs,
                                                          const core::VirtualPath& path) {
  if (!impl_) return nullptr;
  if (std::shared_ptr<GpuTexture> live = impl_->cached_texture(path.key)) return live;
  // The file is read and decoded only after a cache miss; a failed decode has no image and ends as
  // null in cache_texture.
  const formats::AceDecodeResult decoded = formats::load_ace(vfs, path);
  return cache_texture(path, decoded);
}

std::shared_ptr<GpuTexture> ModelRenderer::cache_texture(const core::VirtualPath& path,
                                                         const formats::AceDecodeResult& decoded) {
  if (!impl_ || !decoded.image) return nullptr;
  return cache_texture(path, *decoded.image);
}

std::shared_ptr<GpuTexture> ModelRenderer::cache_texture(const core::VirtualPath& path,
                                                         const formats::AceImage& image) {
  if (!impl_) return nullptr;
  std::shared_ptr<GpuTexture> uploaded = upload_shape_texture(*this, path, image);
  if (!uploaded) return nullptr;
  // Replaces a live entry, unlike resolve_model_texture: later lookups get the new texture, while
  // models that hold the old one keep it.
  return impl_->store_texture(path.key, std::move(uploaded), false);
}

}  // namespace tarvelo::renderer
