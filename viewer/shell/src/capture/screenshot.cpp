/*
 * Copies a rendered texture into a mappable buffer and saves it as a binary PPM picture.
 * read_back_texture only records the copy, so the caller has to submit the encoder's commands
 * before the buffer is mapped. write_ppm then maps through map_readback, drops the alpha byte and
 * the row padding, and writes the rows. It also takes over the buffer: once called with one, it
 * releases it whether or not the file was written.
 */
#include "tarvelo/viewer/shell/capture/screenshot.h"

#include <fstream>
#include <vector>

#include <webgpu/wgpu.h>

namespace tarvelo::viewer {

FrameReadback read_back_texture(WGPUDevice device, WGPUCommandEncoder encoder, WGPUTexture texture,
                                std::uint32_t width, std::uint32_t height) {
  FrameReadback out;
  // WebGPU wants bytesPerRow in multiples of 256 for such a copy, so the row is rounded up: a
  // width of 100 needs 400 bytes and gets 512. Four bytes per texel are assumed.
  const std::uint32_t row = (width * 4 + 255) / 256 * 256;
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  desc.size = std::uint64_t(row) * height;
  desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  // A zero width or height gives size 0, and the caller gets an empty readback with no copy
  // recorded.
  out.buffer = desc.size ? wgpuDeviceCreateBuffer(device, &desc) : nullptr;
  if (!out.buffer) return {};
  out.width = width;
  out.height = height;
  out.bytes_per_row = row;
  WGPUTexelCopyTextureInfo from = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  from.texture = texture;
  WGPUTexelCopyBufferInfo to = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  to.buffer = out.buffer;
  to.layout.bytesPerRow = row;
  to.layout.rowsPerImage = height;
  const WGPUExtent3D size{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &from, &to, &size);
  return out;
}

namespace {

struct MapState {
  bool done = false;
  bool ok = false;
};

}  // namespace

// Blocks until the mapping ends or 1000 rounds have passed, and returns null on failure. The
// pointer is valid only until the buffer is unmapped, which is left to the caller.
const std::uint8_t* map_readback(WGPUInstance instance, WGPUDevice device, const FrameReadback& readback) {
  if (!readback.buffer) return nullptr;
  const std::size_t size = std::size_t(readback.bytes_per_row) * readback.height;
  auto* state = new MapState;  // a late callback after giving up still finds it
  WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  // In this mode the callback runs from within wgpuInstanceProcessEvents, hence the call in the
  // loop below.
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* userdata1, void*) {
    auto* s = static_cast<MapState*>(userdata1);
    s->ok = status == WGPUMapAsyncStatus_Success;
    s->done = true;
  };
  info.userdata1 = state;
  wgpuBufferMapAsync(readback.buffer, WGPUMapMode_Read, 0, size, info);
  for (int i = 0; i < 1000 && !state->done; ++i) {
    wgpuDevicePoll(device, true, nullptr);
    wgpuInstanceProcessEvents(instance);
  }
  const bool done = state->done;
  const bool mapped = state->ok;
  if (done) delete state;
  if (!mapped) return nullptr;
  return static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(readback.buffer, 0, size));
}

bool write_ppm(WGPUInstance instance, WGPUDevice device, FrameReadback readback, WGPUTextureFormat format,
               const std::string& path) {
  if (!readback.buffer) return false;
  const std::uint8_t* bytes = map_readback(instance, device, readback);
  if (!bytes) {
    wgpuBufferRelease(readback.buffer);
    return false;
  }
  bool good = false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) {
    file << "P6\n" << readback.width << ' ' << readback.height << "\n255\n";
    // BGRA formats hold blue first, so red is read from byte 2; every other format is read as
    // RGBA.
    const bool bgra = format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb;
    const std::size_t red = bgra ? 2 : 0, blue = bgra ? 0 : 2;
    std::vector<char> row(std::size_t(readback.width) * 3);
    for (std::uint32_t y = 0; y < readback.height; ++y) {
      // Steps by the padded row length, not width * 4, or the picture would shear.
      const std::uint8_t* in = bytes + std::size_t(y) * readback.bytes_per_row;
      for (std::uint32_t x = 0; x < readback.width; ++x) {
        row[x * 3] = char(in[x * 4 + red]);
        row[x * 3 + 1] = char(in[x * 4 + 1]);
        row[x * 3 + 2] = char(in[x * 4 + blue]);
      }
      file.write(row.data(), std::streamsize(row.size()));
    }
    good = bool(file);
  }
  // Unmapping ends the life of bytes, so it comes after the last row is written.
  wgpuBufferUnmap(readback.buffer);
  file.close();
  wgpuBufferRelease(readback.buffer);
  return good;
}

}  // namespace tarvelo::viewer
