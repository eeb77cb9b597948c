/*
 * Turns WebGPU's callback answers into blocking calls for tests. A request gets a heap-allocated
 * answer as its userdata, and wait_until pumps the device and the instance until the callback
 * raises the answer's done flag. Both the error scope and the request for a second device go
 * through that wait. The answer is freed only once its callback has run.
 */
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
  // Leaves the message empty only when the pop succeeded and the scope caught nothing, as callers
  // read an empty string as no error. WGPU_STRLEN as a length means the text is null-terminated
  // and has to be measured.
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

// The flag is taken by reference because a callback changes it during the polling; it must outlive
// the call. A flag already set returns true without a poll, and after thirty seconds the result is
// whatever the flag holds.
bool wait_until(const GpuDevice& gpu, const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // Passing false keeps the poll from blocking, so the deadline is still checked on each round.
    wgpuDevicePoll(gpu.device, false, nullptr);
    wgpuInstanceProcessEvents(gpu.instance);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done;
}

std::string validation_errors(const GpuDevice& gpu, const std::function<void()>& work) {
  wgpuDevicePushErrorScope(gpu.device, WGPUErrorFilter_Validation);
  // Runs synchronously and once, so the work may capture the caller's locals by reference.
  work();
  auto* result = new Popped;  // left to a late callback when the wait gives up
  WGPUPopErrorScopeCallbackInfo info = WGPU_POP_ERROR_SCOPE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = popped;
  info.userdata1 = result;
  wgpuDevicePopErrorScope(gpu.device, info);
  // A timeout returns text rather than an empty string, so it counts as a failure.
  if (!wait_until(gpu, result->done)) return "the error scope never answered";
  std::string message = std::move(result->message);
  delete result;
  return message;
}

GpuDevice device_with(const GpuDevice& from, const std::vector<WGPUFeatureName>& features,
                      uint64_t storage_binding_limit) {
  struct Answer {
    bool done = false;
    WGPUDevice device = nullptr;
  };
  GpuDevice out;
  if (!from.adapter) return out;
  // Limits left at their initial values ask for WebGPU's defaults; only the storage binding size
  // is overridden.
  WGPULimits limits = WGPU_LIMITS_INIT;
  if (storage_binding_limit) limits.maxStorageBufferBindingSize = storage_binding_limit;
  WGPUDeviceDescriptor desc = WGPU_DEVICE_DESCRIPTOR_INIT;
  desc.requiredFeatureCount = features.size();
  desc.requiredFeatures = features.data();
  desc.requiredLimits = &limits;
  desc.uncapturedErrorCallbackInfo.callback = on_gpu_error;
  auto* answer = new Answer;  // left to a late callback when the wait gives up
  WGPURequestDeviceCallbackInfo info = WGPU_REQUEST_DEVICE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView, void* userdata1,
                     void*) {
    auto* a = static_cast<Answer*>(userdata1);
    a->device = status == WGPURequestDeviceStatus_Success ? device : nullptr;
    a->done = true;
  };
  info.userdata1 = answer;
  wgpuAdapterRequestDevice(from.adapter, &desc, info);
  GpuDevice waiting;
  waiting.instance = from.instance;  // borrowed for the wait, given back before it is released
  waiting.device = from.device;
  // The existing device is polled, since the new one does not exist yet. Both borrowed handles are
  // cleared before the timeout check, so the early return does not release them either.
  const bool answered = wait_until(waiting, answer->done);
  waiting.instance = nullptr;
  waiting.device = nullptr;
  if (!answered) return out;
  out.device = answer->device;
  delete answer;
  if (!out.device) return out;
  // The result takes its own references, as it releases instance and adapter separately from the
  // source. This comes after the device check, so a failed request holds neither.
  wgpuInstanceAddRef(from.instance);
  wgpuAdapterAddRef(from.adapter);
  out.instance = from.instance;
  out.adapter = from.adapter;
  return out;
}

}  // namespace tarvelo::renderer::testing
