/*
 * Turns an asynchronous WebGPU callback into a blocking wait with a timeout.
 */
#include "gpu_wait.h"

#include <webgpu/wgpu.h>

#include <thread>

namespace tarvelo::renderer {

bool wait_for_callback(WGPUInstance instance, WGPUDevice poll_device, const bool& done,
                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done) return true;
    // A zero timeout ends here before any event is processed; done is the caller's variable, which
    // a callback sets.
    if (std::chrono::steady_clock::now() >= deadline) return done;
    if (poll_device) wgpuDevicePoll(poll_device, false, nullptr);
    wgpuInstanceProcessEvents(instance);
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace tarvelo::renderer
