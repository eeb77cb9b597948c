// Terrain textures: found for the season and weather, decoded once on a background task, uploaded
// on first use when ready, and paired into cached group-0 bind groups.

#include "tarvelo/renderer/terrain/terrain_texture_path.h"
#include "terrain_renderer_impl.h"

#include <array>
#include <cstdio>

namespace tarvelo::renderer {

std::optional<WGPUTextureView> TerrainRenderer::Impl::texture_view_at(
    const std::optional<core::VirtualPath>& path, WGPUTextureView fallback) {
  if (!path) return fallback;
  // An existing entry is left alone, so patches that share a path share one load. The task copies
  // the file system pointer and the path, and so depends on neither reference staying alive.
  auto [it, created] = textures.try_emplace(path->key);
  TerrainTextureEntry& entry = it->second;
  if (created)
    entry.task = start_task<formats::AceDecodeResult>(
        *tasks, [vfs = vfs, p = *path] { return formats::load_ace(*vfs, p); });
  if (task_ready(entry.task)) {
    formats::AceDecodeResult result = take_task_result(entry.task);
    std::string why = result.error;
    if (result.image) {
      const formats::AceImage& image = *result.image;
      TextureUpload up = upload_texture_rgba8(device, {image.width, image.height, &image.pixels, &image.mips},
                                              path->file_name(), texture_format_rgba8);
      entry.texture = std::move(up.texture);
      if (entry.texture.texture) entry.view = wgpuTextureCreateView(entry.texture.texture, nullptr);
      // Set even when the upload worked, but printed only if no view came of it.
      why = "upload failed";
    }
    if (!entry.view) {
      // Kept in the entry, so later calls give the fallback without starting another load.
      entry.failed = true;
      std::printf("terrain texture '%s': %s\n", path->text.c_str(), why.c_str());
      std::fflush(stdout);
    }
  }
  if (entry.view) return entry.view;
  if (entry.failed) return fallback;
  // Nothing, unlike the fallback, tells the caller to ask again later.
  return std::nullopt;
}

std::optional<WGPUTextureView> TerrainRenderer::Impl::texture_view_for(const std::string& file_name,
                                                                       WGPUTextureView fallback) {
  if (file_name.empty() || !vfs) return fallback;
  const std::optional<core::VirtualPath> path =
      terrain_texture_path(*vfs, route_folder, file_name, season, weather);
  if (!path) return fallback;
  return texture_view_at(path, fallback);
}

// Groups are cached by file name, not by resolved path, so after a change of season or weather
// they would keep showing the old textures until cleared. The loaded textures stay.
void TerrainRenderer::Impl::clear_bind_groups() {
  for (auto& [pair, group] : bind_groups)
    if (group) wgpuBindGroupRelease(group);
  bind_groups.clear();
}

WGPUBindGroup TerrainRenderer::Impl::texture_group(WGPUBindGroupLayout layout, WGPUTextureView first,
                                                   WGPUTextureView second, const char* label) {
  if (!layout || !first || !second || !sampler) return nullptr;
  std::array<WGPUBindGroupEntry, 3> entries{};
  for (uint32_t i = 0; i < entries.size(); ++i) {
    entries[i] = WGPU_BIND_GROUP_ENTRY_INIT;
    entries[i].binding = i;
  }
  entries[0].textureView = first;
  entries[1].textureView = second;
  entries[2].sampler = sampler;
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.layout = layout;
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return wgpuDeviceCreateBindGroup(device, &desc);
}

WGPUBindGroup TerrainRenderer::Impl::patch_bind_group(const TerrainPatch& patch) {
  TextureKeyPair names{patch.base_texture, patch.micro_texture};
  // A null group is cached as well, so a failed creation is not tried again until the cache is
  // cleared.
  if (auto cached = bind_groups.find(names); cached != bind_groups.end()) return cached->second;
  const std::optional<WGPUTextureView> base = texture_view_for(patch.base_texture, black_view);
  // Looked up before either result is tested, so both loads start in the same frame.
  const std::optional<WGPUTextureView> micro = texture_view_for(patch.micro_texture, grey_view);
  if (!base || !micro) return nullptr;  // still loading: left out of this frame, nothing cached
  WGPUBindGroup group = texture_group(layout0, *base, *micro, "terrain-textures");
  bind_groups.emplace(std::move(names), group);
  return group;
}

}  // namespace tarvelo::renderer
