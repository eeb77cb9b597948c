#pragma once
// The depth report of a capture run: how much of the single-sample depth copy is sky, and the
// distances that a post-processing injector reading reversed depth would see in three rows.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <string>

#include "tarvelo/viewer/shell/capture/screenshot.h"

namespace tarvelo::viewer {

struct ReshadeDepth {
  // The line of Depth32Float rows `bytes_per_row` apart, line end included.
  static std::string text(const std::uint8_t* depths, std::uint32_t width, std::uint32_t height,
                          std::uint32_t bytes_per_row, float near, float far);
  // Maps the read-back, prints its line (or "reshade depth: readback failed") on standard output
  // and releases the buffer.
  static void report(WGPUInstance instance, WGPUDevice device, FrameReadback readback, float near, float far);
};

}  // namespace tarvelo::viewer
