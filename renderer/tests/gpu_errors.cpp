#include "gpu_errors.h"

#include <webgpu/wgpu.h>

#include <chrono>
#include <thread>

namespace tarvelo::renderer::testing {

namespace {

struct Popped {
  bool done = false;
  std::string message;
};

void popped(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message, void* userdata1,
            void*) {
  auto* out = static_cast<Popped*>(userdata1);
  if (status != WGPUPopErrorScopeStatus_Success)
    out->message = "the error scope was not popped";
  else if (type != WGPUErrorType_NoError)
    out->message = message.data ? std::string(message.data, message.length == WGPU_STRLEN
                                                                ? std::char_traits<char>::length(message.data)
                                                                : message.length)
                                : "error without a message";
  out->done = true;
}

}  // namespace

bool wait_until(const GpuDevice& gpu, const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    wgpuDevicePoll(gpu.device, false, nullptr);
    wgpuInstanceProcessEvents(gpu.instance);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done;
}

std::string validation_errors(const GpuDevice& gpu, const std::function<void()>& work) {
  wgpuDevicePushErrorScope(gpu.device, WGPUErrorFilter_Validation);
  work();
  auto* result = new Popped;  // left to a late callback when the wait gives up
  WGPUPopErrorScopeCallbackInfo info = WGPU_POP_ERROR_SCOPE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = popped;
  info.userdata1 = result;
  wgpuDevicePopErrorScope(gpu.device, info);
  if (!wait_until(gpu, result->done)) return "the error scope never answered";
  std::string message = std::move(result->message);
  delete result;
  return message;
}

}  // namespace tarvelo::renderer::testing
