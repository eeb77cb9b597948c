#pragma once
// The process-wide total of texture bytes, raised only by the uploads.

#include <cstdint>

namespace tarvelo::renderer {

void add_gpu_texture_bytes(uint64_t bytes);

}  // namespace tarvelo::renderer
