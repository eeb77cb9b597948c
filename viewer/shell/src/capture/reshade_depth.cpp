/*
 * Summarises a depth image read back from the GPU as one line of text: the share of sky, then the
 * distance at three heights of the middle column. Depth is reversed, so 0 means farthest and
 * counts as sky. `report` maps the buffer, prints what `text` makes of it and releases the buffer.
 */
#include "tarvelo/viewer/shell/capture/reshade_depth.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace tarvelo::viewer {

namespace {

// Rows are `bytes_per_row` apart, which may exceed width * 4; memcpy reads the float without
// needing an aligned address.
float depth_at(const std::uint8_t* depths, std::uint32_t bytes_per_row, std::uint32_t x, std::uint32_t y) {
  float d = 0.0f;
  std::memcpy(&d, depths + std::size_t(y) * bytes_per_row + std::size_t(x) * 4, sizeof d);
  return d;
}

}  // namespace

std::string ReshadeDepth::text(const std::uint8_t* depths, std::uint32_t width, std::uint32_t height,
                               std::uint32_t bytes_per_row, float near, float far) {
  std::uint64_t sky = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) sky += depth_at(depths, bytes_per_row, x, y) <= 0.0f;
  std::ostringstream out;
  const double texels = double(width) * double(height);
  out << "reshade depth: " << width << "x" << height << ", sky "
      << (texels > 0 ? double(sky) * 100 / texels : 0.0) << " %";
  struct Row {
    const char* name;
    double fraction;
  };
  for (const Row row : {Row{"centre", 0.5}, Row{"lower", 0.8}, Row{"bottom", 0.97}}) {
    // Without this, `height - 1` would wrap around for an empty image.
    if (!width || !height) break;
    const auto y = std::uint32_t(double(height - 1) * row.fraction);
    const double d = depth_at(depths, bytes_per_row, width / 2, y);
    out << ", " << row.name << " ";
    if (d <= 0.0) {
      out << "sky";
      continue;
    }
    // The injector's own linearisation of reversed depth with a far plane of 1000.
    const double e = 1.0 - d / near;
    // With near 0.5, far 2000 and depth 0.05, the first figure is about 8.92 m and the true one
    // about 9.95 m.
    out << e / (1000.0 - e * 999.0) * 1000.0 << " m (true " << near * far / ((far - near) * d + near)
        << " m)";
  }
  out << "\n";
  return out.str();
}

// Takes over the buffer: it is released whether or not mapping worked, so the caller must not use
// it afterwards.
void ReshadeDepth::report(WGPUInstance instance, WGPUDevice device, FrameReadback readback, float near,
                          float far) {
  if (!readback.buffer) return;
  const std::uint8_t* depths = map_readback(instance, device, readback);
  if (!depths) {
    std::fputs("reshade depth: readback failed\n", stdout);
  } else {
    std::fputs(text(depths, readback.width, readback.height, readback.bytes_per_row, near, far).c_str(),
               stdout);
    wgpuBufferUnmap(readback.buffer);
  }
  std::fflush(stdout);
  wgpuBufferRelease(readback.buffer);
}

}  // namespace tarvelo::viewer
