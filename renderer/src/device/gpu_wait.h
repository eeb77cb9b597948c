#pragma once
// Waiting for WebGPU callbacks on the calling thread.

#include <webgpu/webgpu.h>

#include <chrono>

namespace tarvelo::renderer {

// Processes the instance's events (polling the device first, when given) every millisecond until
// done is set or the timeout has passed on the steady clock. Returns done.
bool wait_for_callback(WGPUInstance instance, WGPUDevice poll_device, const bool& done,
                       std::chrono::milliseconds timeout);

}  // namespace tarvelo::renderer
