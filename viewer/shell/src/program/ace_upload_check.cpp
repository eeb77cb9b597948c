/*
 * Checks one ACE texture from file to GPU without opening a window: decode, create a device,
 * upload. The first step that fails prints its reason to standard error and sets the exit code: 2
 * for the decoding, 3 for the device, 4 for the upload; 0 means that all three held.
 */
#include "tarvelo/viewer/shell/program/ace_upload_check.h"

#include <cstdio>
#include <string>

#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_texture.h"

namespace tarvelo::viewer {

int check_ace_upload(std::string_view path) {
  const formats::AceDecodeResult decoded = formats::read_ace_file(std::filesystem::path(std::string(path)));
  if (!decoded.image) {
    std::fprintf(stderr, "ACE decode failed: %s\n", decoded.error.c_str());
    return 2;
  }
  renderer::GpuDevice gpu = renderer::create_gpu_device_auto();
  if (!gpu.device) {
    std::fprintf(stderr, "WebGPU device failed: %s\n", gpu.error.c_str());
    return 3;
  }
  const formats::AceImage& image = *decoded.image;
  renderer::Rgba8Image rgba;
  rgba.width = image.width;
  rgba.height = image.height;
  // Points into decoded, which must therefore outlive the upload call.
  rgba.pixels = &image.pixels;
  renderer::TextureUpload upload =
      renderer::upload_texture_rgba8(gpu.device, rgba, "", renderer::texture_format_rgba8);
  if (!upload.texture.texture) {
    std::fprintf(stderr, "WebGPU texture upload failed: %s\n", upload.error.c_str());
    return 4;
  }
  std::printf("uploaded RGBA8 texture: %ux%u\n", image.width, image.height);
  std::fflush(stdout);
  return 0;
}

}  // namespace tarvelo::viewer
