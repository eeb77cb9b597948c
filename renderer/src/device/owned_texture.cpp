/*
 * Passes a texture handle and its byte count between owners, while a process-wide total drops by
 * that count when the texture is given up.
 */
#include "tarvelo/renderer/device/gpu_texture.h"

#include "texture_bytes.h"

#include <atomic>

namespace tarvelo::renderer {

namespace {
std::atomic<uint64_t> g_texture_bytes{0};
}

uint64_t gpu_texture_bytes() { return g_texture_bytes.load(); }

void add_gpu_texture_bytes(uint64_t bytes) { g_texture_bytes.fetch_add(bytes); }

OwnedTexture::OwnedTexture(OwnedTexture&& other) noexcept : texture(other.texture), bytes(other.bytes) {
  other.texture = nullptr;
  other.bytes = 0;
}

OwnedTexture& OwnedTexture::operator=(OwnedTexture&& other) noexcept {
  // Self-assignment would otherwise release the texture being kept.
  if (this == &other) return *this;
  give_up();
  texture = other.texture;
  bytes = other.bytes;
  other.texture = nullptr;
  other.bytes = 0;
  return *this;
}

OwnedTexture::~OwnedTexture() { give_up(); }

void OwnedTexture::give_up() {
  g_texture_bytes.fetch_sub(bytes);
  if (texture) wgpuTextureRelease(texture);
  // Cleared so that a second call releases and subtracts nothing.
  texture = nullptr;
  bytes = 0;
}

}  // namespace tarvelo::renderer
