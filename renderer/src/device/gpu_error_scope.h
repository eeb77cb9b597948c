#pragma once
// The answer of a popped WebGPU error scope, shared by the code that checks device objects.

#include <webgpu/webgpu.h>
#include <webgpu/wgpu.h>

namespace tarvelo::renderer {

// Starts as an error so that no answer counts as one. A caller that stops waiting sets
// abandoned and leaves the answer to the late callback, which frees it.
struct ScopeAnswer {
  bool done = false;
  bool error = true;
  bool abandoned = false;
};

// The callback of wgpuDevicePopErrorScope, with a new ScopeAnswer as its first user data.
inline void scope_popped(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView, void* userdata1,
                         void*) {
  auto* answer = static_cast<ScopeAnswer*>(userdata1);
  if (answer->abandoned) {
    delete answer;
    return;
  }
  answer->error = !(status == WGPUPopErrorScopeStatus_Success && type == WGPUErrorType_NoError);
  answer->done = true;
}

// Pops a scope pushed before creating device objects; wgpu-native answers at once, so a few polls
// of the device are enough. False when the scope caught an error or gave no answer.
inline bool scope_clean(WGPUDevice device) {
  auto* answer = new ScopeAnswer{};
  WGPUPopErrorScopeCallbackInfo info = WGPU_POP_ERROR_SCOPE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowSpontaneous;
  info.callback = scope_popped;
  info.userdata1 = answer;
  wgpuDevicePopErrorScope(device, info);
  for (int i = 0; i < 100 && !answer->done; ++i) wgpuDevicePoll(device, true, nullptr);
  if (!answer->done) {
    answer->abandoned = true;
    return false;
  }
  const bool clean = !answer->error;
  delete answer;
  return clean;
}

}  // namespace tarvelo::renderer
